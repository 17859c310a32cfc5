#!/bin/sh
# Runs a Windows program of the cross build under wine64, in a prefix of the build's
# own (never ~/.wine), with Wine's debug chatter off.
#
#   wine-run.sh [--prefix=DIR] program.exe [arguments...]
#
# The prefix comes from --prefix or TRESSEL_WINEPREFIX. It is made on first use,
# without the Mono and Gecko installers that would otherwise ask to download.
# Wine lists the build machine's fontconfig fonts to Windows programs, so Persian
# text needs only a Debian font package with Arabic script (fonts-noto-core or
# fonts-dejavu-core), nothing copied into the prefix.
set -eu

prefix=${TRESSEL_WINEPREFIX:-}
case "${1:-}" in
  --prefix=*) prefix=${1#--prefix=}; shift ;;
  --prefix) prefix=$2; shift 2 ;;
esac
if [ -z "$prefix" ]; then
  echo "wine-run.sh: give the Wine prefix with --prefix=DIR or TRESSEL_WINEPREFIX" >&2
  exit 2
fi
if [ $# -eq 0 ]; then
  echo "wine-run.sh: no program to run" >&2
  exit 2
fi

# Debian keeps the 64-bit loader out of PATH unless wine32 is absent too.
wine=$(command -v wine64 || true)
if [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ]; then
  wine=/usr/lib/wine/wine64
fi
if [ -z "$wine" ]; then
  echo "wine-run.sh: wine64 is not installed (apt-get install wine64)" >&2
  exit 127
fi

# Debian's Wine comes without its preloader, so nothing keeps the fixed address of
# Windows' shared user data (0x7ffe0000) free: Linux starts the heap of the loader
# (linked at 0x7d000000) anywhere in the gigabyte above it, and about one start in a
# thousand then fails at once with status 1 ("failed to map the shared user data"),
# a process started from inside Wine as well. Without address randomisation the heap
# starts right above the loader, every time. Where the system refuses that, as some
# containers do, Wine runs as it is.
fixed_layout=
if setarch -R true 2>/dev/null; then
  fixed_layout="setarch -R"
fi

mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all

# Tests may start in parallel: only one of them builds the prefix.
if [ ! -f "$prefix/.tressel-ready" ]; then
  (
    flock 9
    if [ ! -f "$prefix/.tressel-ready" ]; then
      WINEDLLOVERRIDES="mscoree,mshtml=" $fixed_layout "$wine" wineboot --init >/dev/null 2>&1
      touch "$prefix/.tressel-ready"
    fi
  ) 9>"$prefix/.tressel-lock"
fi

# Wine keeps QT_* variables of the Unix side away from Windows programs and passes
# WINEQT_* under the plain name instead; forward them so that, say, a test's
# QT_QPA_PLATFORM=offscreen reaches Qt.
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
  export "WINE$name=$(printenv "$name")"
done

# Two faults of Wine's own run the program once more; every other status stands.
# - Its Unix-side loader sometimes trips glibc's own check while it unloads its
#   libraries at exit ("Inconsistency detected by ld.so: dl-fini.c"), after the
#   Windows program has ended and its output is complete: ld.so then exits with 127
#   and the program's own status is lost.
# - Where the layout above could not be fixed, a start whose shared user data found its
#   address taken ends with status 1 before the program runs, and with Wine's messages
#   off it prints nothing: status 1 with no output at all is that start (every program
#   run here says something, a test program at least its first line).
# Each is taken once; the same fault a second time stands.
errors=$(mktemp)
output=$(mktemp)
trap 'rm -f "$errors" "$output"' EXIT
retried_exit=no
retried_start=no
while :; do
  status=0
  $fixed_layout "$wine" "$@" >"$output" 2>"$errors" || status=$?
  cat "$output"
  cat "$errors" >&2
  if [ "$status" -ne 0 ] && [ "$retried_exit" = no ] &&
     grep -q '^Inconsistency detected by ld\.so: dl-fini\.c' "$errors"; then
    echo "wine-run.sh: Wine's loader failed at exit; running the program once more" >&2
    retried_exit=yes
    continue
  fi
  if [ "$status" -eq 1 ] && [ "$retried_start" = no ] && [ ! -s "$output" ] &&
     [ ! -s "$errors" ]; then
    echo "wine-run.sh: Wine ended with status 1 before the program said anything; starting it once more" >&2
    retried_start=yes
    continue
  fi
  exit "$status"
done
