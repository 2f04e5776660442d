#!/usr/bin/env bash
# A private RTMP server (nginx with the rtmp module) on 127.0.0.1 that records
# every published stream as <stream>-<time>.flv.
#
#   rtmp.sh start STATE_DIR [PORT]   prints RTMP_PORT=, RTMP_URL=, RTMP_RECORD_DIR=
#   rtmp.sh stop STATE_DIR
#
# Without PORT a free one is picked; start after stop reuses the port it had,
# so clients can reconnect to the same address.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

port_busy() {
    ss -Htln "sport = :$1" 2>/dev/null | grep -q .
}

answers() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

launch() {
    local state=$1 port=$2
    sed -e "s|@PORT@|$port|g" -e "s|@STATE_DIR@|$state|g" -e "s|@RECORD_DIR@|$state/record|g" \
        "$here/nginx-rtmp.conf.in" >"$state/nginx.conf"
    spawn "$state" nginx "$state/nginx.log" \
        nginx -p "$state" -e "$state/nginx-error.log" -c "$state/nginx.conf"
    local pid
    pid=$(cat "$state/nginx.pid")
    wait_until 20 bash -c "kill -0 $pid && (exec 3<>/dev/tcp/127.0.0.1/$port)" && return 0
    halt "$state" nginx
    return 1
}

start() {
    local state=$1 port=${2:-}
    need_state_dir "$state"
    state=$(cd "$state" && pwd)
    halt "$state" nginx
    mkdir -p "$state/record"
    [ -n "$port" ] || port=$(cat "$state/port" 2>/dev/null || true)
    if [ -n "$port" ]; then
        launch "$state" "$port" || die "nginx did not listen on $port (see $state/nginx-error.log)"
    else
        local tries=0
        while :; do
            port=$(( 20000 + RANDOM % 40000 ))
            if ! port_busy "$port" && ! answers "$port" && launch "$state" "$port"; then
                break
            fi
            tries=$((tries + 1))
            [ "$tries" -lt 20 ] || die "no free port found for nginx (see $state/nginx-error.log)"
        done
    fi
    echo "$port" >"$state/port"
    watch_owner "$state" "$here/rtmp.sh"
    echo "RTMP_PORT=$port"
    echo "RTMP_URL=rtmp://127.0.0.1:$port/live"
    echo "RTMP_RECORD_DIR=$state/record"
    echo "RTMP_PID=$(cat "$state/nginx.pid")"
}

stop() {
    local state=$1
    [ -d "$state" ] || return 0
    stop_watcher "$state"
    halt "$state" nginx
}

cmd=${1:-}
shift || true
case "$cmd" in
    start) start "$@" ;;
    stop) stop "$@" ;;
    *) die "usage: rtmp.sh start|stop STATE_DIR [PORT]" ;;
esac
