#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a player's desktop
# sees: the launcher, the desktop entry, the icons, and that the game starts.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

entry="$prefix/share/applications/zumu.desktop"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Name=ＺＵＭＵ を探せ！' "$entry" || fail "desktop entry name"
grep -qx 'Categories=Game;LogicGame;' "$entry" || fail "desktop entry categories"
launcher=$(sed -n 's/^Exec="\(.*\)"$/\1/p' "$entry")
[ "$launcher" = "$prefix/bin/zumu" ] || fail "Exec names '$launcher'"

# The launcher links to the executable in its own, writable folder, where
# the record file will live.
game=$(readlink -f "$launcher")
[ "$game" = "$(readlink -f "$prefix/lib/zumu/zumu")" ] || fail "launcher points to '$game'"
[ -x "$game" ] && [ -w "$(dirname "$game")" ] || fail "game folder not executable/writable"

for size in 32 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/zumu.png"
  [ -f "$icon" ] || fail "no icon $icon"
  # PNG width and height: big-endian words at bytes 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "icon $size is ${w}x${h}"
done

# The menu's command starts the game and keeps it running until it is closed.
rc=0
QT_QPA_PLATFORM=offscreen timeout 3 "$launcher" >/dev/null 2>&1 || rc=$?
[ "$rc" = 124 ] || fail "the game exited with $rc instead of running"
echo "install check passed"
