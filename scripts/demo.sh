#!/usr/bin/env bash
# Installs what is needed, builds, and runs the client.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build"
client="$root/build/quellmarch"

run() {
  echo "\$ quellmarch $*"
  "$client" "$@" || true
  echo
}

run help
run version --json
