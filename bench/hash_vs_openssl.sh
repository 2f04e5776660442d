#!/usr/bin/env bash
# Throughput of the report's SHA-256 against `openssl dgst -sha256` on the
# same 1 GB file, in the same run, both reading from the page cache.  Prints
#   hash_throughput_ratio=R      (ours over openssl; above 1 means faster)
# Usage: bench/hash_vs_openssl.sh [BUILD_DIR] [SIZE_MB]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
size_mb=${2:-1024}
bench="$build/bench_hash"
[ -x "$bench" ] || { echo "build bench_hash first (cmake --build $build --target bench_hash)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrisk-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
file="$work/data.bin"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$file"
cat "$file" >/dev/null  # into the page cache for both

now() { date +%s%N; }
best_ours=999999
best_openssl=999999
for round in 1 2 3; do
    # Both timed from outside, process start included, so neither is favoured.
    start=$(now)
    ours_digest=$("$bench" "$file" | cut -d' ' -f1)
    ours_seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.6f", (b - a) / 1e9 }')
    start=$(now)
    openssl_digest=$(openssl dgst -sha256 -r "$file" | cut -d' ' -f1)
    openssl_seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.6f", (b - a) / 1e9 }')
    if [ "$ours_digest" != "$openssl_digest" ]; then
        echo "digests differ: $ours_digest vs $openssl_digest" >&2
        exit 1
    fi
    echo "round $round: ours ${ours_seconds}s, openssl ${openssl_seconds}s" >&2
    best_ours=$(awk -v a="$best_ours" -v b="$ours_seconds" 'BEGIN { print (b < a ? b : a) }')
    best_openssl=$(awk -v a="$best_openssl" -v b="$openssl_seconds" 'BEGIN { print (b < a ? b : a) }')
done
awk -v mb="$size_mb" -v o="$best_ours" -v r="$best_openssl" 'BEGIN {
    printf "ours %.1f MB/s, openssl %.1f MB/s (best of 3, %d MB)\n", mb / o, mb / r, mb > "/dev/stderr"
    printf "hash_throughput_ratio=%.3f\n", r / o
}'
