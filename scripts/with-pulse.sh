#!/usr/bin/env bash
# with-pulse.sh [--new] command...
# Runs a command against a private PulseAudio daemon: the measurement chain of
# scripts/pulse-test.pa, all of its directories inside one temporary directory.
# The daemon is stopped afterwards whatever happens, and the command's exit
# status is returned. Inside another with-pulse.sh whose daemon still answers, the
# command simply runs against that daemon (PHONO_SOUND_SERVER=pulseaudio); --new starts a daemon of its own anyway
# (for tests that kill theirs). When no daemon can be started the command runs all
# the same, pointed at the dead socket, so that tests needing a server fail at once
# instead of finding some other server.
set -uo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
NEW=0
if [ "${1:-}" = "--new" ]; then NEW=1; shift; fi
[ $# -gt 0 ] || { echo "usage: with-pulse.sh [--new] command..." >&2; exit 2; }

server_answers() {
  command -v pactl > /dev/null && timeout 5 pactl info > /dev/null 2>&1
}

if [ $NEW = 0 ] && [ "${PHONO_SOUND_SERVER:-}" = pulseaudio ] && [ -n "${PHONO_PULSE_DIR:-}" ] && [ -n "${PULSE_SERVER:-}" ] && server_answers; then
  exec "$@"
fi

DIR=$(mktemp -d "${TMPDIR:-/tmp}/phono-pulse.XXXXXX") || exit 1
mkdir -p "$DIR/runtime" "$DIR/state" "$DIR/config" "$DIR/xdg"
chmod 700 "$DIR" "$DIR/runtime" "$DIR/xdg"
# Clients never spawn a daemon of their own, nor look for a user's one.
echo "autospawn = no" > "$DIR/config/client.conf"

export PHONO_SOUND_SERVER=pulseaudio
export PHONO_PULSE_DIR=$DIR
export PULSE_RUNTIME_PATH=$DIR/runtime
export PULSE_STATE_PATH=$DIR/state
export PULSE_CONFIG_PATH=$DIR/config
export PULSE_CLIENTCONFIG=$DIR/config/client.conf
export PULSE_COOKIE=$DIR/config/cookie
export XDG_RUNTIME_DIR=$DIR/xdg
export PULSE_SERVER=unix:$DIR/runtime/native
unset DISPLAY DBUS_SESSION_BUS_ADDRESS

stop_daemon() {
  local pid
  pid=$(cat "$DIR/runtime/pid" 2> /dev/null) || pid=""
  if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
    kill "$pid" 2> /dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null
  fi
  rm -rf "$DIR"
}
trap stop_daemon EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if command -v pulseaudio > /dev/null \
    && pulseaudio -n -F "$HERE/pulse-test.pa" --daemonize=yes --exit-idle-time=-1 \
         --log-target=file:"$DIR/daemon.log" 2> /dev/null \
    && server_answers; then
  :
else
  echo "with-pulse.sh: no PulseAudio daemon could be started; running without one." >&2
  [ -f "$DIR/daemon.log" ] && grep -E "^E:" "$DIR/daemon.log" >&2
fi

"$@"
