#!/usr/bin/env bash
# The game as a Linux screen reader sees it, through AT-SPI: an X server, a
# session bus and an accessibility bus of its own, the game at EXE started
# with Qt's accessibility on, and atspi_check.py listening to what it says
# while it plays a whole game by keys. Says it skipped (exit 77), and why,
# where AT-SPI cannot run here.
# Usage: atspi_check.sh EXE
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

for tool in Xvfb xdotool dbus-daemon dbus-send; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
# Debian's own Python: the bindings are a Debian package, not a pip one.
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null ||
  skip "python3-pyatspi is not installed (scripts/setup.sh installs it)"

scratch=$(mktemp -d)
pids=()
cleanup() {
  # The game first; the session bus takes the accessibility bus, its
  # registry and its launcher with it when it goes.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -m 0700 "$scratch/run"
mkdir "$scratch/game" "$scratch/home"
cp "$exe" "$scratch/game/zumu"
# A folder where the record should be: the best score reads as none, and the
# save at the dialog's close fails with the warning a screen reader must hear.
mkdir "$scratch/game/ZumuGameSeiseki.txt"
export XDG_RUNTIME_DIR=$scratch/run HOME=$scratch/home
unset WAYLAND_DISPLAY AT_SPI_BUS_ADDRESS

. "$here/xsession.sh"
xsession_start "$scratch/xvfb.log" 1600x1000 || { pids+=("$xsession_pid"); fail "the X server did not start"; }
pids+=("$xsession_pid")

export DBUS_SESSION_BUS_ADDRESS=unix:path=$scratch/run/bus
dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >"$scratch/dbus.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do [ -S "$scratch/run/bus" ] && break; sleep 0.1; done
[ -S "$scratch/run/bus" ] || { cat "$scratch/dbus.log"; skip "no session bus could start here"; }
# Asking the session bus for the accessibility bus starts at-spi2-core's launcher.
if ! address=$(dbus-send --session --print-reply=literal --reply-timeout=10000 --dest=org.a11y.Bus \
  /org/a11y/bus org.a11y.Bus.GetAddress 2>&1); then
  skip "the AT-SPI bus did not start (at-spi2-core, which scripts/setup.sh installs): $address"
fi
echo "accessibility bus: ${address//[[:space:]]/}"

# The libraries' own leaks that LeakSanitizer would report are listed, with
# their reasons, in lsan.supp.
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
"$python" "$here/atspi_check.py" "$scratch/game/zumu" "$scratch/game.log" || status=$?
if [ "$status" -ne 0 ] && [ -s "$scratch/game.log" ]; then
  echo "--- the game's output"
  cat "$scratch/game.log"
fi
exit "$status"
