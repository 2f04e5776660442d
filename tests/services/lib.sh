# Helpers shared by the service scripts.  Sourced, never run.
#
# A service is started in its own session (setsid), so its process id is also
# its process-group id and stopping it takes its children with it.  Each pid is
# kept in STATE_DIR/<name>.pid; stop reads them back.

die() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

need_state_dir() {
    [ -n "${1:-}" ] || die "usage: $(basename "$0") start|stop STATE_DIR [args]"
    mkdir -p "$1" || die "cannot create state directory $1"
}

# wait_until SECONDS COMMAND...: retries COMMAND every 0.1 s until it succeeds.
wait_until() {
    local deadline=$(( $(date +%s%N) + $1 * 1000000000 ))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# A process that has exited but is not yet reaped (its parent is init, which
# may reap late) counts as gone.
alive() {
    local stat
    stat=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [ -n "$stat" ] && [ "${stat#Z}" = "$stat" ]
}

# Where the services look for a session bus: nowhere.  Unset, libdbus would
# try $XDG_RUNTIME_DIR/bus and launch one through the X display; an address
# that leads nowhere keeps every service off the user's own desktop session.
no_session_bus=unix:path=/dev/null/no-session-bus

# spawn STATE_DIR NAME LOGFILE COMMAND...: starts COMMAND in its own session in
# the background, detached from our stdout so callers reading it are not held,
# and from the caller's desktop session bus.
spawn() {
    local state=$1 name=$2 log=$3
    shift 3
    setsid env -u DBUS_SESSION_BUS_PID -u DBUS_STARTER_ADDRESS -u DBUS_STARTER_BUS_TYPE \
        -u SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS="$no_session_bus" \
        "$@" </dev/null >>"$log" 2>&1 &
    echo $! >"$state/$name.pid"
}

# halt STATE_DIR NAME: ends the process group recorded as NAME, politely first.
halt() {
    local file="$1/$2.pid" pid
    [ -f "$file" ] || return 0
    pid=$(cat "$file")
    rm -f "$file"
    [ -n "$pid" ] || return 0
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || return 0
    local i
    for i in $(seq 50); do
        alive "$pid" || return 0
        sleep 0.1
    done
    kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null
    for i in $(seq 50); do
        alive "$pid" || return 0
        sleep 0.1
    done
}

# crash STATE_DIR NAME: ends the process group recorded as NAME at once, as a
# crash would; its pid file stays so that stop still cleans up after it.
crash() {
    local file="$1/$2.pid" pid
    [ -f "$file" ] || return 0
    pid=$(cat "$file")
    [ -n "$pid" ] || return 0
    kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    local i
    for i in $(seq 50); do
        alive "$pid" || return 0
        sleep 0.1
    done
}

# When TAVRISK_SERVICE_OWNER names a process, a watcher stops the service once
# that process is gone, so a crashed test leaves nothing running behind it.
watch_owner() {
    local state=$1 script=$2
    local owner=${TAVRISK_SERVICE_OWNER:-}
    [ -n "$owner" ] || return 0
    halt "$state" watcher
    spawn "$state" watcher /dev/null bash -c '
        owner_alive() { case "$(ps -o stat= -p "$1" 2>/dev/null)" in ""|Z*) return 1 ;; esac; }
        while owner_alive "$1" && [ -d "$3" ]; do sleep 1; done
        [ -d "$3" ] && TAVRISK_SERVICE_OWNER= bash "$2" stop "$3"' \
        watcher "$owner" "$script" "$state"
}

# stop_watcher STATE_DIR: called by stop; the watcher must not be the one killed
# when it is itself running stop.
stop_watcher() {
    local file="$1/watcher.pid"
    [ -f "$file" ] || return 0
    if [ "$(cat "$file")" != "$(ps -o sid= -p $$ | tr -d ' ')" ]; then
        halt "$1" watcher
    else
        rm -f "$file"
    fi
}

# bus_has_name BUS_ADDRESS NAME: whether somebody owns NAME on that bus.
bus_has_name() {
    dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$2" | grep -q 'boolean true'
}

# write_documents_service SERVICES_DIR MOUNT_DIR: the screen-cast portal asks
# the document portal for its mount point when it starts; the real one needs
# FUSE and mounts it, so a test desktop's bus starts a stand-in that answers
# with a folder of the test's own instead.
write_documents_service() {
    local services=$1 mount=$2
    mkdir -p "$services" "$mount"
    # The bus splits Exec as a shell would; quoted, a folder may hold spaces.
    printf "[D-BUS Service]\nName=org.freedesktop.portal.Documents\nExec=/usr/bin/python3 '%s' '%s'\n" \
        "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/documents-portal.py" "$mount" \
        >"$services/org.freedesktop.portal.Documents.service"
}

# use_portal_backends DIR NAME...: the portal backends the screen-cast portal
# may load, copied into DIR (for XDG_DESKTOP_PORTAL_DIR).  Otherwise it starts
# every installed one whose desktop it cannot tell apart, and those of other
# desktops fail slowly on this one.
use_portal_backends() {
    local dir=$1 name
    shift
    mkdir -p "$dir"
    for name in "$@"; do
        cp "/usr/share/xdg-desktop-portal/portals/$name.portal" "$dir/" \
            || die "the portal backend $name is not installed"
    done
}

# bare_session_bus_config FILE ADDRESS: a session bus on ADDRESS that offers
# only what is put on it.  The standard one also starts whatever the machine has installed service
# files for (a file manager, say, where nautilus is installed), so a test would
# meet the machine's programs instead of its own stand-ins.
bare_session_bus_config() {
    cat >"$1" <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>$2</listen>
  <keep_umask/>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONFIG
}
