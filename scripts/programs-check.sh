#!/usr/bin/env bash
# Checks that every program the repository's shell scripts run comes with a fresh Debian 12 (its
# packages of priority "required", and apt) or with scripts/setup.sh (the packages it installs
# and what they depend on; Go). A fresh machine has nothing else: a program from any other
# package, or from none, is there only on a machine someone set up by hand, and the script that
# runs it fails on a fresh one, often after the builds. Each such program fails the check, one
# line each: the scripts that run it, its path, its package, and that neither has it.
#
#   scripts/programs-check.sh [--without PACKAGE]   # as if setup.sh's list did not name PACKAGE
#   scripts/programs-check.sh --self-test           # also shows that it fails where it should
#
# --self-test (scripts/test.sh): the check passes, and where setup.sh's list lacks time, it fails
# and names scripts/consumer-cost.sh's /usr/bin/time, which ran on no fresh machine before time
# was on the list. Both verdicts come from one look at the scripts, apt's two answers worked out
# at once.
#
# The programs are the words of the scripts, comments left out, that are the path of a program
# (a word in /bin, /sbin, /usr/bin, /usr/sbin or /usr/local/bin that is no file here counts too:
# nothing installed has it) or the name of one on Debian's PATH, less the shell's builtins and
# keywords and the scripts' own functions. That takes some words of text for programs too,
# which costs nothing where those are installed anyway. What apt would install on a fresh Debian
# 12 is worked out by apt itself: apt-get, simulating, with an empty list of installed packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
without=""
self_test=""
case "${1:-} $#" in
  "--without 2") without=$2 ;;
  "--self-test 1") self_test=1 ;;
  " 0") ;;
  *) echo "usage: $0 [--without PACKAGE | --self-test]" >&2; exit 2 ;;
esac
# A fresh Debian 12's PATH for root, whatever this shell's: what is found elsewhere is not there.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The shell scripts: every *.sh, and every other file that starts as a shell script (.ci/run),
# outside the builds.
mapfile -t scripts < <({
  find . \( -name .git -o -name 'build*' \) -prune -o -type f -name '*.sh' -print
  grep -rlI --exclude-dir=.git --exclude-dir='build*' -m1 -E '^#!(/usr)?/bin/(env )?(ba)?sh( |$)' .
} | sed 's|^\./||' | sort -u)

# The packages scripts/setup.sh installs: the words after "install" of each of its apt-get runs,
# their options left out (Debian's Go too, which it installs only where it needs it).
setup_packages=$(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' scripts/setup.sh |
  sed -n 's/^.*apt_get_waiting [^#]* install \([^;&|)#]*\).*$/\1/p' | tr -s ' \t' '\n\n' | grep -v -e '^-' -e '^$' || true)
for p in $setup_packages; do
  if ! [[ $p =~ ^[a-z0-9][a-z0-9+.-]+$ ]]; then
    echo "programs-check: \"$p\" in scripts/setup.sh's package lists is not a package's name" >&2
    exit 2
  fi
done
if [ -z "$setup_packages" ]; then
  echo "programs-check: no package list found in scripts/setup.sh" >&2
  exit 2
fi
# setup_without PACKAGE: the set-up's list without PACKAGE, which must be on it.
setup_without() {
  if ! grep -qx -- "$1" <<<"$setup_packages"; then
    echo "programs-check: scripts/setup.sh installs no package $1" >&2
    return 1
  fi
  grep -vx -- "$1" <<<"$setup_packages"
}

# What a fresh Debian 12 has and what the set-up adds: apt's own answer, where nothing is
# installed yet, to installing the packages of priority "required" (the essential ones are among
# them), apt, and the set-up's packages, as setup.sh installs them. apt takes a few seconds to
# answer: it does so while the scripts are read, each answer in $scratch/NAME.
base=$(dpkg-query -W -f='${Package} ${Priority} ${Essential}\n' | awk '$2 == "required" || $3 == "yes" { print $1 }')
: >"$scratch/status"
simulate() {
  local name=$1
  shift
  env -u LANGUAGE LC_ALL=C.UTF-8 apt-get -s -o Dir::State::status="$scratch/status" -o Debug::NoLocking=1 \
    install --no-install-recommends $base apt "$@" >"$scratch/$name" 2>&1 &
  simulating[$name]=$!
}
declare -A simulating
list=$setup_packages
if [ -n "$without" ]; then list=$(setup_without "$without") || exit 2; fi
simulate main $list
# The fault the self-test must catch: consumer-cost.sh ran time's program before setup.sh installed it.
fault_package=time
fault_program=/usr/bin/$fault_package
fault_script=scripts/consumer-cost.sh
# (Where the list lacks it, the check itself says what fails for want of it.)
if [ -n "$self_test" ] && list=$(setup_without "$fault_package" 2>/dev/null); then simulate fault $list; fi

# The words of each script that are programs, and the scripts that run each program.
declare -A skip runs
for w in $(compgen -b) $(compgen -k); do skip[$w]=1; done
for w in $(cat "${scripts[@]}" | sed -n 's/^[[:space:]]*\(function[[:space:]]\{1,\}\)\{0,1\}\([A-Za-z_][A-Za-z0-9_-]*\)[[:space:]]*().*/\2/p'); do
  skip[$w]=1
done
# sudo runs only where the user is not root; the set-up and the tests are run as root.
skip[sudo]=1
for s in "${scripts[@]}"; do
  # Comments out (not the program of the first line's "#!"); a variable's name, assigned or
  # read, is no program; then the words.
  words=$(sed -e '1s/^#!/ /' -e 's/^#.*//; s/[[:space:]]#.*//' -e 's/\${\{0,1\}[A-Za-z_][A-Za-z0-9_]*/$/g' \
    -e 's/[A-Za-z_][A-Za-z0-9_]*=/ /g' "$s" | tr -s ' \t;&|()<>"`=,'"'" '\n' | grep -E '^[A-Za-z0-9_./+-]+$' | sort -u)
  for w in $words; do
    path=""
    case $w in
      -* | */) ;;
      /*) if [ -f "$w" ] && [ -x "$w" ]; then path=$w
          else case ${w%/*} in /bin | /sbin | /usr/bin | /usr/sbin | /usr/local/bin) path=$w ;; esac; fi ;;
      */*) ;;
      *) if [ -z "${skip[$w]:-}" ]; then
           for d in ${PATH//:/ }; do
             if [ -f "$d/$w" ] && [ -x "$d/$w" ]; then path=$d/$w; break; fi
           done
         fi ;;
    esac
    [ -n "$path" ] || continue
    case " ${runs[$path]:-} " in *" $s "*) ;; *) runs[$path]="${runs[$path]:-}${runs[$path]:+ }$s" ;; esac
  done
done

# Each program's files, as dpkg may have them: the path, the file it leads to, each of those
# with the other prefix of the merged /usr (dpkg knows /bin/bash, not /usr/bin/bash), and for a
# link through /etc/alternatives every alternative (any of them does where the others are not).
twins() {
  local f
  for f in "$@"; do
    echo "$f"
    case $f in
      /usr/bin/* | /usr/sbin/* | /usr/lib/* | /usr/lib64/*) echo "${f#/usr}" ;;
      /bin/* | /sbin/* | /lib/* | /lib64/*) echo "/usr$f" ;;
    esac
  done
}
declare -A files
for path in "${!runs[@]}"; do
  [ -e "$path" ] || continue
  paths=("$path")
  link=$path
  while [ -L "$link" ]; do
    target=$(readlink "$link")
    case $target in /*) link=$target ;; *) link=$(dirname "$link")/$target ;; esac
    case $link in
      /etc/alternatives/*)
        while read -r alt; do paths+=("$alt" "$(readlink -f "$alt")"); done < <(update-alternatives --list "${link##*/}" 2>/dev/null || true) ;;
    esac
  done
  paths+=("$(readlink -f "$path")")
  files[$path]=$(twins "${paths[@]}" | sort -u | tr '\n' ' ')
done
declare -A owners
if [ ${#files[@]} -gt 0 ]; then
  # "pkg[:arch][, pkg...]: /path"; diversions are not owners.
  while IFS= read -r line; do
    case $line in "diversion by "*) continue ;; esac
    f=${line##*: }
    for p in $(echo "${line%: *}" | tr ',' ' '); do owners[$f]="${owners[$f]:-} ${p%%:*}"; done
  done < <(printf '%s\n' ${files[@]} | sort -u | xargs dpkg-query -S 2>/dev/null || true)
fi

# verdict NAME: a line for each program that neither a fresh Debian 12 nor the set-up has, by
# apt's answer NAME; fails where there is one.
verdict() {
  local name=$1 faults=0 path what pkgs p ok real
  local -A allowed=()
  while read -r p; do allowed[${p%%:*}]=1; done < <(awk '$1 == "Inst" { print $2 }' "$scratch/$name")
  for path in $(printf '%s\n' "${!runs[@]}" | sort); do
    if [ ! -e "$path" ]; then
      what="not on this machine"
    else
      pkgs=$(for f in ${files[$path]}; do echo ${owners[$f]:-}; done | tr ' ' '\n' | grep -v '^$' | sort -u | tr '\n' ' ' || true)
      ok=""
      for p in $pkgs; do if [ -n "${allowed[$p]:-}" ]; then ok=1; fi; done
      [ -z "$ok" ] || continue
      # The Go that scripts/setup.sh finds or fetches (scripts/spire-go.sh), from a package or not.
      case ${path##*/} in go | gofmt) continue ;; esac
      if [ -n "$pkgs" ]; then
        what="package $(echo $pkgs | sed 's/ /, /g')"
      else
        # Built or shipped here.
        real=$(readlink -f "$path")
        case $real in "$root"/*) continue ;; esac
        what="no package has it"
      fi
    fi
    echo "programs-check: $path ($what), run by $(echo ${runs[$path]} | sed 's/ /, /g'): neither a fresh Debian 12 nor scripts/setup.sh has it"
    faults=$((faults + 1))
  done
  [ "$faults" -eq 0 ]
}

for name in "${!simulating[@]}"; do
  if ! wait "${simulating[$name]}"; then
    cat "$scratch/$name" >&2
    echo "programs-check: apt cannot say what a fresh Debian 12 with the set-up's packages has" >&2
    exit 2
  fi
done
verdict main
echo "programs-check: the ${#runs[@]} programs that ${#scripts[@]} scripts run come with a fresh Debian 12 or scripts/setup.sh${without:+ (without $without)}"
if [ -n "$self_test" ]; then
  if [ -z "${simulating[fault]:-}" ]; then
    echo "programs-check: FAIL: the self-test leaves $fault_package out of scripts/setup.sh's list, which lacks it" >&2
    exit 1
  fi
  if out=$(verdict fault); then
    echo "programs-check: FAIL: where scripts/setup.sh does not install $fault_package, the check passes" >&2
    exit 1
  fi
  if ! grep -q "^programs-check: $fault_program (.*), run by \(.*, \)\{0,1\}$fault_script[,:]" <<<"$out"; then
    echo "$out" >&2
    echo "programs-check: FAIL: where scripts/setup.sh does not install $fault_package, the check does not name $fault_script's $fault_program" >&2
    exit 1
  fi
  echo "programs-check: where scripts/setup.sh does not install $fault_package, the check fails as it should:"
  echo "$out" | sed 's/^/  /'
fi
