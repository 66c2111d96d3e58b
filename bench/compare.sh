#!/usr/bin/env bash
# Whole-process comparisons of the client with curl, on loopback only:
#   1. `quellmarch version` against `curl --version`: the start-up every call pays;
#   2. `quellmarch leads list --json` on a large answer against `curl -s` of the
#      same URL to /dev/null, both served from memory by bench/memory_server.py
#      (the API stand-in sends large bodies in small pieces, so curl would
#      mostly measure the stand-in); the keychain stand-in, a Python script
#      that every leads list run starts, is timed beside them and its time is
#      also taken out of the client's;
#   3. `curl | jq -cS .` on the same answer, what a user would otherwise run
#      (only when jq is installed);
#   4. the client's peak memory on that answer against the size of the body.
# Commands are timed in turns (alternate_runs.py), so that the machine's load
# falls on all of them alike; the table shows medians.
#
# Usage: bench/compare.sh [BUILD_DIR] [MEGABYTES]     (defaults: build, 50)
#
# Needs a build with the tests (for the stand-in program), curl, python3 and
# GNU time (scripts/install-deps.sh installs them). The servers listen on
# 127.0.0.1 only, run at most ten minutes, and are stopped when the script
# ends; every run is bounded in count.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
megabytes="${2:-50}"
client="$build/quellmarch"
fake_api="$build/tests/quellmarch_fake_api"
for program in "$client" "$fake_api"; do
  [ -x "$program" ] || { echo "missing $program: build first (scripts/build.sh $build)" >&2; exit 1; }
done
for tool in curl python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done

token="qm_bench_token_0001"
# shellcheck source=../scripts/stand_in_session.sh
source "$root/scripts/stand_in_session.sh"
start_stand_in_session "$fake_api" "$token" --large-leads-mb "$megabytes"
memory_pid=""
stop_all() {
  if [ -n "$memory_pid" ]; then
    kill "$memory_pid" 2>/dev/null || true
    wait "$memory_pid" 2>/dev/null || true
  fi
  stop_stand_in_session
}
trap stop_all EXIT

# The stand-in generates the answer once; the memory server sends those bytes.
leads_path="/api/cli/leads"
printf 'Authorization: Bearer %s\n' "$token" >"$work/header"
curl -sf -H "@$work/header" -o "$work/body.json" "$api_url$leads_path?limit=20"
body_bytes="$(wc -c <"$work/body.json")"
timeout 600 python3 "$root/bench/memory_server.py" "$work/body.json" "$token" "$leads_path" >"$work/memory.out" 2>&1 &
memory_pid=$!
memory_url="$(listening_url "$memory_pid" "$work/memory.out")"
[ -n "$memory_url" ] || { echo "the memory server did not start:" >&2; cat "$work/memory.out" >&2; exit 1; }
# The client's profile now names the memory server.
write_local_profile "$memory_url"

url="$memory_url$leads_path?limit=20"
"$client" leads list --json >"$work/answer.json" || true
case "$(head -c 11 "$work/answer.json")" in
  '{"ok":true,') ;;
  *) echo "the client did not get the answer:" >&2; head -c 400 "$work/answer.json" >&2; echo >&2; exit 1 ;;
esac
answer_bytes="$(wc -c <"$work/answer.json")"
rm -f "$work/answer.json"
runner="$root/bench/alternate_runs.py"

echo "== start-up: quellmarch version and curl --version, in turns (300 runs each)"
python3 "$runner" 300 20 "$work/version.json" "client=$client version" "curl=curl --version"

echo "== leads list --json, curl fetching the same URL and the keychain stand-in, in turns (21 runs each)"
python3 "$runner" 21 2 "$work/leads.json" \
  "client=$client leads list --json" \
  "curl=curl -s -H @$work/header -o /dev/null $url" \
  "keychain=security find-generic-password -s 'Quellmarch CLI (local)' -a access-token -w"

peer=""
if command -v jq >/dev/null; then
  echo "== the peer a user would run: curl | jq -cS . (5 runs)"
  python3 "$runner" 5 1 "$work/peer.json" \
    "jq=bash -c 'curl -s -H @$work/header $url | jq -cS . >/dev/null'"
  peer="$work/peer.json"
else
  echo "== jq is not installed: no peer row"
fi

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

python3 - "$work/version.json" "$work/leads.json" "$peer" "$body_bytes" "$answer_bytes" "$client_kb" "$curl_kb" "$version_kb" <<'PY'
import json, statistics, sys
version, leads = (json.load(open(p)) for p in sys.argv[1:3])
peer = json.load(open(sys.argv[3])) if sys.argv[3] else None
body, answer, client_kb, curl_kb, version_kb = (int(v) for v in sys.argv[4:9])
med = lambda times: statistics.median(times)
v_ours, v_curl = med(version["client"]), med(version["curl"])
l_ours, l_curl, keychain = med(leads["client"]), med(leads["curl"]), med(leads["keychain"])
mb = 1 << 20
ms = lambda s: f"{s*1e3:.1f} ms"
print()
print("| measure (medians of runs in turns) | quellmarch | curl | ratio | goal |")
print("|---|---|---|---|---|")
print(f"| `version` wall time | {ms(v_ours)} | {ms(v_curl)} | {v_ours/v_curl:.2f}x | <= 1x |")
print(f"| `leads list --json`, {body/mb:.1f} MB body from memory | {ms(l_ours)} | {ms(l_curl)} | {l_ours/l_curl:.2f}x | |")
print(f"| the same, keychain stand-in's own time ({ms(keychain)}) taken out | {ms(l_ours - keychain)} | {ms(l_curl)} "
      f"| {(l_ours - keychain)/l_curl:.2f}x | <= 5x |")
if peer:
    p = med(peer["jq"])
    print(f"| peer: `curl \\| jq -cS .` on the same answer | {ms(l_ours)} | {ms(p)} (jq) | {l_ours/p:.2f}x of jq | |")
print(f"| peak memory, `leads list --json` | {client_kb/1024:.1f} MB | {curl_kb/1024:.1f} MB | {client_kb*1024/body:.2f}x body | <= 2.3x body |")
print(f"| peak memory, `version` | {version_kb/1024:.1f} MB | | | |")
print(f"\nbody {body} bytes; the client's answer line {answer} bytes; "
      f"throughput {body/mb/l_ours:.0f} MB/s (client) against {body/mb/l_curl:.0f} MB/s (curl)")
PY
