#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built into DIR as Debian
# and a player's desktop would see it: lintian, the desktop entry and the
# AppStream metainfo, the file list, the dependencies, and that the game
# starts from the unpacked package as an ordinary player, writing nothing but
# the record of a finished game, in the player's data folder.
# Usage: package_check.sh DIR
set -euo pipefail
dir=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
id=io.github.zumu_game.zumu

debs=("$dir"/zumu_*.deb)
changes=("$dir"/zumu_*.changes)
[ -f "${debs[0]}" ] && [ -f "${changes[0]}" ] || fail "no zumu_*.deb and .changes in $dir"
((${#debs[@]} == 1)) || fail "more than one package in $dir: ${debs[*]}"

. "$here/player.sh"
cleanup() { chmod -R u+w "$player_dir" 2>/dev/null || true; rm -rf "$player_dir"; }
trap cleanup EXIT
# The player reads the package from a copy, and works in a folder of theirs:
# the tree may be where they cannot go (lintian fails to return there).
cd "$player_dir"
mkdir "$player_dir/pkg"
cp "$dir"/*.deb "$dir"/*.changes "$dir"/*.buildinfo "$player_dir/pkg/"
chmod -R a+rX "$player_dir/pkg"
deb="$player_dir/pkg/$(basename "${debs[0]}")"

echo "--- lintian"
# Informational tags are shown too. (With --show-overrides lintian would
# fail on overridden tags as well; the overrides are listed below instead.)
"${as_player[@]}" lintian --fail-on error,warning --display-info \
  "$player_dir/pkg/$(basename "${changes[0]}")" || fail "lintian"
echo "lintian overrides, with their reasons:"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/lintian/overrides/zumu | sed 's/^/  /'

echo "--- build log"
# Every compile and link line carried Debian's hardening flags.
blhc "$dir/build.log" || fail "hardening flags missing from the build (blhc)"

echo "--- files"
# Exactly these files, and the folders that hold them: nothing from the build
# tree, no stray empty folder.
expected_files=(
  usr/games/zumu
  usr/share/applications/$id.desktop
  usr/share/doc/zumu/changelog.Debian.gz
  usr/share/doc/zumu/copyright
  usr/share/icons/hicolor/32x32/apps/$id.png
  usr/share/icons/hicolor/64x64/apps/$id.png
  usr/share/icons/hicolor/128x128/apps/$id.png
  usr/share/icons/hicolor/256x256/apps/$id.png
  usr/share/lintian/overrides/zumu
  usr/share/man/man6/zumu.6.gz
  usr/share/metainfo/$id.metainfo.xml
)
expected=$(for f in "${expected_files[@]}"; do
  echo "./$f"
  d=$(dirname "$f")
  while [ "$d" != . ]; do echo "./$d/"; d=$(dirname "$d"); done
done; echo ./)
actual=$(dpkg-deb -c "$deb" | awk '{print $6}')
diff <(sort -u <<<"$expected") <(sort <<<"$actual") || fail "file list differs (< expected, > in the package)"
dpkg-deb -c "$deb" | awk '$6 == "./usr/games/zumu" && $1 != "-rwxr-xr-x" {exit 1}' ||
  fail "/usr/games/zumu is not an executable for all"

root="$player_dir/root"
dpkg-deb -x "$deb" "$root"
chmod 0755 "$root"
! grep -l -e "$(cd "$dir" && pwd)" -e obj-x86_64 -r "$root" || fail "the build folder's path is in the package"

echo "--- dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
# The libraries come from the library scan; the font and the platform plugin
# no scan can see; nothing of the build or the tests belongs here.
for want in libqt6widgets6 libqt6gui6 libc6 fonts-ipafont-gothic; do
  grep -qE "(^|, )$want( |,|$)" <<<"$depends" || fail "Depends lacks $want: $depends"
done
grep -qE "(^|, )qt6-wayland( |,|$)" <<<"$recommends" || fail "Recommends lacks qt6-wayland: $recommends"
! grep -qE 'cmake|-dev|gtest|benchmark|xvfb|sway|debhelper' <<<"$depends, $recommends" ||
  fail "a build or test tool among the dependencies: $depends; $recommends"

echo "--- desktop entry and metainfo"
entry="$root/usr/share/applications/$id.desktop"
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
# Pedantic, and nothing said of the developer: the metainfo names them in
# the form this release's AppStream reads.
appstreamcli validate --pedantic --no-net "$metainfo" | tee "$player_dir/appstream.log" ||
  fail "metainfo does not validate"
! grep -i developer "$player_dir/appstream.log" || fail "the metainfo's developer is not in this release's form"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = /usr/games/zumu ] || fail "Exec=$exec_line"
grep -qx "Icon=$id" "$entry" || fail "the entry's icon is not $id"
grep -qx 'Categories=Game;LogicGame;' "$entry" || fail "desktop entry categories"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo ID is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch $id.desktop"
# The release a software centre shows is the package's upstream version, dated
# as the first changelog entry of that version.
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
zcat "$root/usr/share/doc/zumu/changelog.Debian.gz" >"$player_dir/changelog"
first=$(dpkg-parsechangelog -l "$player_dir/changelog" --format rfc822 --all |
  awk -v v="$upstream-" '/^Version:/ {ours = index($2, v) == 1} /^Timestamp:/ && ours {t = $2} END {print t}')
release_date=$(date -u -d "@$first" +%F)
grep -q "<release version=\"$upstream\" date=\"$release_date\">" "$metainfo" ||
  fail "metainfo has no release $upstream dated $release_date"
grep -q "^project(zumu VERSION $upstream " "$here/../CMakeLists.txt" ||
  fail "the package is version $upstream, the project is not"

echo "--- the game from the package"
# As a player: the game's folder is not theirs to write, their data folder
# is a scratch one, and the game must write nothing anywhere in the package.
data="$player_dir/home/data"
"${as_player[@]}" mkdir "$data"
[ "$(id -u)" -eq 0 ] || chmod -R a-w "$root"
! "${as_player[@]}" test -w "$root/usr/games" || fail "the player could write to /usr/games"
before=$(find "$root" -printf '%p %s %T@\n' | sort)
rc=0
"${as_player[@]}" XDG_DATA_HOME="$data" QT_QPA_PLATFORM=offscreen \
  timeout 3 "$root$exec_line" >"$player_dir/game.log" 2>&1 || rc=$?
[ "$rc" = 124 ] || { cat "$player_dir/game.log"; fail "the game exited with $rc instead of running"; }
[ "$before" = "$(find "$root" -printf '%p %s %T@\n' | sort)" ] || fail "the game wrote into the package's files"
[ -z "$(ls -A "$data")" ] || fail "the game wrote to the data folder before any game ended: $(ls -A "$data")"

echo "--- a game played to its end, as the player"
bash "$here/play_to_end.sh" "$root$exec_line" || fail "a finished game's record was not kept"
[ "$before" = "$(find "$root" -printf '%p %s %T@\n' | sort)" ] || fail "the game wrote into the package's files"

echo "package check passed"
