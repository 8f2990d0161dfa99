#!/usr/bin/env bash
# The game as a blind player hears it: Debian's screen reader, Orca, runs
# headless with a speech server that only writes what it would say to a log
# (orca/logspeech.py), over an X server, a session bus and an accessibility
# bus of this check's own, with a window manager (without one, new windows
# and the dialog never get the focus Orca follows). orca_check.py plays the
# game at EXE by keys and checks what was said. Says it skipped (exit 77),
# and why, where Orca cannot run here.
# Usage: orca_check.sh EXE
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

for tool in orca Xvfb xdotool dbus-daemon dbus-send mutter; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
python=/usr/bin/python3
"$python" -c 'import pyatspi, orca.speechserver' 2>/dev/null ||
  skip "Orca's or pyatspi's Python modules are missing (scripts/setup.sh installs orca and python3-pyatspi)"
# Orca refuses to start beside another Orca of the same user, and looks for
# one among all processes: as root it gets a process namespace of its own.
isolate=()
if [ "$(id -u)" -eq 0 ] && unshare --pid --fork --kill-child --mount-proc true 2>/dev/null; then
  isolate=(unshare --pid --fork --kill-child --mount-proc)
elif pgrep -u "$(id -u)" -x orca >/dev/null; then
  skip "another Orca of this user is running, and Orca starts only once per user"
fi

scratch=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -m 0700 "$scratch/run"
mkdir "$scratch/game" "$scratch/home" "$scratch/orca"
cp "$exe" "$scratch/game/zumu"
export XDG_RUNTIME_DIR=$scratch/run HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
export LANG=C.UTF-8
unset WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS

Xvfb -displayfd 3 -screen 0 1280x900x24 -ac -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log"; fail "the X server did not start"; }
export DISPLAY=:$(cat "$scratch/display")

export DBUS_SESSION_BUS_ADDRESS=unix:path=$scratch/run/bus
dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >"$scratch/dbus.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do [ -S "$scratch/run/bus" ] && break; sleep 0.1; done
[ -S "$scratch/run/bus" ] || { cat "$scratch/dbus.log"; skip "no session bus could start here"; }
if ! address=$(dbus-send --session --print-reply=literal --reply-timeout=10000 --dest=org.a11y.Bus \
  /org/a11y/bus org.a11y.Bus.GetAddress 2>&1); then
  skip "the AT-SPI bus did not start (at-spi2-core, which scripts/setup.sh installs): $address"
fi

mutter --x11 --replace --sm-disable >"$scratch/mutter.log" 2>&1 &
pids+=("$!")

# Orca's settings: speech on, through the log-only server, the desktop
# keyboard layout (Where Am I on KP_Enter); nothing else changed.
cat >"$scratch/orca/user-settings.conf" <<JSON
{"general": {"enableSpeech": true, "speechServerFactory": "logspeech", "speechServerInfo": null,
  "keyboardLayout": 1, "startingProfile": ["Default", "default"], "activeProfile": ["Default", "default"]},
 "keybindings": {}, "pronunciations": {},
 "profiles": {"default": {"profile": ["Default", "default"], "enableSpeech": true,
  "speechServerFactory": "logspeech"}}}
JSON
export ZUMU_SPEECH_LOG=$scratch/speech.log
: >"$ZUMU_SPEECH_LOG"
PYTHONPATH=$here/orca "${isolate[@]}" orca -u "$scratch/orca" --debug-file "$scratch/orca-debug.log" \
  >"$scratch/orca.log" 2>&1 &
pids+=("$!")

export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
"$python" "$here/orca_check.py" "$scratch/game/zumu" "$ZUMU_SPEECH_LOG" "$scratch/game.log" || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
  for log in game.log orca.log; do
    [ -s "$scratch/$log" ] && { echo "--- $log"; tail -n 40 "$scratch/$log"; }
  done
  echo "--- what Orca said"
  cat "$ZUMU_SPEECH_LOG"
fi
[ -n "${ZUMU_KEEP_SPEECH:-}" ] && cp "$ZUMU_SPEECH_LOG" "$scratch/orca-debug.log" "$ZUMU_KEEP_SPEECH/" 2>/dev/null
exit "$status"
