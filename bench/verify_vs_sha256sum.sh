#!/usr/bin/env bash
# Throughput of `tavrisk -verify` against `sha256sum` on the same recording
# files, in the same run, both reading from the page cache.  The recording is
# made up here the way the program leaves one: videos, manifest, report,
# a chained audit log, Ed25519 signatures and the public key.  Prints
#   verify_throughput_ratio=R    (sha256sum's time over ours; above 1 means faster)
# Usage: bench/verify_vs_sha256sum.sh [BUILD_DIR] [TOTAL_MB] [FILES]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
total_mb=${2:-2048}
files=${3:-4}
program="$build/tavrisk"
[ -x "$program" ] || { echo "build tavrisk first (cmake --build $build --target tavrisk)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrisk-verify-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
names=()
for ((i = 0; i < files; i++)); do
    name=rec.mkv
    [ "$i" -eq 0 ] || name="rec_$i.mkv"
    head -c "$((total_mb * 1024 * 1024 / files))" /dev/urandom >"$name"
    names+=("$name")
done
last=${names[-1]}

# The audit log: a start and a stop, the second carrying the first's SHA-256.
zeros=0000000000000000000000000000000000000000000000000000000000000000
start="{\"event\":\"start\",\"prev\":\"$zeros\",\"seq\":1}"
prev=$(printf '%s' "$start" | sha256sum | cut -d' ' -f1)
printf '%s\n{"event":"stop","prev":"%s","seq":2}\n' "$start" "$prev" >rec.mkv.audit.jsonl
sha256sum "${names[@]}" rec.mkv.audit.jsonl >"$last.sha256"
echo "bench report" >"$last.log.txt"
openssl genpkey -algorithm ed25519 -out key.pem
openssl pkey -in key.pem -pubout -out "$last.pub.pem"
for f in "$last.log.txt" "$last.sha256" rec.mkv.audit.jsonl; do
    openssl pkeyutl -sign -inkey key.pem -rawin -in "$f" -out "$f.sig"
done
cat "${names[@]}" >/dev/null  # into the page cache for both

now() { date +%s%N; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.6f", (b - a) / 1e9 }'; }
best_ours=999999
best_sum=999999
for round in 1 2 3; do
    # Both timed from outside, process start included, so neither is favoured.
    begin=$(now)
    "$program" -verify "$last.log.txt" >verdicts.txt || { cat verdicts.txt >&2; echo "verification failed" >&2; exit 1; }
    ours=$(seconds_since "$begin")
    begin=$(now)
    sha256sum "${names[@]}" >/dev/null
    sum=$(seconds_since "$begin")
    echo "round $round: tavrisk -verify ${ours}s, sha256sum ${sum}s" >&2
    best_ours=$(awk -v a="$best_ours" -v b="$ours" 'BEGIN { print (b < a ? b : a) }')
    best_sum=$(awk -v a="$best_sum" -v b="$sum" 'BEGIN { print (b < a ? b : a) }')
done
awk -v mb="$total_mb" -v n="$files" -v o="$best_ours" -v s="$best_sum" 'BEGIN {
    printf "tavrisk -verify %.1f MB/s, sha256sum %.1f MB/s (best of 3, %d MB in %d files)\n", mb / o, mb / s, mb, n > "/dev/stderr"
    printf "verify_throughput_ratio=%.3f\n", s / o
}'
