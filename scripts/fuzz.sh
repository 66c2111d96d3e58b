#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a while.
# Usage: scripts/fuzz.sh [seconds-per-target] [target-name-filter]
#   CI runs a few seconds each; a real session: scripts/fuzz.sh 600
# Every target that reads JSON also starts from the JSONTestSuite files kept
# in tests/data/JSONTestSuite/test_parsing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
filter="${2:-}"
bash "$root/scripts/install-deps.sh"
CXX=clang++ bash "$root/scripts/build.sh" "$root/build-fuzz" \
  -DQUELLMARCH_BUILD_FUZZERS=ON -DQUELLMARCH_BUILD_TESTS=OFF

testdata="$root/tests/data/JSONTestSuite/test_parsing"
# The longest input each target is given; longer seeds are cut to it. Without
# it libFuzzer takes the longest seed, and the suite's largest file (250,001
# bytes) would make every run of a JSON target slower. The envelope target's
# deepest seed (118,021 bytes, 10,000 levels) stays whole. A new target needs
# a line here.
declare -A max_len=(
  [fuzz_answer_envelope]=131072
  [fuzz_answer_headers]=4096
  [fuzz_profile_file]=8192
  [fuzz_redirect_credentials]=4096
  [fuzz_semver]=4096
  [fuzz_sign_in_answers]=8192
  [fuzz_strict_rows]=8192
  [fuzz_update_manifest]=8192
  [fuzz_url_rules]=4096
  [fuzz_verification_url]=4096
  [fuzz_whole_answer]=8192
  [fuzz_word_lists]=4096
)
# The targets whose input is read as JSON, whole or after a few leading bytes.
json_targets=" fuzz_answer_envelope fuzz_profile_file fuzz_sign_in_answers fuzz_strict_rows fuzz_update_manifest
  fuzz_whole_answer "
for target in "$root"/build-fuzz/fuzz/fuzz_*; do
  name="$(basename "$target")"
  [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
  work="$root/build-fuzz/corpus/$name"
  mkdir -p "$work"
  seeds=("$work")
  [ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
  [[ "$json_targets" =~ [[:space:]]$name[[:space:]] ]] && seeds+=("$testdata")
  [ -n "${max_len[$name]:-}" ] || { echo "no -max_len for $name in $0" >&2; exit 1; }
  echo "== $name: ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len="${max_len[$name]}" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=0 \
    -artifact_prefix="$root/build-fuzz/$name-" "${seeds[@]}" \
    2>"$root/build-fuzz/$name.log" || { tail -n 60 "$root/build-fuzz/$name.log"; exit 1; }
  tail -n 1 "$root/build-fuzz/$name.log"
done
