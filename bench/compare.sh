#!/usr/bin/env bash
# Whole-process comparisons of the client with curl, on loopback only:
#   1. `quellmarch version` against `curl --version`: the start-up every call pays;
#   2. `quellmarch leads list --json` on a large answer from the local API
#      stand-in against `curl -s` of the same URL to /dev/null;
#   3. the client's peak memory on that answer against the size of the body.
#
# Usage: bench/compare.sh [BUILD_DIR] [MEGABYTES]     (defaults: build, 50)
#
# Needs a build with the tests (for the stand-in program) and hyperfine,
# GNU time and curl (scripts/install-deps.sh installs them). The stand-in
# listens on 127.0.0.1 only, runs at most ten minutes, and is stopped when
# the script ends; every run is bounded in count.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
megabytes="${2:-50}"
client="$build/quellmarch"
fake_api="$build/tests/quellmarch_fake_api"
for program in "$client" "$fake_api"; do
  [ -x "$program" ] || { echo "missing $program: build first (scripts/build.sh $build)" >&2; exit 1; }
done
for tool in hyperfine curl python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done

work="$(mktemp -d)"
api_pid=""
stop() {
  if [ -n "$api_pid" ]; then
    kill "$api_pid" 2>/dev/null || true
    wait "$api_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT

# The stand-in picks a free loopback port and names its URL on its first line.
token="qm_bench_token_0001"
timeout 600 "$fake_api" --port 0 --token "$token" --large-leads-mb "$megabytes" >"$work/api.out" 2>&1 &
api_pid=$!
api_url=""
for _ in $(seq 1 100); do
  api_url="$(sed -n 's/^.* listening on \(http:[^ ]*\)$/\1/p' "$work/api.out")"
  [ -n "$api_url" ] && break
  kill -0 "$api_pid" 2>/dev/null || break
  sleep 0.05
done
[ -n "$api_url" ] || { echo "the API stand-in did not start:" >&2; cat "$work/api.out" >&2; exit 1; }

# The client reaches the stand-in as a user would: the local environment, a
# profile file with its URL, and the token in the stand-in keychain, stored
# through `security -i` so it stands in no argument list. PATH is the one the
# tests use, so the stand-in's python3 is the system's and not a wrapper.
export PATH="$root/tests/stand-ins:/usr/bin:/bin"
export QUELLMARCH_TEST_KEYCHAIN="$work/keychain.json"
export QUELLMARCH_CONFIG_FILE="$work/config.json"
export QUELLMARCH_ENV=local
unset QUELLMARCH_API_URL QUELLMARCH_ACCESS_TOKEN QUELLMARCH_TEST_KEYCHAIN_LOG QUELLMARCH_TEST_KEYCHAIN_DENY
token_hex="$(printf '%s' "$token" | od -An -tx1 -v | tr -d ' \n')"
printf 'add-generic-password -U -s "Quellmarch CLI (local)" -a "access-token" -X %s\n' "$token_hex" \
  | security -i >/dev/null
printf '{"active_environment":"local","profiles":{"local":{"url":"%s"}}}\n' "$api_url" >"$QUELLMARCH_CONFIG_FILE"

# curl asks for the same URL with the same header, read from a file.
url="$api_url/api/cli/leads?limit=20"
printf 'Authorization: Bearer %s\n' "$token" >"$work/header"
fetch="curl -s -H @$work/header -o /dev/null $url"

# The first request makes the stand-in build its answer; later ones only send it.
body_bytes="$(curl -s -H "@$work/header" "$url" | wc -c)"
"$client" leads list --json >"$work/answer.json" || true
case "$(head -c 11 "$work/answer.json")" in
  '{"ok":true,') ;;
  *) echo "the client did not get the answer:" >&2; head -c 400 "$work/answer.json" >&2; echo >&2; exit 1 ;;
esac
answer_bytes="$(wc -c <"$work/answer.json")"
rm -f "$work/answer.json"

echo "== start-up: quellmarch version against curl --version"
hyperfine -N --warmup 20 --runs 300 --export-json "$work/version.json" \
  "$client version" "curl --version"

echo "== leads list --json on a $megabytes MB answer against curl fetching it"
hyperfine -N --warmup 2 --runs 15 --export-json "$work/leads.json" \
  "$client leads list --json" "$fetch"

echo "== peak memory (GNU time, maximum resident set size of 5 runs)"
peak_kb() {
  local most=0 kb
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>&1 || true
    kb="$(tail -n 1 "$work/time")"
    [ "$kb" -gt "$most" ] && most="$kb"
  done
  echo "$most"
}
client_kb="$(peak_kb "$client" leads list --json)"
curl_kb="$(peak_kb curl -s -H "@$work/header" -o /dev/null "$url")"
version_kb="$(peak_kb "$client" version)"

python3 - "$work/version.json" "$work/leads.json" "$body_bytes" "$answer_bytes" "$client_kb" "$curl_kb" "$version_kb" <<'PY'
import json, sys
version, leads = (json.load(open(p))["results"] for p in sys.argv[1:3])
body, answer, client_kb, curl_kb, version_kb = (int(v) for v in sys.argv[3:8])
def row(results):
    ours, theirs = results[0], results[1]
    return ours["mean"], theirs["mean"], ours["mean"] / theirs["mean"]
v_ours, v_curl, v_ratio = row(version)
l_ours, l_curl, l_ratio = row(leads)
mb = 1 << 20
print()
print("| measure | quellmarch | curl | ratio | goal |")
print("|---|---|---|---|---|")
print(f"| `version` wall time (mean) | {v_ours*1e3:.2f} ms | {v_curl*1e3:.2f} ms | {v_ratio:.2f}x | <= 1.2x |")
print(f"| `leads list --json`, {body/mb:.1f} MB body (mean) | {l_ours*1e3:.0f} ms | {l_curl*1e3:.0f} ms | {l_ratio:.2f}x | <= 3x |")
print(f"| peak memory, `leads list --json` | {client_kb/1024:.1f} MB | {curl_kb/1024:.1f} MB | {client_kb*1024/body:.2f}x body | < 4x body |")
print(f"| peak memory, `version` | {version_kb/1024:.1f} MB | | | |")
print(f"\nbody {body} bytes; the client's answer line {answer} bytes; "
      f"throughput {body/mb/l_ours:.0f} MB/s (client) against {body/mb/l_curl:.0f} MB/s (curl)")
PY
