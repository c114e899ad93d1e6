#!/usr/bin/env bash
# bench/peer_side_by_side.sh PEER [build folder]: tresinfo "S *" and "A *" on a
# key file of 65535 keys next to the peer's console tool listing and exporting a
# database of 65535 entries, in one hyperfine run on the same machine.
#
# PEER is a writable copy of the peer folder after `SIZES="65535" ./build_dbs.sh`
# (it holds bench.key and db/bench-65535.kdbx). Build first:
#   scripts/build release -DCMAKE_BUILD_TYPE=Release
set -euo pipefail
peer=$(cd "${1:?usage: $0 PEER [build folder]}" && pwd)
cd "$(dirname "$0")/.."
build=${2:-build/release}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bench/bench_tresinfo" --write-file "$tmp/bench.trl"
db="$peer/db/bench-65535.kdbx"
key="$peer/bench.key"
export LANG=de_DE.UTF-8
hyperfine -N --warmup 1 --runs "${RUNS:-5}" --output=null --export-markdown "$tmp/result.md" \
  -n "tresinfo S *" "$build/tresinfo/tresinfo $tmp/bench.trl Bench-Passwort S *" \
  -n "keepassxc-cli ls -R -f" "keepassxc-cli ls -k $key --no-password -R -f $db" \
  -n "tresinfo A *" "$build/tresinfo/tresinfo $tmp/bench.trl Bench-Passwort A *" \
  -n "keepassxc-cli export -f csv" "keepassxc-cli export -k $key --no-password -f csv $db"
cat "$tmp/result.md"
