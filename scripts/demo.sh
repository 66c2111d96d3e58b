#!/usr/bin/env bash
# Installs what is needed, builds, and shows the client at work against the
# loopback stand-in of the CLI API, with a stand-in keychain that holds a demo
# token. Nothing outside a temporary directory is touched, and the stand-in is
# stopped when the script ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build"
client="$root/build/quellmarch"
fake_api="$root/build/tests/quellmarch_fake_api"

work="$(mktemp -d)"
api_pid=""
stop_demo() {
  if [ -n "$api_pid" ]; then
    kill "$api_pid" 2>/dev/null || true
    wait "$api_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_demo EXIT

# The stand-in picks a free loopback port and names its URL on its first line;
# it accepts only the demo token.
demo_token="qm_demo_token_0001"
"$fake_api" --port 0 --token "$demo_token" >"$work/api.out" 2>&1 &
api_pid=$!
api_url=""
for _ in $(seq 1 100); do
  api_url="$(sed -n 's/^.* listening on \(http:[^ ]*\)$/\1/p' "$work/api.out")"
  [ -n "$api_url" ] && break
  kill -0 "$api_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$api_url" ]; then
  echo "the API stand-in did not start:" >&2
  cat "$work/api.out" >&2
  exit 1
fi

# The stand-in keychain tool comes first on PATH. The token is stored the way
# the client stores it: through `security -i`, hex-encoded on standard input,
# so it never stands in an argument list.
export PATH="$root/tests/stand-ins:$PATH"
export QUELLMARCH_TEST_KEYCHAIN="$work/keychain.json"
token_hex="$(printf '%s' "$demo_token" | od -An -tx1 -v | tr -d ' \n')"
printf 'add-generic-password -U -s "Quellmarch CLI (local)" -a "access-token" -X %s\n' "$token_hex" \
  | security -i >/dev/null

# A profile file of its own, with the local environment active and the
# stand-in's URL; variables that would override it are cleared.
unset QUELLMARCH_API_URL QUELLMARCH_ENV
export QUELLMARCH_CONFIG_FILE="$work/config.json"
cat >"$QUELLMARCH_CONFIG_FILE" <<JSON
{
  "active_environment": "local",
  "profiles": {
    "local": {
      "url": "$api_url"
    }
  }
}
JSON

run() {
  echo "\$ quellmarch $*"
  "$client" "$@" || true
  echo
}

echo "\$ quellmarch help   (first lines)"
"$client" help | head -n 8 || true
echo "  ..."
echo
run version --json
run me --json
run leads list --json --limit 3
run opportunities list --owner Kim --json
