#!/usr/bin/env bash
# A private sound server with one null sink: what is played into the sink can be
# recorded from its monitor source.
#
#   pulse.sh start STATE_DIR [SINK_NAME] [--no-listener]
#                                          prints PULSE_SERVER=, PULSE_SINK=, PULSE_MONITOR=
#   pulse.sh source STATE_DIR NAME DESCRIPTION   adds a silent input source
#   pulse.sh tone STATE_DIR [HZ]           plays a sine into the sink until untone/stop
#   pulse.sh untone STATE_DIR
#   pulse.sh stop STATE_DIR
#   pulse.sh crash STATE_DIR                  kills the server at once (SIGKILL)
#
# The socket lives in a fresh 0700 directory under /tmp (socket paths are
# limited to about 100 bytes); only the same user can reach it, so the
# protocol module does without the cookie.  The daemon sees neither the
# caller's session bus nor its display: a sound server of the user's own
# desktop already owns the bus name every daemon asks for there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

server_of() {
    cat "$1/server"
}

start() {
    local state=$1 sink=${2:-tavrisk_sink} listener=yes
    [ "${3:-}" = --no-listener ] && listener=no
    need_state_dir "$state"
    stop "$state"
    need_state_dir "$state"
    local runtime
    runtime=$(mktemp -d /tmp/tavrisk-pulse.XXXXXX)
    echo "$runtime" >"$state/runtime"
    mkdir -p "$state/home"
    local server="unix:$runtime/native"
    HOME="$state/home" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$state/home/.config" \
        XDG_STATE_HOME="$state/home/.state" PULSE_STATE_PATH="$state/home/state" \
        spawn "$state" pulse "$state/pulse.log" \
        env -u DISPLAY -u XAUTHORITY -u WAYLAND_DISPLAY \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --disallow-exit --log-target=stderr \
        -L "module-null-sink sink_name=$sink" \
        -L "module-native-protocol-unix socket=$runtime/native auth-anonymous=1"
    wait_until 20 env PULSE_SERVER="$server" pactl info \
        || { stop "$state"; die "sound server did not answer (see $state/pulse.log)"; }
    PULSE_SERVER="$server" pactl set-default-sink "$sink"
    # A null sink with no low-latency client renders in blocks of up to two
    # seconds, so its monitor delivers sound late and in bursts.  A sound card
    # keeps a steady clock; a quiet low-latency listener gives the null sink one.
    # --no-listener leaves the sink as a headless machine has it.
    if [ "$listener" = yes ]; then
        PULSE_SERVER="$server" spawn "$state" keeper "$state/keeper.log" \
            parec --latency-msec=10 -d "$sink.monitor" --file-format=wav /dev/null
        # The sink takes up the short latency only once its current long block ends.
        wait_until 20 bash -c "PULSE_SERVER=$server pactl list sinks | awk '/^[[:space:]]*Latency:/ { exit !(\$2 < 100000) }'" \
            || { stop "$state"; die "sound server kept a long latency (see $state/pulse.log)"; }
    fi
    echo "$server" >"$state/server"
    echo "$sink" >"$state/sink"
    watch_owner "$state" "$here/pulse.sh"
    echo "PULSE_SERVER=$server"
    echo "PULSE_SINK=$sink"
    echo "PULSE_MONITOR=$sink.monitor"
    echo "PULSE_PID=$(cat "$state/pulse.pid")"
}

tone() {
    local state=$1 hz=${2:-440}
    [ -f "$state/server" ] || die "no sound server started in $state"
    halt "$state" tone
    PULSE_SERVER=$(server_of "$state") spawn "$state" tone "$state/tone.log" \
        ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi \
        -i "sine=frequency=$hz:sample_rate=48000" -ac 2 \
        -f pulse -buffer_duration 20 -device "$(cat "$state/sink")" tone
    local pid
    pid=$(cat "$state/tone.pid")
    # Playing once the stream shows up at the server.
    wait_until 20 bash -c "kill -0 $pid && PULSE_SERVER=$(server_of "$state") pactl list short sink-inputs | grep -q ." \
        || { halt "$state" tone; die "tone did not start (see $state/tone.log)"; }
    echo "TONE_PID=$pid"
}

untone() {
    halt "$1" tone
}

# A null source: an input the server lists with the given description.
add_source() {
    local state=$1 name=$2 description=$3
    [ -f "$state/server" ] || die "no sound server started in $state"
    PULSE_SERVER=$(server_of "$state") pactl load-module module-null-source "source_name=$name" \
        "description='$description'" >/dev/null \
        || die "could not add source $name"
    echo "SOURCE=$name"
}

stop() {
    local state=$1
    [ -d "$state" ] || return 0
    stop_watcher "$state"
    halt "$state" tone
    halt "$state" keeper
    halt "$state" pulse
    if [ -f "$state/runtime" ]; then
        local runtime
        runtime=$(cat "$state/runtime")
        case "$runtime" in /tmp/tavrisk-pulse.*) rm -rf -- "$runtime" ;; esac
        rm -f "$state/runtime"
    fi
    rm -f "$state/server" "$state/sink"
}

cmd=${1:-}
shift || true
case "$cmd" in
    start) start "$@" ;;
    tone) tone "$@" ;;
    untone) untone "$@" ;;
    source) add_source "$@" ;;
    stop) stop "$@" ;;
    crash) crash "$1" pulse ;;
    *) die "usage: pulse.sh start|tone|untone|source|stop|crash STATE_DIR [args]" ;;
esac
