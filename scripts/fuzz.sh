#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a while.
# Usage: scripts/fuzz.sh [seconds-per-target] [target-name-filter]
#   CI runs a few seconds each; a real session: scripts/fuzz.sh 600
# The JSON targets also start from the JSONTestSuite files kept in
# tests/data/JSONTestSuite/test_parsing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
filter="${2:-}"
bash "$root/scripts/install-deps.sh"
CXX=clang++ bash "$root/scripts/build.sh" "$root/build-fuzz" \
  -DQUELLMARCH_BUILD_FUZZERS=ON -DQUELLMARCH_BUILD_TESTS=OFF

testdata="$root/tests/data/JSONTestSuite/test_parsing"
for target in "$root"/build-fuzz/fuzz/fuzz_*; do
  name="$(basename "$target")"
  [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
  work="$root/build-fuzz/corpus/$name"
  mkdir -p "$work"
  seeds=("$work")
  [ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
  if [[ "$name" == *json* || "$name" == *answer* ]]; then seeds+=("$testdata"); fi
  echo "== $name: ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=0 \
    -artifact_prefix="$root/build-fuzz/$name-" "${seeds[@]}" \
    2>"$root/build-fuzz/$name.log" || { tail -n 60 "$root/build-fuzz/$name.log"; exit 1; }
  tail -n 1 "$root/build-fuzz/$name.log"
done
