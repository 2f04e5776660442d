#!/usr/bin/env bash
# Runs one test in an account of its own, as on a machine that was never used:
# an empty home with nothing in it (no Videos folder, no user-dirs.dirs, so the
# videos folder is $HOME/Videos and does not exist yet), empty XDG folders and
# a private runtime directory.  Made fresh for every run, under the test's
# scratch folder, so that nothing of the caller's account and nothing of an
# earlier test reaches the test.
#
#   run-isolated.sh SCRATCH_BASE NAME COMMAND [ARGS...]
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $(basename "$0") SCRATCH_BASE NAME COMMAND [ARGS...]" >&2; exit 2; }
base=$1 name=$2
shift 2
mkdir -p "$base"
base=$(cd "$base" && pwd)  # a home must be an absolute path
account=$(mktemp -d "$base/$name-account-XXXXXX")

export HOME="$account/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$account/runtime"
# The tests hand Chinese window titles and file names to tools such as
# xdotool as UTF-8 bytes; a machine whose environment names no locale (CI
# started with a bare environment) must not turn them into question marks.
# Tests of other locales set their own for the program they start.
if [ -z "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ]; then
  export LANG=C.UTF-8
fi
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
# The toolkit and the sound library use a runtime directory only when it is
# private to its user.
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The folder names a desktop would have put into the environment or into
# user-dirs.dirs belong to the caller's account, not to this one.
unset XDG_DESKTOP_DIR XDG_DOCUMENTS_DIR XDG_DOWNLOAD_DIR XDG_MUSIC_DIR XDG_PICTURES_DIR \
      XDG_PUBLICSHARE_DIR XDG_TEMPLATES_DIR XDG_VIDEOS_DIR
# In a sanitizer build the reports of every process the test starts (program
# copies, helpers) land in files here: a program copy's standard error is
# read by the test, not shown, so a report there would pass unseen.  Any
# report fails the test and is shown with its output.
if [ -n "${TAVRISK_SANITIZER:-}" ]; then
  reports="$account/sanitizer-reports"
  mkdir "$reports"
  log="log_path=$reports/report"
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}$log"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:$log"
  export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}$log"
  status=0
  "$@" || status=$?
  # (A report file without a finding holds only the table of suppressions used.)
  findings=$(grep -lE 'ERROR: (Address|Leak)Sanitizer|runtime error:|WARNING: ThreadSanitizer' "$reports"/* 2>/dev/null || true)
  if [ -n "$findings" ]; then
    for report in $findings; do
      echo "=== $TAVRISK_SANITIZER sanitizer report: $report" >&2
      cat "$report" >&2
    done
    echo "FAILED: a process of this test reported a $TAVRISK_SANITIZER sanitizer finding" >&2
    [ "$status" -ne 0 ] || status=1
  fi
  exit "$status"
fi
exec "$@"
