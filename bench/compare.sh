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

token="qm_bench_token_0001"
# shellcheck source=../scripts/stand_in_session.sh
source "$root/scripts/stand_in_session.sh"
start_stand_in_session "$fake_api" "$token" --large-leads-mb "$megabytes"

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

# Every leads list run reads the token through the keychain stand-in, a
# Python script: its own time is part of the client's above.
echo "== for reference: the keychain stand-in reading the token"
hyperfine --warmup 2 --runs 15 --export-json "$work/keychain-times.json" \
  "security find-generic-password -s 'Quellmarch CLI (local)' -a access-token -w"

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

python3 - "$work/version.json" "$work/leads.json" "$work/keychain-times.json" "$body_bytes" "$answer_bytes" "$client_kb" "$curl_kb" "$version_kb" <<'PY'
import json, sys
version, leads, keychain = (json.load(open(p))["results"] for p in sys.argv[1:4])
body, answer, client_kb, curl_kb, version_kb = (int(v) for v in sys.argv[4:9])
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
print(f"| of which the keychain stand-in (Python) | {keychain[0]['mean']*1e3:.0f} ms | | | |")
print(f"| peak memory, `leads list --json` | {client_kb/1024:.1f} MB | {curl_kb/1024:.1f} MB | {client_kb*1024/body:.2f}x body | < 4x body |")
print(f"| peak memory, `version` | {version_kb/1024:.1f} MB | | | |")
print(f"\nbody {body} bytes; the client's answer line {answer} bytes; "
      f"throughput {body/mb/l_ours:.0f} MB/s (client) against {body/mb/l_curl:.0f} MB/s (curl)")
PY
