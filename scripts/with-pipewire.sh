#!/usr/bin/env bash
# with-pipewire.sh [--new] command...
# Runs a command against a private headless PipeWire (with WirePlumber and its
# PulseAudio protocol server) carrying the measurement chain of
# scripts/pulse-test.pa, loaded through pactl. Everything it uses lives in one
# temporary directory: a D-Bus session bus of its own (WirePlumber exits
# without one), the XDG runtime, config and state directories (state starts
# empty, so no default device or volume is remembered), with the settings of
# scripts/pipewire-test/ (no hardware monitors; the server's own graph cycles
# are left at their defaults). Only the processes it
# started are stopped afterwards, whatever happens; the command's exit status is
# returned. The variables the tests read are those of with-pulse.sh, plus
# PHONO_SOUND_SERVER=pipewire. Inside another with-pipewire.sh whose server
# still answers, the command runs against that server; --new starts one of its
# own anyway (for tests that kill theirs). When no server can be started the
# command runs all the same, pointed at the dead socket.
set -uo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
NEW=0
if [ "${1:-}" = "--new" ]; then NEW=1; shift; fi
[ $# -gt 0 ] || { echo "usage: with-pipewire.sh [--new] command..." >&2; exit 2; }

server_answers() {
  command -v pactl > /dev/null && timeout 5 pactl info > /dev/null 2>&1
}

if [ $NEW = 0 ] && [ "${PHONO_SOUND_SERVER:-}" = pipewire ] && [ -n "${PHONO_PULSE_DIR:-}" ] \
    && [ -n "${PULSE_SERVER:-}" ] && server_answers; then
  exec "$@"
fi

DIR=$(mktemp -d "${TMPDIR:-/tmp}/phono-pipewire.XXXXXX") || exit 1
mkdir -p "$DIR/xdg/pulse" "$DIR/config/pulse" "$DIR/state" "$DIR/data"
chmod 700 "$DIR" "$DIR/xdg" "$DIR/xdg/pulse"
cp -r "$HERE/pipewire-test/wireplumber" "$DIR/config/"
echo "autospawn = no" > "$DIR/config/pulse/client.conf"

export PHONO_SOUND_SERVER=pipewire
export PHONO_PULSE_DIR=$DIR
export XDG_RUNTIME_DIR=$DIR/xdg
export XDG_CONFIG_HOME=$DIR/config
export XDG_STATE_HOME=$DIR/state
export XDG_DATA_HOME=$DIR/data
export PULSE_RUNTIME_PATH=$DIR/xdg/pulse
export PULSE_STATE_PATH=$DIR/state
export PULSE_CONFIG_PATH=$DIR/config/pulse
export PULSE_CLIENTCONFIG=$DIR/config/pulse/client.conf
export PULSE_COOKIE=$DIR/config/pulse/cookie
export PULSE_SERVER=unix:$DIR/xdg/pulse/native
export DBUS_SESSION_BUS_ADDRESS=unix:path=$DIR/xdg/bus
unset DISPLAY PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR

PIDS=()
stop_servers() {
  local i pid
  # The last started first: the protocol server, WirePlumber, PipeWire, the bus.
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    pid=${PIDS[$i]}
    kill "$pid" 2> /dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null
  done
  wait 2> /dev/null
  rm -rf "$DIR"
}
trap stop_servers EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to 10 s for a file (a socket) to appear while process $2 lives.
await() {
  for _ in $(seq 100); do
    [ -e "$1" ] && return 0
    kill -0 "$2" 2> /dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Loads the sinks of pulse-test.pa and makes its defaults the server's.
load_chain() {
  local verb module args
  while read -r verb module args; do
    case "$verb" in
      load-module)
        # The protocol module is the server's own here.
        [ "$module" = module-native-protocol-unix ] && continue
        pactl load-module "$module" "$args" > /dev/null || return 1 ;;
      set-default-sink | set-default-source)
        pactl "$verb" "$module" || return 1 ;;
    esac
  done < "$HERE/pulse-test.pa"
}

start() {  # name, log file, command...
  local name=$1 log=$2; shift 2
  command -v "$1" > /dev/null || { echo "with-pipewire.sh: $name is not installed" >&2; return 1; }
  "$@" > "$log" 2>&1 &
  PIDS+=($!)
}

started() {
  start dbus-daemon "$DIR/dbus.log" dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" \
    && await "$DIR/xdg/bus" "${PIDS[-1]}" \
    && start pipewire "$DIR/pipewire.log" pipewire \
    && await "$DIR/xdg/pipewire-0" "${PIDS[-1]}" \
    && start wireplumber "$DIR/wireplumber.log" wireplumber \
    && start pipewire-pulse "$DIR/pipewire-pulse.log" pipewire-pulse \
    && await "$DIR/xdg/pulse/native" "${PIDS[-1]}" \
    && echo "${PIDS[-1]}" > "$PULSE_RUNTIME_PATH/pid" \
    && server_answers && load_chain
}

if ! started; then
  echo "with-pipewire.sh: no PipeWire server could be started; running without one." >&2
  for log in "$DIR"/*.log; do [ -s "$log" ] && tail -n 5 "$log" >&2; done
fi

"$@"
