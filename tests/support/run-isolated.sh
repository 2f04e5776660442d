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
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
# The toolkit and the sound library use a runtime directory only when it is
# private to its user.
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The folder names a desktop would have put into the environment or into
# user-dirs.dirs belong to the caller's account, not to this one.
unset XDG_DESKTOP_DIR XDG_DOCUMENTS_DIR XDG_DOWNLOAD_DIR XDG_MUSIC_DIR XDG_PICTURES_DIR \
      XDG_PUBLICSHARE_DIR XDG_TEMPLATES_DIR XDG_VIDEOS_DIR
exec "$@"
