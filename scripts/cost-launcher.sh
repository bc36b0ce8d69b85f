#!/usr/bin/env bash
# Compiler launcher of scripts/build-cost.sh: runs one compile and appends its CPU-seconds
# (user + system) and its object file to $QV_COST_LOG.
out=""
prev=""
for a in "$@"; do
  [ "$prev" = "-o" ] && out=$a
  prev=$a
done
"$@"
rc=$?
# The children's times: the second line of `times`, "XmY.YYYs XmZ.ZZZs" (written to a file:
# in a pipe it would run in a subshell, which has no children).
tf=$(mktemp)
times >"$tf"
set -- $(tail -n1 "$tf")
rm -f "$tf"
cpu=0
for t in "$1" "$2"; do
  m=${t%%m*}
  s=${t#*m}
  s=${s%s}
  cpu=$(awk -v c="$cpu" -v m="$m" -v s="$s" 'BEGIN { printf "%.2f", c + m * 60 + s }')
done
[ -n "${QV_COST_LOG:-}" ] && printf '%s\t%s\n' "$cpu" "$out" >>"$QV_COST_LOG"
exit $rc
