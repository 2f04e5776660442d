#!/usr/bin/env bash
# A private RFC 3161 time-stamping server on 127.0.0.1, signing with a test CA
# made for it (`openssl ts -reply` behind a small HTTP server).
#
#   tsa.sh start STATE_DIR [answer|mute|refuse]
#        prints TSA_URL=, TSA_CA= (the CA certificate to verify with) and TSA_PID=
#        mute: takes requests and never answers; refuse: answers HTTP 503
#   tsa.sh stop STATE_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.sh"

make_ca() {
    local s=$1
    [ -f "$s/tsa.pem" ] && return 0
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$s/ca.key" -out "$s/ca.pem" \
        -days 30 -subj "/CN=Tavrisk test TSA CA" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$s/tsa.key" -out "$s/tsa.csr" \
        -subj "/CN=Tavrisk test TSA" 2>/dev/null
    printf 'extendedKeyUsage=critical,timeStamping\nkeyUsage=critical,digitalSignature\n' >"$s/tsa.ext"
    openssl x509 -req -in "$s/tsa.csr" -CA "$s/ca.pem" -CAkey "$s/ca.key" -CAcreateserial -days 30 \
        -extfile "$s/tsa.ext" -out "$s/tsa.pem" 2>/dev/null
    echo 01 >"$s/tsaserial"
    cat >"$s/tsa.cnf" <<CNF
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = $s/tsaserial
crypto_device = builtin
signer_cert = $s/tsa.pem
certs = $s/tsa.pem
signer_key = $s/tsa.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
}

start() {
    local state=$1 mode=${2:-answer}
    need_state_dir "$state"
    state=$(cd "$state" && pwd)
    halt "$state" tsa
    make_ca "$state"
    rm -f "$state/port"
    spawn "$state" tsa "$state/tsa.log" python3 "$here/tsa_server.py" "$state" "$mode"
    wait_until 20 test -s "$state/port" || { halt "$state" tsa; die "the TSA did not start (see $state/tsa.log)"; }
    watch_owner "$state" "$here/tsa.sh"
    echo "TSA_URL=http://127.0.0.1:$(cat "$state/port")/tsa"
    echo "TSA_CA=$state/ca.pem"
    echo "TSA_PID=$(cat "$state/tsa.pid")"
}

stop() {
    local state=$1
    [ -d "$state" ] || return 0
    stop_watcher "$state"
    halt "$state" tsa
}

cmd=${1:-}
shift || true
case "$cmd" in
    start) start "$@" ;;
    stop) stop "$@" ;;
    *) die "usage: tsa.sh start|stop STATE_DIR [answer|mute|refuse]" ;;
esac
