#!/usr/bin/env bash
# The game under a real Wayland compositor (sway, headless), at output scale
# 1 and 2: its window shows with its caption at its design size, a click on
# Start deals a board whose tiles come out crisp (every tile cell holds
# exactly two colours), and a click on Quit ends it cleanly.
# Usage: wayland_check.sh GAME VERSION. Exits 77 (skipped, with the reason)
# where the compositor cannot run; screenshots are left in the current folder.
set -euo pipefail
game=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

for tool in sway swaymsg grim jq python3 setpriv; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  fail "no Qt Wayland platform plugin (qt6-wayland, which scripts/setup.sh installs)"

. "$here/player.sh"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$player_dir"
}
trap cleanup EXIT

# The player runs copies, which they can reach wherever the tree is.
install -m 0755 "$game" "$player_dir/zumu"
install -m 0644 "$here/virtual_pointer.py" "$player_dir/virtual_pointer.py"
install -m 0644 "$here/wayland_lsan.supp" "$player_dir/lsan.supp"
cat >"$player_dir/sway.conf" <<'EOF'
xwayland disable
output HEADLESS-1 resolution 2048x1280 position 0 0 scale 1
default_border none
default_floating_border none
# Floating, a window keeps the size it asks for instead of filling the screen.
for_window [app_id=".*"] floating enable
EOF
chmod 0644 "$player_dir/sway.conf"

"${as_player[@]}" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman sway -c "$player_dir/sway.conf" >"$player_dir/sway.log" 2>&1 &
sway_pid=$!
pids+=("$sway_pid")
sock="" display=""
for _ in $(seq 100); do
  sock=$(find "$player_dir/run" -type s -name 'sway-ipc.*.sock' | head -n 1)
  display=$(find "$player_dir/run" -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
  [ -n "$sock" ] && [ -n "$display" ] && break
  kill -0 "$sway_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$sock" ] || [ -z "$display" ]; then
  tail -n 15 "$player_dir/sway.log"
  skip "sway did not start on this machine (its log above)"
fi
wl=("${as_player[@]}" WAYLAND_DISPLAY="$display" SWAYSOCK="$sock")
msg() { "${wl[@]}" swaymsg "$@" >/dev/null; }

# A seat has a pointer only while some pointing device is plugged in.
"${wl[@]}" python3 "$player_dir/virtual_pointer.py" >"$player_dir/pointer.log" 2>&1 &
pids+=("$!")
for _ in $(seq 50); do
  grep -q ready "$player_dir/pointer.log" && break
  sleep 0.1
done
grep -q ready "$player_dir/pointer.log" || { cat "$player_dir/pointer.log"; fail "no virtual pointer"; }

window_of() {  # window_of PID: the game's mapped window in sway's tree, as JSON
  "${wl[@]}" swaymsg -t get_tree |
    jq -c --argjson pid "$1" 'first(.. | objects | select(.pid? == $pid and .visible?))' || true
}

click() {  # click X Y, in the compositor's layout coordinates
  msg seat - cursor set "$1" "$2"
  msg seat - cursor press button1
  msg seat - cursor release button1
}

# Whether the board picture holds a dealt board: each of its 25 x 14 cells of
# 33 x 33 pixels (times the scale) exactly two colours, and cells of at least
# four looks (the four kinds). Prints what it found.
board_dealt() {  # board_dealt PPM SCALE
  python3 - "$1" "$2" <<'EOF'
import re, sys
data = open(sys.argv[1], "rb").read()
scale = int(sys.argv[2])
header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
width, height, cell = int(header[1]), int(header[2]), 33 * scale
if (width, height) != (25 * cell, 14 * cell):
    sys.exit("the board picture is %dx%d" % (width, height))
pixels = data[header.end():]
counts, looks = {}, set()
for r in range(14):
    for c in range(25):
        colours = set()
        for y in range(r * cell, (r + 1) * cell):
            row = pixels[(y * width + c * cell) * 3:(y * width + (c + 1) * cell) * 3]
            colours.update(row[i:i + 3] for i in range(0, len(row), 3))
        counts[len(colours)] = counts.get(len(colours), 0) + 1
        looks.add(frozenset(colours))
print("cells by number of colours: %s; %d looks" % (dict(sorted(counts.items())), len(looks)))
sys.exit(0 if list(counts) == [2] and len(looks) >= 4 else 1)
EOF
}

caption="　ＺＵＭＵ を探せ！　　（ver.$version"
for scale in 1 2; do
  echo "--- output scale $scale"
  msg output HEADLESS-1 scale "$scale"
  "${wl[@]}" QT_QPA_PLATFORM=wayland \
    LSAN_OPTIONS="suppressions=$player_dir/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    "$player_dir/zumu" >"$player_dir/game.log" 2>&1 &
  game_pid=$!
  pids+=("$game_pid")

  view=""
  for _ in $(seq 100); do
    view=$(window_of "$game_pid")
    [ -n "$view" ] && break
    kill -0 "$game_pid" 2>/dev/null || { cat "$player_dir/game.log"; fail "the game exited"; }
    sleep 0.1
  done
  [ -n "$view" ] || fail "no window of the game after 10 s"
  title=$(jq -r .name <<<"$view")
  [[ "$title" == "$caption"* ]] || fail "caption is '$title'"
  read -r x y w h < <(jq -r '.rect | "\(.x) \(.y) \(.width) \(.height)"' <<<"$view")
  [ "$w x $h" = "842 x 520" ] || fail "window is $w x $h at scale $scale"
  echo "window '$title' at $x,$y, $w x $h"

  board="$((x + 8)),$((y + 48)) 825x462"
  "${wl[@]}" grim -t ppm -g "$board" "$player_dir/run/board.ppm"
  ! board_dealt "$player_dir/run/board.ppm" "$scale" >/dev/null ||
    fail "a board is dealt before Start"
  click $((x + 8 + 52)) $((y + 8 + 16))
  msg seat - cursor set 0 0  # off the window, out of the picture
  dealt=no
  for _ in $(seq 25); do
    sleep 0.2
    "${wl[@]}" grim -t ppm -g "$board" "$player_dir/run/board.ppm"
    found=$(board_dealt "$player_dir/run/board.ppm" "$scale") && { dealt=yes; break; }
  done
  echo "$found"
  [ "$dealt" = yes ] || fail "Start dealt no crisp board at scale $scale"
  "${wl[@]}" grim -g "$x,$y ${w}x$h" "$player_dir/run/window.png"
  cp "$player_dir/run/window.png" "wayland-scale$scale.png"

  click $((x + 728 + 52)) $((y + 8 + 16))  # 終了 (Quit)
  for _ in $(seq 50); do
    [ -n "$(window_of "$game_pid")" ] || break
    sleep 0.1
  done
  if [ -n "$(window_of "$game_pid")" ]; then
    "${wl[@]}" grim "$player_dir/run/screen.png"
    cp "$player_dir/run/screen.png" "wayland-scale$scale-quit.png"
    fail "Quit did not close the window (screen: wayland-scale$scale-quit.png)"
  fi
  # The window has gone; the process ends right after, or it hangs in its
  # teardown: then its threads' states (and stacks, with gdb) tell where.
  for _ in $(seq 300); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    grep -H State /proc/"$game_pid"/task/*/status || true
    ! command -v gdb >/dev/null || gdb -batch -p "$game_pid" -ex "thread apply all bt" 2>&1 | grep '^#' || true
    fail "the window closed, but the game had not ended 30 s later"
  fi
  rc=0
  wait "$game_pid" || rc=$?
  [ "$rc" = 0 ] || { cat "$player_dir/game.log"; fail "the game exited with $rc"; }
done
echo "wayland check passed"
