#!/usr/bin/env bash
# A private session bus with a stand-in desktop notification server on it,
# which notes what it is asked to show (tests/support/notification_server).
#
#   notification-bus.sh start STATE_DIR SERVER DISPLAY
#       prints DBUS_SESSION_BUS_ADDRESS= and RECORD= (the server's notes)
#   notification-bus.sh stop-server STATE_DIR   the bus stays, the name goes
#   notification-bus.sh stop STATE_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

name_owned() {
    dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q 'boolean true'
}

start() {
    local state=$1 server=$2 display=$3
    need_state_dir "$state"
    stop "$state"
    need_state_dir "$state"
    local bus="unix:path=$state/bus"
    bare_session_bus_config "$state/bus.conf" "$bus"
    spawn "$state" bus "$state/bus.log" \
        dbus-daemon --config-file="$state/bus.conf" --nofork --nopidfile
    wait_until 20 test -S "$state/bus" || { stop "$state"; die "session bus did not start"; }
    : >"$state/notifications.jsonl"
    # The spawned command names the bus itself: spawn keeps services off it.
    spawn "$state" server "$state/server.log" \
        env DBUS_SESSION_BUS_ADDRESS="$bus" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
        "$server" "$state/notifications.jsonl"
    wait_until 20 name_owned "$bus" \
        || { stop "$state"; die "the notification server did not take its name (see $state/server.log)"; }
    watch_owner "$state" "$here/notification-bus.sh"
    echo "DBUS_SESSION_BUS_ADDRESS=$bus"
    echo "RECORD=$state/notifications.jsonl"
}

stop() {
    local state=$1
    [ -d "$state" ] || return 0
    stop_watcher "$state"
    halt "$state" server
    halt "$state" bus
}

cmd=${1:-}
shift || true
case "$cmd" in
    start) start "$@" ;;
    stop-server) halt "$1" server ;;
    stop) stop "$@" ;;
    *) die "usage: $(basename "$0") start|stop STATE_DIR [SERVER DISPLAY]" ;;
esac
