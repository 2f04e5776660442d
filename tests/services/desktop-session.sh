#!/usr/bin/env bash
# A stand-in for a developer's own desktop session, to show that the other
# service scripts keep out of it: a private session bus with a sound server
# on it that owns the bus name every PulseAudio daemon asks for.
#
#   desktop-session.sh start STATE_DIR   prints DBUS_SESSION_BUS_ADDRESS=
#   desktop-session.sh stop STATE_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

name_owned() {
    dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.PulseAudio1 | grep -q 'boolean true'
}

start() {
    local state=$1
    need_state_dir "$state"
    stop "$state"
    need_state_dir "$state"
    local runtime
    runtime=$(mktemp -d /tmp/tavrisk-desktop.XXXXXX)
    echo "$runtime" >"$state/runtime"
    local bus="unix:path=$runtime/bus"
    bare_session_bus_config "$state/bus.conf" "$bus"
    spawn "$state" bus "$state/bus.log" \
        dbus-daemon --config-file="$state/bus.conf" --nofork --nopidfile
    wait_until 20 test -S "$runtime/bus" || { stop "$state"; die "session bus did not start"; }
    mkdir -p "$state/home"
    # The spawned command names the bus itself: spawn keeps services off it.
    HOME="$state/home" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$state/home/.config" \
        spawn "$state" pulse "$state/pulse.log" \
        env DBUS_SESSION_BUS_ADDRESS="$bus" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        -L module-null-sink -L "module-native-protocol-unix socket=$runtime/native auth-anonymous=1"
    wait_until 20 name_owned "$bus" \
        || { stop "$state"; die "the session's sound server did not take its bus name (see $state/pulse.log)"; }
    watch_owner "$state" "$here/desktop-session.sh"
    echo "DBUS_SESSION_BUS_ADDRESS=$bus"
}

stop() {
    local state=$1
    [ -d "$state" ] || return 0
    stop_watcher "$state"
    halt "$state" pulse
    halt "$state" bus
    if [ -f "$state/runtime" ]; then
        local runtime
        runtime=$(cat "$state/runtime")
        case "$runtime" in /tmp/tavrisk-desktop.*) rm -rf -- "$runtime" ;; esac
        rm -f "$state/runtime"
    fi
}

cmd=${1:-}
shift || true
case "$cmd" in
    start) start "$@" ;;
    stop) stop "$@" ;;
    *) die "usage: desktop-session.sh start|stop STATE_DIR" ;;
esac
