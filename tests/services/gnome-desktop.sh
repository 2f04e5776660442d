#!/usr/bin/env bash
# A headless GNOME desktop with the screen-cast portal, for recording tests
# on machines without a GPU or a display: a private session bus and a private
# system bus, PipeWire and WirePlumber, gnome-shell on a virtual monitor, and
# xdg-desktop-portal with the GNOME backend (mutter hands the cast over in
# shared-memory buffers when there is no render device).
#
#   gnome-desktop.sh start STATE_DIR [WIDTHxHEIGHT]
#        one virtual monitor; prints WAYLAND_DISPLAY=, XDG_RUNTIME_DIR=,
#        DBUS_SESSION_BUS_ADDRESS=, XDG_SESSION_TYPE=, XDG_CURRENT_DESKTOP=,
#        CHOOSER_CALLS=, CHOOSER_ANSWER=, STARTUP_MS=
#   gnome-desktop.sh content STATE_DIR    a moving test picture in a window
#   gnome-desktop.sh grant STATE_DIR TOKEN
#        stores a grant of the monitor under the restore token TOKEN (a UUID),
#        as if the user had shared it and asked to be remembered
#   gnome-desktop.sh crash-backend STATE_DIR
#        kills the portal's GNOME backend at once; mutter ends its casts and
#        the bus starts the backend afresh at the next request
#   gnome-desktop.sh stop STATE_DIR
#
# Whoever asks to share the screen meets the portal's own dialog, answered
# from inside the shell (gnome-chooser.js through Eval, which --unsafe-mode
# allows): each dialog adds a line to CHOOSER_CALLS; the monitor is shared,
# or the dialog closed when CHOOSER_ANSWER says "refuse".
#
# Without a system bus the shell ends at once (it asks the login manager for
# its session); an empty private one is enough.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

display_name=wayland-0

write_system_bus_config() {
    local state=$1 runtime=$2
    cat >"$state/system-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$runtime/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
}

write_backend_files() {
    local state=$1 home=$2
    : >"$state/chooser-calls"
    echo grant >"$state/chooser-answer"
    # The backend as the bus starts it, the first time and after a crash.
    cat >"$state/gnome-backend.sh" <<EOF
#!/bin/sh
echo \$\$ >"$state/backend.pid"
exec /usr/libexec/xdg-desktop-portal-gnome >>"$state/backend.log" 2>&1
EOF
    chmod +x "$state/gnome-backend.sh"
    local services="$home/.local/share/dbus-1/services"
    mkdir -p "$services"
    printf '[D-BUS Service]\nName=org.freedesktop.impl.portal.desktop.gnome\nExec=%s\n' \
        "$state/gnome-backend.sh" >"$services/org.freedesktop.impl.portal.desktop.gnome.service"
    write_documents_service "$services" "$state/documents"
    use_portal_backends "$state/portals" gnome
    # GNOME 43 (Debian 12) adds the shell's own backend; GNOME 48 (Debian 13)
    # has none of that name.
    [ ! -e /usr/share/xdg-desktop-portal/portals/gnome-shell.portal ] \
        || use_portal_backends "$state/portals" gnome-shell
    # The shell's calendar server would bring up evolution's data server for
    # the clock's menu; without it the shell shows no appointments.
    printf '[D-BUS Service]\nName=org.gnome.Shell.CalendarServer\nExec=/bin/false\n' \
        >"$services/org.gnome.Shell.CalendarServer.service"
}

# shell_eval BUS CODE: runs JavaScript in the shell; prints its result.
shell_eval() {
    local reply
    reply=$(dbus-send --bus="$1" --print-reply=literal --dest=org.gnome.Shell /org/gnome/Shell \
        org.gnome.Shell.Eval "string:$2") || return 1
    # "boolean true <result>" when the code ran.
    case "$reply" in *"boolean true"*) echo "${reply#*boolean true}" ;; *) return 1 ;; esac
}

# shell_says BUS CODE VALUE: whether the code's result is VALUE.
shell_says() {
    local result
    result=$(shell_eval "$1" "$2") || return 1
    [ "$(tr -d '[:space:]' <<<"$result")" = "$3" ]
}

start() {
    local state=$1 size=${2:-1920x1080}
    need_state_dir "$state"
    stop "$state"
    need_state_dir "$state"
    local began
    began=$(date +%s%N)
    local runtime home
    runtime=$(mktemp -d /tmp/tavrisk-gnome.XXXXXX)
    echo "$runtime" >"$state/runtime"
    home="$state/home"
    mkdir -p "$home/.config" "$home/.local/share" "$home/.local/state" "$home/.cache"
    write_system_bus_config "$state" "$runtime"
    write_backend_files "$state" "$home"

    local bus="unix:path=$runtime/bus" system_bus="unix:path=$runtime/system_bus"
    # Every service, those the bus starts too, finds the display by name: the
    # shell is told to open that one.
    local session=(env -u DISPLAY -u XAUTHORITY -u PULSE_SERVER
        HOME="$home" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$home/.config"
        XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state"
        XDG_CACHE_HOME="$home/.cache" XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
        WAYLAND_DISPLAY="$display_name" DBUS_SESSION_BUS_ADDRESS="$bus"
        DBUS_SYSTEM_BUS_ADDRESS="$system_bus" NO_AT_BRIDGE=1 GTK_A11Y=none
        XDG_DESKTOP_PORTAL_DIR="$state/portals"
        TAVRISK_CHOOSER_CALLS="$state/chooser-calls" TAVRISK_CHOOSER_ANSWER="$state/chooser-answer")
    spawn "$state" system-bus "$state/system-bus.log" \
        "${session[@]}" dbus-daemon --config-file="$state/system-bus.conf" --nofork --nopidfile
    spawn "$state" bus "$state/bus.log" \
        "${session[@]}" dbus-daemon --session --nofork --nopidfile --address="$bus"
    wait_until 20 test -S "$runtime/bus" -a -S "$runtime/system_bus" \
        || { stop "$state"; die "the buses did not start (see $state/bus.log, $state/system-bus.log)"; }
    spawn "$state" pipewire "$state/pipewire.log" "${session[@]}" pipewire
    wait_until 20 test -S "$runtime/pipewire-0" \
        || { stop "$state"; die "pipewire did not start (see $state/pipewire.log)"; }
    spawn "$state" wireplumber "$state/wireplumber.log" "${session[@]}" wireplumber
    spawn "$state" shell "$state/shell.log" "${session[@]}" \
        gnome-shell --headless --virtual-monitor "$size" --wayland --no-x11 --unsafe-mode \
        --wayland-display "$display_name"
    wait_until 30 shell_says "$bus" 'Main.layoutManager._startingUp' false \
        || { stop "$state"; die "gnome-shell did not start (see $state/shell.log)"; }
    # The shell starts in the Overview, which would cover the test's windows;
    # without animations it is gone at once, and dialogs stand still.
    shell_eval "$bus" 'imports.gi.St.Settings.get().inhibit_animations(); Main.overview.hide()' >/dev/null \
        || { stop "$state"; die "gnome-shell does not take Eval (see $state/shell.log)"; }
    shell_says "$bus" "$(cat "$here/gnome-chooser.js")" '"answering"' \
        || { stop "$state"; die "the stand-in chooser did not load (see $state/shell.log)"; }
    spawn "$state" portal "$state/portal.log" "${session[@]}" /usr/libexec/xdg-desktop-portal
    wait_until 20 bus_has_name "$bus" org.freedesktop.portal.Desktop \
        || { stop "$state"; die "the portal did not start: $(tail -n 5 "$state/portal.log" "$state/bus.log")"; }
    # Started now, so that the first request does not wait for it.
    dbus-send --bus="$bus" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.StartServiceByName string:org.freedesktop.impl.portal.desktop.gnome uint32:0 \
        >/dev/null || { stop "$state"; die "the portal's GNOME backend did not start (see $state/backend.log)"; }
    wait_until 10 shell_says "$bus" 'Main.overview.visible' false \
        || { stop "$state"; die "the Overview stays open (see $state/shell.log)"; }
    watch_owner "$state" "$here/gnome-desktop.sh"
    echo "$bus" >"$state/bus"
    echo "WAYLAND_DISPLAY=$display_name"
    echo "XDG_RUNTIME_DIR=$runtime"
    echo "DBUS_SESSION_BUS_ADDRESS=$bus"
    echo "XDG_SESSION_TYPE=wayland"
    echo "XDG_CURRENT_DESKTOP=GNOME"
    echo "CHOOSER_CALLS=$state/chooser-calls"
    echo "CHOOSER_ANSWER=$state/chooser-answer"
    echo "STARTUP_MS=$(( ($(date +%s%N) - began) / 1000000 ))"
}

# A window that changes every frame: ffplay's test picture through SDL's
# Wayland driver; the shell places it in the middle of the screen.
content() {
    local state=$1
    [ -f "$state/bus" ] || die "no desktop started in $state"
    halt "$state" content
    spawn "$state" content "$state/content.log" \
        env -u DISPLAY HOME="$state/home" XDG_RUNTIME_DIR="$(cat "$state/runtime")" \
        WAYLAND_DISPLAY="$display_name" SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy \
        ffplay -hide_banner -loglevel error -an -noborder -x 640 -y 360 \
        -f lavfi testsrc2=size=640x360:rate=30
    local pid
    pid=$(cat "$state/content.pid")
    wait_until 10 shell_says "$(cat "$state/bus")" \
        "global.get_window_actors().filter(a => a.meta_window.get_pid() === $pid).length" 1 \
        || die "the moving picture did not show (see $state/content.log)"
    echo "CONTENT_PID=$pid"
}

# The grant the backend stores when the user shares the virtual monitor and
# asks to be remembered: the backend's name, its format version, and its own
# record (creation and last use in microseconds, then each stream: its id,
# its source type, and the monitor as vendor:product:serial).
grant() {
    local state=$1 token=${2:-}
    [ -f "$state/bus" ] || die "no desktop started in $state"
    [[ "$token" =~ ^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$ ]] \
        || die "not a restore token: $token"
    local now
    now=$(date +%s%6N)
    gdbus call --address "$(cat "$state/bus")" --dest org.freedesktop.impl.portal.PermissionStore \
        --object-path /org/freedesktop/impl/portal/PermissionStore \
        --method org.freedesktop.impl.portal.PermissionStore.Set screencast true "$token" "{'': ['yes']}" \
        "<('GNOME', uint32 1, <(int64 $now, int64 $now, [(uint32 0, uint32 1, <'MetaVendor:MetaVirtualMonitor:0x00'>)])>)>" \
        >/dev/null || die "the permission store did not take the grant"
}

crash_backend() {
    crash "$1" backend
    rm -f "$1/backend.pid"
}

stop() {
    local state=$1
    [ -d "$state" ] || return 0
    stop_watcher "$state"
    halt "$state" content
    halt "$state" portal
    halt "$state" backend
    halt "$state" shell
    halt "$state" wireplumber
    halt "$state" pipewire
    halt "$state" bus
    halt "$state" system-bus
    if [ -f "$state/runtime" ]; then
        local runtime
        runtime=$(cat "$state/runtime")
        case "$runtime" in /tmp/tavrisk-gnome.*) rm -rf -- "$runtime" ;; esac
        rm -f "$state/runtime"
    fi
    rm -f "$state/bus"
}

cmd=${1:-}
shift || true
case "$cmd" in
    start) start "$@" ;;
    content) content "$@" ;;
    grant) grant "$@" ;;
    crash-backend) crash_backend "$@" ;;
    stop) stop "$@" ;;
    *) die "usage: gnome-desktop.sh start|content|grant|crash-backend|stop STATE_DIR [args]" ;;
esac
