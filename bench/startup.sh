#!/usr/bin/env bash
# What start-up costs and what memory the game keeps, on a real X display
# (Xvfb of its own):
#   bash bench/startup.sh [path/to/zumu]
# - instructions from exec until the window is up and idle (callgrind,
#   all threads; repeatable, unlike a time);
# - the game's private dirty memory once Start has dealt a board (what the
#   process adds to the machine beyond shared libraries and fonts).
set -euo pipefail
game=$(readlink -f "${1:-build/zumu}")
scratch=$(mktemp -d)
. "$(dirname "$0")/../tests/xsession.sh"
trap 'kill "${xsession_pid:-}" 2>/dev/null; rm -rf "$scratch"' EXIT
xsession_start "$scratch/xvfb.log"
# The record file lands beside the executable: run a copy in the scratch folder.
cp "$game" "$scratch/zumu"

# Start-up: the window mapped and the CPU quiet for a second, then the count.
valgrind --tool=callgrind --callgrind-out-file="$scratch/cg.out" "$scratch/zumu" >/dev/null 2>"$scratch/cg.log" &
pid=$!
xdotool search --sync --onlyvisible --name 'ＺＵＭＵ' >/dev/null
last=-1
while :; do
  now=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  [ "$now" = "$last" ] && break
  last=$now
  sleep 1
done
callgrind_control --dump "$pid" >/dev/null 2>&1
kill "$pid"
wait "$pid" 2>/dev/null || true
startup=$(grep -h '^summary:' "$scratch"/cg.out.* | awk '{print $2}' | sort -n | tail -1)
echo "start-up: $((startup / 1000000)) M instructions to the first idle loop"

# Memory after Start.
"$scratch/zumu" >/dev/null 2>&1 &
pid=$!
wid=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 50)) $((Y + 24)) click 1
sleep 1
private=$(awk '/^Private_Dirty/ {print $2}' "/proc/$pid/smaps_rollup")
rss=$(awk '/^Rss/ {print $2}' "/proc/$pid/smaps_rollup")
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "after Start: private dirty $((private / 1024)).$(((private % 1024) * 10 / 1024)) MB, RSS $((rss / 1024)).$(((rss % 1024) * 10 / 1024)) MB"
