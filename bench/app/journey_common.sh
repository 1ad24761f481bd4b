# What the journey benchmark scripts share (sourced): the program and game server of the build, the
# environment of a headless run, a scratch folder, and a local game server per run.
#   Needs: root (the repository). Sets: build, program, server, settings, work.
build="${ZELMAR_BUILD_DIR:-$root/build}"
program="$build/source/dashmoor-companion"
server="$build/tools/dashmoor-gameserver"
settings="$root/settings/development.json"
for file in "$program" "$server"; do
  [ -x "$file" ] || {
    echo "$(basename "$0"): $file is missing; build first (cmake --build build)" >&2
    exit 1
  }
done

work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -z "$server_pid" ] || { kill "$server_pid" 2> /dev/null; wait "$server_pid" 2> /dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
export ALSOFT_DRIVERS=null MESA_GLES_VERSION_OVERRIDE=2.0 ZELMAR_CONFIGURE_DELAY_MS=0 \
  ZELMAR_SETTINGS="$settings"

# Starts the executable game server on a free port playing the scenario $1, on its real clock, and points
# the program at it.
start_server() {
  "$server" --settings "$settings" "$1" > "$work/server" 2>&1 &
  server_pid=$!
  local address=""
  for _ in $(seq 100); do
    address="$(sed -n 's/^Game server on //p' "$work/server")"
    [ -n "$address" ] && break
    sleep 0.05
  done
  [ -n "$address" ] || {
    echo "$(basename "$0"): the game server did not start" >&2
    cat "$work/server" >&2
    exit 1
  }
  export ZELMAR_GAME_SERVER_ADDRESS="$address"
}

stop_server() {
  kill "$server_pid" 2> /dev/null; wait "$server_pid" 2> /dev/null || true
  server_pid=""
}

# The scenarios the benchmarks play: each journey scenario and the demo.
scenarios() {
  echo "$root"/tools/gameserver/scenarios/journey/*.json "$root/tools/gameserver/scenarios/demo.json"
}
