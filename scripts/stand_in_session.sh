# Sourced by the demo and the benchmarks: runs the client against the loopback
# stand-in of the CLI API with a stand-in keychain, as a user would reach a
# server — the local environment, a profile file holding the stand-in's URL,
# and the token in the keychain. Everything lives in a temporary directory
# ($work), and the stand-in is stopped when the sourcing script ends.
#
#   start_stand_in_session FAKE_API_PROGRAM TOKEN [stand-in options...]
# sets $work and $api_url and exports what the client reads.

# Prints the URL a loopback server names on a line "... listening on URL" of
# its output FILE, waiting up to five seconds while the server (PID) runs;
# prints nothing when none comes.
listening_url() {
  local pid="$1" file="$2" url=""
  for _ in $(seq 1 100); do
    url="$(sed -n 's/^.* listening on \(http:[^ ]*\)$/\1/p' "$file")"
    [ -n "$url" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  printf '%s' "$url"
}

# Writes the client's profile file with the local environment active at URL.
write_local_profile() {
  printf '{\n  "active_environment": "local",\n  "profiles": {\n    "local": {\n      "url": "%s"\n    }\n  }\n}' \
    "$1" >"$QUELLMARCH_CONFIG_FILE"
}

start_stand_in_session() {
  local fake_api="$1" token="$2"
  shift 2
  work="$(mktemp -d)"
  api_pid=""
  trap stop_stand_in_session EXIT

  # The stand-in picks a free loopback port and names its URL on its first
  # line; it accepts only the given token and runs ten minutes at most.
  timeout 600 "$fake_api" --port 0 --token "$token" "$@" >"$work/api.out" 2>&1 &
  api_pid=$!
  api_url="$(listening_url "$api_pid" "$work/api.out")"
  if [ -z "$api_url" ]; then
    echo "the API stand-in did not start:" >&2
    cat "$work/api.out" >&2
    exit 1
  fi

  # The stand-in keychain tool comes first on PATH; the rest of PATH is the
  # system's, so the stand-in's python3 is not some wrapper. The token is
  # stored the way the client stores it: through `security -i`, hex-encoded
  # on standard input, so it never stands in an argument list.
  export PATH="$root/tests/stand-ins:/usr/bin:/bin"
  export QUELLMARCH_TEST_KEYCHAIN="$work/keychain.json"
  unset QUELLMARCH_API_URL QUELLMARCH_ENV QUELLMARCH_ACCESS_TOKEN QUELLMARCH_TEST_KEYCHAIN_LOG \
    QUELLMARCH_TEST_KEYCHAIN_DENY
  local token_hex
  token_hex="$(printf '%s' "$token" | od -An -tx1 -v | tr -d ' \n')"
  printf 'add-generic-password -U -s "Quellmarch CLI (local)" -a "access-token" -X %s\n' "$token_hex" \
    | security -i >/dev/null

  # A profile file of its own, with the local environment active.
  export QUELLMARCH_CONFIG_FILE="$work/config.json"
  write_local_profile "$api_url"
}

stop_stand_in_session() {
  if [ -n "${api_pid:-}" ]; then
    kill "$api_pid" 2>/dev/null || true
    wait "$api_pid" 2>/dev/null || true
  fi
  [ -n "${work:-}" ] && rm -rf "$work"
}
