#!/usr/bin/env bash
# The game under a real Wayland compositor, as a player would run it.
#
# sway (headless), at output scale 1 and 2: the window shows with its caption
# at its design size, a click on Start deals a board whose tiles come out
# crisp (every tile cell holds exactly two colours), and a click on Quit ends
# it cleanly. sway draws no title bar here.
#
# mutter (GNOME's compositor, nested in an X server of its own) leaves the
# title bar to the client, so Qt draws it: there the caption shows in it,
# Start deals, its maximize button changes nothing (the window keeps its place
# and size), and its close button ends the game. mutter's window is driven
# with xdotool through that X server and looked at with ImageMagick's import.
#
# Then, under either, the compositor itself closes the game's window CLOSES
# times (sway's kill, mutter's Alt+F4), as a window list, a close key or the
# end of a session would: the game must end every time, and the check prints
# how long it took.
#
# Usage: wayland_check.sh sway|mutter GAME VERSION [CLOSES]. Exits 77
# (skipped, with the reason) where the compositor cannot run; screenshots are
# left in the current folder.
set -euo pipefail
compositor=$1
game=$2
version=$3
closes=${4:-50}
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

case $compositor in
  sway) tools=(sway swaymsg grim jq python3 setpriv) ;;
  mutter) tools=(mutter dbus-daemon Xvfb xdotool import python3 setpriv) ;;
  *) fail "no check for compositor '$compositor'" ;;
esac
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  fail "no Qt Wayland platform plugin (qt6-wayland, which scripts/setup.sh installs)"

. "$here/player.sh"
. "$here/xsession.sh"
# Where the design puts the buttons clicked here (web/design.py).
read -r start_x start_y < <(/usr/bin/python3 "$here/../web/design.py" centre zumumain Button1)
read -r quit_x quit_y < <(/usr/bin/python3 "$here/../web/design.py" centre zumumain Button2)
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
install -m 0644 "$here/lsan.supp" "$player_dir/lsan.supp"
lsan="suppressions=$player_dir/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
caption="　ＺＵＭＵ を探せ！　　（ver.$version"

# Whether the board picture holds a dealt board: each of its 25 x 14 cells of
# 33 x 33 pixels (times the scale) exactly two colours, and cells of at least
# four looks (the four kinds). Prints what it found.
board_dealt() {  # board_dealt PPM SCALE
  python3 - "$1" "$2" <<'PY'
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
PY
}

# Prints how long the games took to end once their windows were closed.
ended_after() {  # ended_after MS...
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
    printf "%d closes: the game ended after %d ms at most, %d ms median\n", NR, v[NR], v[int((NR + 1) / 2)] }'
}

# Waits up to 30 s for the game to end after its window went, and for a clean
# exit; a hang in its teardown reports its threads' states (and stacks, with
# gdb), and runs COMMAND first (a screenshot: is the window still there?).
game_ended() {  # game_ended PID [COMMAND...]
  local pid=$1
  shift
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    grep -H State /proc/"$pid"/task/*/status || true
    ! command -v gdb >/dev/null || gdb -batch -p "$pid" -ex "thread apply all bt" 2>&1 | grep '^#' || true
    [ $# -eq 0 ] || "$@" || true
    fail "the window closed, but the game had not ended 30 s later"
  fi
  local rc=0
  wait "$pid" || rc=$?
  [ "$rc" = 0 ] || { cat "$player_dir/game.log"; fail "the game exited with $rc"; }
}

sway_check() {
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

  # Starts the game and waits for its window: sets game_pid, and view to the
  # window as sway's tree shows it.
  start_game() {
    "${wl[@]}" QT_QPA_PLATFORM=wayland LSAN_OPTIONS="$lsan" \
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
  }

  for scale in 1 2; do
    echo "--- output scale $scale"
    msg output HEADLESS-1 scale "$scale"
    start_game
    title=$(jq -r .name <<<"$view")
    [[ "$title" == "$caption"* ]] || fail "caption is '$title'"
    read -r x y w h < <(jq -r '.rect | "\(.x) \(.y) \(.width) \(.height)"' <<<"$view")
    [ "$w x $h" = "842 x 520" ] || fail "window is $w x $h at scale $scale"
    echo "window '$title' at $x,$y, $w x $h"

    board="$((x + 8)),$((y + 48)) 825x462"
    "${wl[@]}" grim -t ppm -g "$board" "$player_dir/run/board.ppm"
    ! board_dealt "$player_dir/run/board.ppm" "$scale" >/dev/null ||
      fail "a board is dealt before Start"
    click $((x + start_x)) $((y + start_y))  # スタート (Start)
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

    click $((x + quit_x)) $((y + quit_y))  # 終了 (Quit)
    for _ in $(seq 50); do
      [ -n "$(window_of "$game_pid")" ] || break
      sleep 0.1
    done
    if [ -n "$(window_of "$game_pid")" ]; then
      "${wl[@]}" grim "$player_dir/run/screen.png"
      cp "$player_dir/run/screen.png" "wayland-scale$scale-quit.png"
      fail "Quit did not close the window (screen: wayland-scale$scale-quit.png)"
    fi
    game_ended "$game_pid"
  done

  # Closed the way the compositor closes a window (its close key, a window
  # list, the end of the session), over and over: the game must end each time.
  echo "--- closed by sway, $closes times"
  msg output HEADLESS-1 scale 1
  waits=()
  for _ in $(seq "$closes"); do
    start_game
    closed=$(date +%s%N)
    msg "[pid=$game_pid]" kill
    game_ended "$game_pid"
    waits+=($((($(date +%s%N) - closed) / 1000000)))
  done
  ended_after "${waits[@]}"
}

mutter_check() {
  # An X server of its own, on the first free display number.
  xsession_start "$player_dir/xvfb.log" || { pids+=("$xsession_pid"); fail "Xvfb did not start"; }
  pids+=("$xsession_pid")

  # mutter wants a session bus; the player gets one of their own.
  bus="unix:path=$player_dir/run/bus"
  "${as_player[@]}" dbus-daemon --session --nofork --nopidfile --address="$bus" \
    >"$player_dir/dbus.log" 2>&1 &
  pids+=("$!")
  for _ in $(seq 50); do
    [ -S "$player_dir/run/bus" ] && break
    sleep 0.1
  done
  [ -S "$player_dir/run/bus" ] || { cat "$player_dir/dbus.log"; fail "no session bus"; }

  # Its output is a 1024 x 700 window on that X server.
  "${as_player[@]}" DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="$bus" \
    MUTTER_DEBUG_DUMMY_MODE_SPECS=1024x700 \
    mutter --nested --wayland --no-x11 --wayland-display=zumu-mutter >"$player_dir/mutter.log" 2>&1 &
  mutter_pid=$!
  pids+=("$mutter_pid")
  output=""
  for _ in $(seq 100); do
    [ -S "$player_dir/run/zumu-mutter" ] &&
      output=$(xdotool search --onlyvisible --pid "$mutter_pid" 2>/dev/null | head -n 1) && [ -n "$output" ] && break
    kill -0 "$mutter_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$output" ]; then
    tail -n 15 "$player_dir/mutter.log"
    skip "mutter did not start on this machine (its log above)"
  fi
  eval "$(xdotool getwindowgeometry --shell "$output")"
  ox=$X oy=$Y
  [ "$WIDTH x $HEIGHT" = "1024 x 700" ] || fail "mutter's output is $WIDTH x $HEIGHT"

  # Positions from here on are in mutter's output. Its pointer shows in the
  # pictures, so it waits in the corner, off the window, between clicks.
  point() { xdotool mousemove $((ox + $1)) $((oy + $2)); }
  park() { point 1016 692; }
  shot() { import -silent -window "$output" -depth 8 "$@"; }
  # Waits until the screen has stopped changing (two pictures alike), in
  # at most 3 s, and leaves the last picture in FILE.
  still() {  # still FILE
    shot "$1"
    for _ in $(seq 15); do
      sleep 0.2
      shot "$player_dir/again.ppm"
      pixels same "$1" "$player_dir/again.ppm" && return
      mv "$player_dir/again.ppm" "$1"
    done
    fail "the screen never stopped changing"
  }

  # The empty screen, once mutter has drawn its first frame (black before).
  park
  for _ in $(seq 25); do
    still "$player_dir/empty.ppm"
    pixels drawn "$player_dir/empty.ppm" && break
  done
  pixels drawn "$player_dir/empty.ppm" || fail "mutter drew nothing on its output"
  "${as_player[@]}" WAYLAND_DISPLAY=zumu-mutter QT_QPA_PLATFORM=wayland LSAN_OPTIONS="$lsan" \
    "$player_dir/zumu" >"$player_dir/game.log" 2>&1 &
  game_pid=$!
  pids+=("$game_pid")

  # The window: what changed on the empty screen. Qt frames it with its own
  # title bar, 30 pixels high, and borders of 3.
  box=""
  for _ in $(seq 50); do
    sleep 0.2
    kill -0 "$game_pid" 2>/dev/null || { cat "$player_dir/game.log"; fail "the game exited"; }
    shot "$player_dir/screen.ppm"
    box=$(pixels box "$player_dir/empty.ppm" "$player_dir/screen.ppm")
    [ "${box#* * }" = "848 553" ] && break
  done
  still "$player_dir/screen.ppm"
  box=$(pixels box "$player_dir/empty.ppm" "$player_dir/screen.ppm")
  read -r x y w h <<<"$box"
  [ "$w x $h" = "848 x 553" ] || fail "the window with its title bar is ${w:-0} x ${h:-0}, not 848 x 553"
  echo "window with its title bar at $x,$y, $w x $h"
  cx=$((x + 3)) cy=$((y + 30))  # the window's inside

  # The title bar: the caption centred in it, beside the icon and left of the
  # buttons (minimize, maximize, close, each 18 pixels wide, 5 apart, 8 from
  # the right).
  pixels caption "$player_dir/screen.ppm" "$x" "$y" ||
    { shot mutter-caption.png; fail "no caption in the title bar (mutter-caption.png)"; }

  board=(-crop "825x462+$((cx + 8))+$((cy + 48))" +repage)
  shot "${board[@]}" "$player_dir/board.ppm"
  ! board_dealt "$player_dir/board.ppm" 1 >/dev/null || fail "a board is dealt before Start"
  point $((cx + 8 + 52)) $((cy + 8 + 16))
  xdotool click 1
  park
  dealt=no
  for _ in $(seq 25); do
    sleep 0.2
    shot "${board[@]}" "$player_dir/board.ppm"
    found=$(board_dealt "$player_dir/board.ppm" 1) && { dealt=yes; break; }
  done
  echo "$found"
  [ "$dealt" = yes ] || fail "Start dealt no crisp board"
  shot -crop "${w}x$h+$x+$y" +repage mutter-window.png

  # Maximize: the window stays where it was, at its size, as it was drawn.
  # Given the time a maximize takes to show, it must then be as before.
  still "$player_dir/before.ppm"
  point $((x + w - 8 - 18 - 5 - 9)) $((y + 15))
  xdotool click 1
  park
  sleep 1
  still "$player_dir/after.ppm"
  now=$(pixels box "$player_dir/empty.ppm" "$player_dir/after.ppm")
  if [ "$now" != "$box" ] || ! pixels same "$player_dir/before.ppm" "$player_dir/after.ppm" $box; then
    shot mutter-maximize.png
    fail "maximize changed the window: it is now at ${now:-nowhere} (x y width height;" \
      "screen: mutter-maximize.png)"
  fi
  echo "maximize: the window stays at $x,$y, $w x $h"

  # Close ends the game.
  point $((x + w - 8 - 9)) $((y + 15))
  xdotool click 1
  park
  game_ended "$game_pid"
  echo "close: the game ended"

  # Closed by mutter itself, with its close key, over and over: the game must
  # end each time.
  echo "--- closed by mutter (Alt+F4), $closes times"
  xdotool windowfocus --sync "$output"
  waits=()
  for _ in $(seq "$closes"); do
    "${as_player[@]}" WAYLAND_DISPLAY=zumu-mutter QT_QPA_PLATFORM=wayland LSAN_OPTIONS="$lsan" \
      "$player_dir/zumu" >"$player_dir/game.log" 2>&1 &
    game_pid=$!
    pids+=("$game_pid")
    # Shown once the screen shows it as it first did (found the slow way).
    shown=no
    for _ in $(seq 50); do
      sleep 0.1
      kill -0 "$game_pid" 2>/dev/null || { cat "$player_dir/game.log"; fail "the game exited"; }
      shot "$player_dir/screen.ppm"
      if [ -s "$player_dir/shown.ppm" ]; then
        pixels same "$player_dir/shown.ppm" "$player_dir/screen.ppm" $box && { shown=yes; break; }
      elif [ "$(pixels box "$player_dir/empty.ppm" "$player_dir/screen.ppm")" = "$box" ]; then
        still "$player_dir/shown.ppm"
        shown=yes
        break
      fi
    done
    [ "$shown" = yes ] || fail "the game's window did not show"
    # mutter's close key goes to the focused window, and a window that has
    # just shown may not have the focus yet (the key then closes nothing): a
    # click inside it first, where nothing answers before Start, as a player
    # is in the window they close.
    point $((cx + 421)) $((cy + 300))
    xdotool click 1
    park
    closed=$(date +%s%N)
    xdotool key alt+F4
    game_ended "$game_pid" shot mutter-close.png
    waits+=($((($(date +%s%N) - closed) / 1000000)))
  done
  ended_after "${waits[@]}"
}

# What pictures of mutter's output show. All pictures are binary PPM. Its
# background is dithered afresh in every frame (each channel off by one here
# and there), so pixels count as alike when no channel is more than 8 apart.
#   box EMPTY SHOT: the rectangle where SHOT differs from EMPTY, "x y w h";
#     only rows and columns where more than 40 pixels differ count, so that
#     the pointer, drawn where it was when each was taken, is left out
#   same A B [X Y W H]: whether the two pictures are alike (in that rectangle)
#   drawn SHOT: whether anything but black shows
#   caption SHOT X Y: whether the title bar of the window at X,Y (848 wide)
#     holds a caption: dark ink over 300 pixels wide or more, centred
pixels() {
  python3 - "$@" <<'PY'
import re, sys

def read(path):
    data = open(path, "rb").read()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    return int(header[1]), int(header[2]), data[header.end():]

def differences(a, b, x0=0, y0=0, w=None, h=None):
    """The pixels where the pictures differ, as (y, [x...]) row by row."""
    width, height, pa = read(a)
    _, _, pb = read(b)
    w, h = w or width, h or height
    for y in range(y0, y0 + h):
        start, end = (y * width + x0) * 3, (y * width + x0 + w) * 3
        ra, rb = pa[start:end], pb[start:end]
        if ra != rb:
            xs = sorted({x0 + i // 3 for i, (p, q) in enumerate(zip(ra, rb)) if abs(p - q) > 8})
            if xs:
                yield y, xs

what = sys.argv[1]
if what == "box":
    rows, columns = {}, {}
    for y, xs in differences(sys.argv[2], sys.argv[3]):
        rows[y] = len(xs)
        for x in xs:
            columns[x] = columns.get(x, 0) + 1
    ys = sorted(y for y, n in rows.items() if n > 40)
    xs = sorted(x for x, n in columns.items() if n > 40)
    if ys and xs:
        print(xs[0], ys[0], xs[-1] - xs[0] + 1, ys[-1] - ys[0] + 1)
elif what == "drawn":
    sys.exit(0 if read(sys.argv[2])[2].strip(b"\0") else 1)
elif what == "same":
    rect = [int(v) for v in sys.argv[4:8]]
    sys.exit(0 if next(differences(sys.argv[2], sys.argv[3], *rect), None) is None else 1)
elif what == "caption":
    width, height, p = read(sys.argv[2])
    x0, y0 = int(sys.argv[3]), int(sys.argv[4])
    def pixel(x, y):
        return p[(y * width + x) * 3:(y * width + x) * 3 + 3]
    ground = pixel(x0 + 40, y0 + 3)
    # Between the icon (22 wide, 8 from the left) and the minimize button.
    left, right = x0 + 35, x0 + 848 - 8 - 3 * 18 - 2 * 5 - 5
    ink = [x for x in range(left, right)
           if any(max(abs(c - g) for c, g in zip(pixel(x, y), ground)) > 96 for y in range(y0 + 3, y0 + 27))]
    if not ink:
        sys.exit("no ink in the title bar")
    middle = (ink[0] + ink[-1]) / 2 - x0
    print("caption ink from %d to %d, centred at %d of 848" % (ink[0] - x0, ink[-1] - x0, middle))
    sys.exit(0 if ink[-1] - ink[0] >= 300 and abs(middle - 424) <= 16 else 1)
PY
}

"${compositor}_check"
echo "wayland check passed under $compositor"
