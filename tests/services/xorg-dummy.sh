#!/bin/bash
# An X server with several monitors for tests: Xorg with the dummy video
# driver, whose outputs DUMMY0, DUMMY1, ... are switched on through XRandR and
# laid side by side, left to right (right to left with --reverse), DUMMY0
# primary unless --primary=N names another.
#
#   xorg-dummy.sh start STATE_DIR [--primary=N] [--reverse] [WxH ...]
#                                              (default: 1920x1080 1920x1080)
#   xorg-dummy.sh stop STATE_DIR
#
# start prints DISPLAY=:N and SCREENS=<count>.  Everything lives in STATE_DIR;
# stop kills the server it started (by its pid) and nothing else.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

action=${1:-}
state=${2:-}
need_state_dir "$state"
shift 2

write_config() {
    local width=$1 height=$2
    cat > "$state/xorg.conf" <<EOF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 512000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual $width $height
  EndSubSection
EndSection
EOF
}

# Gives the output a mode of exactly WxH, creating it from a cvt-like timing
# when the driver does not list it.
ensure_mode() {
    local output=$1 size=$2
    local w=${size%x*} h=${size#*x}
    local name="${size}_tavrisk"
    if ! xrandr | grep -q "^ *${name} "; then
        # Simple timing: 60 Hz with generous blanking; the dummy driver only
        # checks it against the monitor's sync ranges.
        local htotal=$((w + w / 4)) vtotal=$((h + h / 20 + 3))
        local clock
        clock=$(awk -v a="$htotal" -v b="$vtotal" 'BEGIN { printf "%.2f", a * b * 60 / 1000000 }')
        xrandr --newmode "$name" "$clock" \
            "$w" $((w + 48)) $((w + 80)) "$htotal" \
            "$h" $((h + 3)) $((h + 8)) "$vtotal" -hsync +vsync
    fi
    xrandr --addmode "$output" "$name" 2>/dev/null || true
    echo "$name"
}

# Monitors of different sizes leave the screen at the first one's size,
# with the others outside it, while the server still takes the size the
# configuration gave it for the current one: asking for that size changes
# nothing, going through another size first does.
fit_screen() {
    local w=$1 h=$2
    xdpyinfo | grep "dimensions: *${w}x${h} pixels" >/dev/null && return 0
    xrandr --fb "$((w + 16))x$h"
    xrandr --fb "${w}x$h"
    xdpyinfo | grep "dimensions: *${w}x${h} pixels" >/dev/null || die "the screen did not take the size ${w}x${h}"
}

start_server() {
    mkdir -p "$state/confd"
    stop_server
    local primary=0 reverse=0
    while [ $# -gt 0 ]; do
        case "$1" in
            --primary=*) primary=${1#--primary=}; [[ $primary =~ ^[0-9]+$ ]] || die "bad primary: $1" ;;
            --reverse) reverse=1 ;;
            *) break ;;
        esac
        shift
    done
    local sizes=("$@")
    [ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 1920x1080)
    local total_w=0 max_h=0 s
    for s in "${sizes[@]}"; do
        [[ $s =~ ^[0-9]+x[0-9]+$ ]] || die "bad size: $s"
        total_w=$((total_w + ${s%x*}))
        [ "${s#*x}" -gt "$max_h" ] && max_h=${s#*x}
    done
    write_config "$total_w" "$max_h"

    : >"$state/displayfd"
    # -displayfd writes the number once the server accepts connections.
    spawn "$state" xorg "$state/xorg.out" bash -c \
        'exec Xorg -displayfd 3 -config "$1" -configdir "$2" -logfile "$3" \
             -noreset -nolisten tcp -novtswitch 3>"$4"' \
        xorg "$state/xorg.conf" "$state/confd" "$state/xorg.log" "$state/displayfd"
    wait_until 30 test -s "$state/displayfd" \
        || { halt "$state" xorg; die "Xorg with the dummy driver did not start (see $state/xorg.log)"; }
    export DISPLAY=":$(head -n1 "$state/displayfd" | tr -d '[:space:]')"
    wait_until 20 xdpyinfo \
        || { halt "$state" xorg; die "display $DISPLAY does not answer"; }

    local i=0 previous="" mode side=--right-of
    [ "$reverse" = 1 ] && side=--left-of
    for s in "${sizes[@]}"; do
        local output="DUMMY$i"
        mode=$(ensure_mode "$output" "$s")
        if [ -z "$previous" ]; then
            xrandr --output "$output" --mode "$mode" --pos 0x0
        else
            xrandr --output "$output" --mode "$mode" "$side" "$previous"
        fi
        previous=$output
        i=$((i + 1))
    done
    fit_screen "$total_w" "$max_h"
    [ "$primary" -lt ${#sizes[@]} ] || die "no output DUMMY$primary"
    xrandr --output "DUMMY$primary" --primary
    # The dummy driver reports its outputs connected only once a client has
    # made the server probe them again; toolkits ask only for what the server
    # last saw, and would find a single monitor.
    xrandr >/dev/null
    watch_owner "$state" "$here/xorg-dummy.sh"

    echo "DISPLAY=$DISPLAY"
    echo "SCREENS=${#sizes[@]}"
}

stop_server() {
    stop_watcher "$state"
    halt "$state" xorg
}

case "$action" in
    start) start_server "$@" ;;
    stop) stop_server ;;
    *) die "usage: xorg-dummy.sh start|stop STATE_DIR [WxH ...]" ;;
esac
