#!/usr/bin/env bash
# Checks the naming rule of .clang-tidy on every source file of src/ and
# tests/ and the headers they include, the generated build_info.h among them;
# fuzz/ and bench/ keep names of their own (libFuzzer's entry point, the
# benchmark names the comparisons use). Then checks that abbreviations inside
# names are written as words, which clang-tidy cannot express.
# Usage: scripts/check-naming.sh [build-dir]   (a configured build directory)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$root/build}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if run-clang-tidy -p "$build_dir" -quiet -j "$(nproc)" -header-filter="^($root/(src|tests)|$(cd "$build_dir" && pwd)/generated)/" \
     "^$root/(src|tests)/" >"$log" 2>&1; then
  echo "naming: every name follows the rule"
else
  grep -A3 "error:" "$log" || tail -n 40 "$log"
  echo "naming: names against the rule (see .clang-tidy)"
  exit 1
fi
python3 "$root/scripts/check_acronyms.py"
