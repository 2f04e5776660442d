#!/usr/bin/env bash
# A private X display for one test or demo run.
#
#   xvfb.sh start STATE_DIR [WIDTH HEIGHT [SERVER OPTIONS...]]
#                                            prints DISPLAY=:N and XVFB_PID=
#                                            (e.g. -extension MIT-SHM: a display
#                                            without shared memory, as a remote one)
#   xvfb.sh content STATE_DIR [W H FPS]      moving test picture at 200,200
#   xvfb.sh stop STATE_DIR
#   xvfb.sh crash STATE_DIR                  kills the server at once (SIGKILL)
#
# The display number is chosen by the server itself (-displayfd), so parallel
# tests never race for the same number.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

start() {
    local state=$1 width=${2:-1920} height=${3:-1080}
    shift $(($# < 3 ? $# : 3))
    need_state_dir "$state"
    halt "$state" content
    halt "$state" xvfb
    : >"$state/displayfd"
    # -displayfd writes the number once the server accepts connections.
    spawn "$state" xvfb "$state/xvfb.log" bash -c \
        'size=$1 fd=$2; shift 2; exec Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset "$@" 3>"$fd"' \
        xvfb "${width}x${height}x24" "$state/displayfd" "$@"
    local pid
    pid=$(cat "$state/xvfb.pid")
    wait_until 20 test -s "$state/displayfd" \
        || { halt "$state" xvfb; die "Xvfb did not start (see $state/xvfb.log)"; }
    local display=":$(head -n1 "$state/displayfd" | tr -d '[:space:]')"
    wait_until 20 xdpyinfo -display "$display" \
        || { halt "$state" xvfb; die "display $display does not answer"; }
    echo "$display" >"$state/display"
    watch_owner "$state" "$here/xvfb.sh"
    echo "DISPLAY=$display"
    echo "XVFB_PID=$pid"
}

content() {
    local state=$1 w=${2:-640} h=${3:-360} fps=${4:-30}
    [ -f "$state/display" ] || die "no display started in $state"
    local display
    display=$(cat "$state/display")
    halt "$state" content
    # A small window: Xvfb is single-threaded and a full-screen player would
    # starve whoever grabs the screen.
    DISPLAY=$display SDL_AUDIODRIVER=dummy spawn "$state" content "$state/content.log" \
        ffplay -hide_banner -loglevel error -an -noborder -left 200 -top 200 -x "$w" -y "$h" \
        -f lavfi "testsrc2=size=${w}x${h}:rate=${fps}"
    local pid
    pid=$(cat "$state/content.pid")
    wait_until 20 bash -c "kill -0 $pid && DISPLAY=$display xdotool search --onlyvisible --pid $pid" \
        || { halt "$state" content; die "moving content did not appear (see $state/content.log)"; }
    echo "CONTENT_PID=$pid"
}

stop() {
    local state=$1
    [ -d "$state" ] || return 0
    stop_watcher "$state"
    halt "$state" content
    halt "$state" xvfb
    rm -f "$state/display"
}

cmd=${1:-}
shift || true
case "$cmd" in
    start) start "$@" ;;
    content) content "$@" ;;
    stop) stop "$@" ;;
    crash) crash "$1" xvfb ;;
    *) die "usage: xvfb.sh start|content|stop|crash STATE_DIR [args]" ;;
esac
