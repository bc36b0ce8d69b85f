# Sourced by setup.sh and setup-lock-check.sh: apt-get that waits for the package manager's locks.
# A boot-time update or another install holds them for minutes at a time, and apt-get fails at
# once on a lock it cannot get: the lists' lock of "apt-get update" (which apt's lock time-out
# does not cover), the lock of dpkg, the download folder's. Meanwhile dpkg's locks are waited
# for by apt itself (DPkg::Lock::Timeout); another lock that was held is tried again each second.
# apt_get_waiting BOUND ARGS...: apt-get ARGS (as root: through sudo, where $SUDO says so),
# waiting up to BOUND seconds in all. When it gives up, apt's own error and one line that says
# how long it waited go to standard error, and it fails.
apt_get_waiting() {
  local bound=$1 start=$SECONDS said="" err left
  shift
  err=$(mktemp)
  while :; do
    left=$((bound - (SECONDS - start)))
    [ "$left" -ge 0 ] || left=0
    # (apt's messages in English, for the lock's to be told from the others)
    if ${SUDO:-} env -u LANGUAGE LC_ALL=C.UTF-8 apt-get -o DPkg::Lock::Timeout="$left" "$@" 2>"$err"; then
      cat "$err" >&2
      rm -f "$err"
      return 0
    fi
    if ! grep -q '^E: Could not get lock' "$err" || [ $((SECONDS - start)) -ge "$bound" ]; then
      cat "$err" >&2
      grep -q '^E: Could not get lock' "$err" &&
        echo "apt-get $1: gave up after waiting $((SECONDS - start)) s for the package manager's lock" >&2
      rm -f "$err"
      return 1
    fi
    if [ -z "$said" ]; then
      echo "apt-get $1: waiting up to $bound s for the package manager's lock ($(grep -m1 '^E: Could not get lock' "$err" | sed 's/^E: //'))" >&2
      said=1
    fi
    sleep 1
  done
}
