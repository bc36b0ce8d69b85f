#!/usr/bin/env bash
# Runs scripts/setup.sh while the package manager is busy, and checks that it waits: a process
# holds apt's lists lock and dpkg's frontend lock (fcntl locks, as apt and dpkg take them) for
# 4 s, and setup.sh, started at once, must wait for them and succeed; meanwhile an apt-get bounded
# to 1 s gives up and says how long it waited. The holder lets them go after 4 s whatever happens
# here. Where a lock file or the lists' folder is missing (apt-get update never ran, as on a fresh
# container), the holder creates it as apt does; it changes nothing else. Needs root (or sudo), as
# setup.sh does. scripts/test.sh runs it in place of a plain setup.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
lists=/var/lib/apt/lists
locks="$lists/lock /var/lib/dpkg/lock-frontend"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Perl is in every Debian system (perl-base). struct flock of a 64-bit Linux: l_type, l_whence,
# l_start, l_len, l_pid. Locks another process holds (a boot-time update) are waited for, up to
# the 10 minutes setup.sh would wait. A lock file is opened as apt opens it: created where it is
# missing (mode 0640, less the umask), never through a symbolic link; and apt makes its lists'
# folder (mode 0755, less the umask) where its state folder has none, before it takes that lock.
exec 3< <($SUDO perl -MFcntl=F_SETLKW,F_WRLCK,SEEK_SET,O_RDWR,O_CREAT,O_NOFOLLOW -MFile::Basename=dirname -e '
  my ($hold, $lists, @files) = @ARGV;
  my @held;
  alarm 600;
  if (!-e $lists && -d dirname($lists)) {
    mkdir($lists, 0755) or die "mkdir $lists: $!\n";
  }
  for my $f (@files) {
    sysopen(my $h, $f, O_RDWR | O_CREAT | O_NOFOLLOW, 0640) or die "open $f: $!\n";
    my $lock = pack("s s x4 q q i x4", F_WRLCK, SEEK_SET, 0, 0, 0);
    fcntl($h, F_SETLKW, $lock) or die "lock $f: $!\n";
    push @held, $h;
  }
  alarm 0;
  $| = 1;
  print "held\n";
  sleep $hold;' 4 "$lists" $locks 2>&1)
read -r -t 610 said <&3 || said="nothing"
if [ "$said" != held ]; then
  echo "FAIL: the locks could not be held ($said)" >&2
  exit 1
fi

bash "$root/scripts/setup.sh" >/dev/null 2>"$scratch/setup.err" &
setup=$!
. "$root/scripts/apt-wait.sh"
if apt_get_waiting 1 update >/dev/null 2>"$scratch/bounded.err"; then
  echo "FAIL: apt-get update ran while its lock was held" >&2
  wait "$setup" || true
  exit 1
fi
if ! grep -Eq "^apt-get update: gave up after waiting [1-9][0-9]* s for the package manager's lock$" "$scratch/bounded.err"; then
  cat "$scratch/bounded.err" >&2
  echo "FAIL: apt-get gave up without saying how long it waited" >&2
  wait "$setup" || true
  exit 1
fi

if ! wait "$setup"; then
  tail -n 20 "$scratch/setup.err" >&2
  echo "FAIL: scripts/setup.sh failed while the package manager was busy for a few seconds" >&2
  exit 1
fi
if ! grep -q "waiting up to 600 s for the package manager's lock (Could not get lock" "$scratch/setup.err"; then
  cat "$scratch/setup.err" >&2
  echo "FAIL: scripts/setup.sh did not meet the held locks (did the holder let go too early?)" >&2
  exit 1
fi
grep -v "waiting up to" "$scratch/setup.err" >&2 || true
echo "setup.sh waited for the package manager's locks, held for 4 s, and succeeded" >&2
