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

# shellcheck source=stand_in_session.sh
source "$root/scripts/stand_in_session.sh"
start_stand_in_session "$fake_api" "qm_demo_token_0001"

run() {
  echo "\$ quellmarch $*"
  "$client" "$@" || true
  echo
}

# Long texts are shown by their first lines.
run_head() {
  local lines="$1"
  shift
  echo "\$ quellmarch $*   (first $lines lines)"
  "$client" "$@" | head -n "$lines" || true
  echo "  ..."
  echo
}

echo "== General"
run_head 8 help
run version
run version --json
run config show --json
run auth status --json
run doctor
run_head 6 update
run agent guide --json

echo "== Business data"
run me --json
run org current --json
run members search Kim --limit 2 --json
run leads list --json --limit 3
run opportunities list --owner Kim --json
run opportunities summary --org sales --month 2026-11 --stage closed_won --json
run contracts renewals --days 30 --json
run todos list --scope team --json
run notifications unread --json
run performance mine --period 2026-11 --json
run ask "How many leads came in this week?" --json

echo "== Agent Query (strict mode prints plain lines; the raw answer goes to a file)"
run schema catalog --json --no-sensitive-output --agent-output-file "$work/catalog.json"
# The stand-in answers every accepted query with its three opportunity rows
# (and two columns the client keeps to itself): this is the query they answer.
sql="SELECT id, name, stage, amount, closing_date FROM opportunities LIMIT 3"
echo "\$ echo '$sql' | quellmarch query sql --sql-text-stdin --json --no-sensitive-output"
echo "$sql" \
  | "$client" query sql --sql-text-stdin --json --no-sensitive-output || true
echo
run schema catalog --json

echo "== Sign-out and sign-in (the stand-in approves at once; no browser is opened)"
run logout
QUELLMARCH_OPEN_BROWSER=0 QUELLMARCH_POLL_INTERVAL_SECONDS=1 run login --json
run auth status --json
