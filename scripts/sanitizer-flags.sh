# Sourced by test.sh, fuzz.sh and build-cost.sh: the optimisation and debug flags of every
# sanitizer build. -g1: line tables only, enough for the sanitizers' reports, and a good deal
# cheaper to build; -gz: compressed, which takes a sixth off a build's size on disk at no
# measurable cost in time.
sanitizer_cxx_flags="-O1 -g1 -gz"
