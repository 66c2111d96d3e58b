#!/usr/bin/env bash
# Builds with AddressSanitizer + UndefinedBehaviorSanitizer and runs every test
# (those that need an address-space cap skip themselves: see tests/CMakeLists.txt).
# Usage: scripts/test-sanitizers.sh [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
BUILD_TYPE=Debug bash "$root/scripts/build.sh" "$root/build-asan" -DQUELLMARCH_SANITIZE=ON "$@"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$(nproc)"
