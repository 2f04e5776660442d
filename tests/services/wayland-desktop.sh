#!/usr/bin/env bash
# A headless Wayland desktop with the screen-cast portal, for recording tests
# on machines without a GPU or a display: a private session bus, PipeWire and
# WirePlumber, sway on its headless backend with software rendering, and
# xdg-desktop-portal with the wlroots backend.
#
#   wayland-desktop.sh start STATE_DIR [WIDTHxHEIGHT [WIDTHxHEIGHT]]
#        one output HEADLESS-1 at 0,0; a second size adds HEADLESS-2 right of
#        it, with a background of another colour, where the moving picture
#        goes
#        prints WAYLAND_DISPLAY=, XDG_RUNTIME_DIR=, DBUS_SESSION_BUS_ADDRESS=,
#        XDG_SESSION_TYPE=, XDG_CURRENT_DESKTOP=, CHOOSER_CALLS=, CHOOSER_ANSWER=
#   wayland-desktop.sh content STATE_DIR    a moving test picture in a window
#   wayland-desktop.sh crash-backend STATE_DIR
#        kills the portal's wlroots backend at once; the bus starts it afresh
#        at the next request
#   wayland-desktop.sh stop STATE_DIR
#
# Whoever asks to share the screen meets a stand-in chooser: each call adds a
# line to CHOOSER_CALLS; it picks the output named in CHOOSER_ANSWER, or
# refuses when that file says "refuse".
#
# sway refuses to run as root; in a user namespace of its own it runs as an
# unmapped user and passes that check.  The wlroots backend (0.7) starts a
# cast only once the compositor offers a DMA-BUF format, which software
# rendering never does; a small preloaded library repeats each shared-memory
# offer as a DMA-BUF one (screencopy-dmabuf-shim.c), and the backend then
# copies through shared memory all the same.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

output_name=HEADLESS-1

wayland_socket() {
    local socket
    for socket in "$1"/wayland-*; do
        case "$socket" in *.lock) continue ;; esac
        [ -S "$socket" ] && { basename "$socket"; return 0; }
    done
    return 1
}

write_sway_config() {
    local state=$1 size=$2 second=$3
    cat >"$state/sway.conf" <<EOF
xwayland disable
output $output_name mode $size position 0,0 bg #203040 solid_color
default_border none
for_window [title=".*"] floating enable
EOF
    [ -n "$second" ] || return 0
    # The moving picture goes to the second output, the other windows stay.
    cat >>"$state/sway.conf" <<EOF
output HEADLESS-2 mode $second position ${size%x*},0 bg #a08020 solid_color
for_window [title="^testsrc2"] move container to output HEADLESS-2
EOF
}

write_backend_files() {
    local state=$1 home=$2
    cc -shared -fPIC -O2 -o "$state/screencopy-dmabuf-shim.so" "$here/screencopy-dmabuf-shim.c" -ldl \
        || die "cannot build the screen-copy shim"
    cat >"$state/chooser.sh" <<EOF
#!/bin/sh
echo call >>"$state/chooser-calls"
answer=\$(cat "$state/chooser-answer" 2>/dev/null)
[ "\$answer" = refuse ] && exit 1
echo "\$answer"
EOF
    chmod +x "$state/chooser.sh"
    : >"$state/chooser-calls"
    echo "$output_name" >"$state/chooser-answer"
    cat >"$state/wlr.conf" <<EOF
[screencast]
output_name=$output_name
max_fps=30
chooser_type=simple
chooser_cmd=$state/chooser.sh
EOF
    # The backend as the bus starts it, the first time and after a crash.
    cat >"$state/wlr-backend.sh" <<EOF
#!/bin/sh
echo \$\$ >"$state/wlr.pid"
LD_PRELOAD="$state/screencopy-dmabuf-shim.so" exec /usr/libexec/xdg-desktop-portal-wlr -l INFO -c "$state/wlr.conf" >>"$state/wlr.log" 2>&1
EOF
    chmod +x "$state/wlr-backend.sh"
    local services="$home/.local/share/dbus-1/services"
    mkdir -p "$services"
    printf '[D-BUS Service]\nName=org.freedesktop.impl.portal.desktop.wlr\nExec=%s\n' \
        "$state/wlr-backend.sh" >"$services/org.freedesktop.impl.portal.desktop.wlr.service"
    write_documents_service "$services" "$state/documents"
    use_portal_backends "$state/portals" wlr
}

start() {
    local state=$1 size=${2:-1920x1080} second=${3:-}
    need_state_dir "$state"
    stop "$state"
    need_state_dir "$state"
    local runtime home
    runtime=$(mktemp -d /tmp/tavrisk-wayland.XXXXXX)
    echo "$runtime" >"$state/runtime"
    home="$state/home"
    mkdir -p "$home/.config" "$home/.local/share" "$home/.local/state"
    write_sway_config "$state" "$size" "$second"
    write_backend_files "$state" "$home"

    local base=(env -u DISPLAY -u XAUTHORITY -u WAYLAND_DISPLAY -u PULSE_SERVER
        HOME="$home" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$home/.config"
        XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state"
        XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland XDG_DESKTOP_PORTAL_DIR="$state/portals")
    spawn "$state" sway "$state/sway.log" \
        "${base[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_HEADLESS_OUTPUTS="$([ -n "$second" ] && echo 2 || echo 1)" \
        unshare --user sway -c "$state/sway.conf"
    wait_until 20 wayland_socket "$runtime" || { stop "$state"; die "sway did not start (see $state/sway.log)"; }
    local display
    display=$(wayland_socket "$runtime")
    local bus="unix:path=$runtime/bus"
    local session=("${base[@]}" WAYLAND_DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$bus")
    spawn "$state" bus "$state/bus.log" \
        "${session[@]}" dbus-daemon --session --nofork --nopidfile --address="$bus"
    wait_until 20 test -S "$runtime/bus" || { stop "$state"; die "session bus did not start"; }
    spawn "$state" pipewire "$state/pipewire.log" "${session[@]}" pipewire
    wait_until 20 test -S "$runtime/pipewire-0" \
        || { stop "$state"; die "pipewire did not start (see $state/pipewire.log)"; }
    spawn "$state" wireplumber "$state/wireplumber.log" "${session[@]}" wireplumber
    spawn "$state" portal "$state/portal.log" "${session[@]}" /usr/libexec/xdg-desktop-portal
    wait_until 20 bus_has_name "$bus" org.freedesktop.portal.Desktop \
        || { stop "$state"; die "the portal did not start: $(tail -n 5 "$state/portal.log" "$state/bus.log")"; }
    watch_owner "$state" "$here/wayland-desktop.sh"
    echo "$display" >"$state/display"
    echo "WAYLAND_DISPLAY=$display"
    echo "XDG_RUNTIME_DIR=$runtime"
    echo "DBUS_SESSION_BUS_ADDRESS=$bus"
    echo "XDG_SESSION_TYPE=wayland"
    echo "XDG_CURRENT_DESKTOP=sway"
    echo "CHOOSER_CALLS=$state/chooser-calls"
    echo "CHOOSER_ANSWER=$state/chooser-answer"
}

# A window that changes every frame: ffplay's test picture through SDL's
# Wayland driver, floating in the middle of the screen.
content() {
    local state=$1
    [ -f "$state/display" ] || die "no desktop started in $state"
    halt "$state" content
    spawn "$state" content "$state/content.log" \
        env -u DISPLAY HOME="$state/home" XDG_RUNTIME_DIR="$(cat "$state/runtime")" \
        WAYLAND_DISPLAY="$(cat "$state/display")" SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy \
        ffplay -hide_banner -loglevel error -an -noborder -x 640 -y 360 \
        -f lavfi testsrc2=size=640x360:rate=30
    local pid
    pid=$(cat "$state/content.pid")
    # Shown once the player stays up for a moment; sway lists no readiness.
    sleep 1
    alive "$pid" || die "the moving picture did not start (see $state/content.log)"
    echo "CONTENT_PID=$pid"
}

crash_backend() {
    crash "$1" wlr
    rm -f "$1/wlr.pid"
}

stop() {
    local state=$1
    [ -d "$state" ] || return 0
    stop_watcher "$state"
    halt "$state" content
    halt "$state" portal
    halt "$state" wlr
    halt "$state" wireplumber
    halt "$state" pipewire
    halt "$state" bus
    halt "$state" sway
    if [ -f "$state/runtime" ]; then
        local runtime
        runtime=$(cat "$state/runtime")
        case "$runtime" in /tmp/tavrisk-wayland.*) rm -rf -- "$runtime" ;; esac
        rm -f "$state/runtime"
    fi
    rm -f "$state/display"
}

cmd=${1:-}
shift || true
case "$cmd" in
    start) start "$@" ;;
    content) content "$@" ;;
    crash-backend) crash_backend "$@" ;;
    stop) stop "$@" ;;
    *) die "usage: wayland-desktop.sh start|content|crash-backend|stop STATE_DIR [args]" ;;
esac
