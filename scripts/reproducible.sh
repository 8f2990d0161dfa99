#!/usr/bin/env bash
# Checks that the Debian package builds reproducibly: two builds of one
# commit, from clones in different folders, must give byte-for-byte the same
# .deb files (cmp). The second build differs from the first wherever a build
# could leak its surroundings into what it makes:
#
#                  first build           second build
#   folder         .../a/zumu            .../second-build/src/zumu-clone
#   user           the caller            nobody (when run as root)
#   umask          0022                  0002 (its clone too)
#   locale         C.UTF-8               de_DE.UTF-8
#   time zone      GMT+12                GMT-14 (a day further on)
#   clock          now                   400 days later (faketime)
#   host name      the machine's         another (when run as root)
#
# On a difference it names each file that differs inside each package that
# differs, shows where with diffoscope, keeps the whole reports in
# build-repro/, and exits 1.
#
# Usage: reproducible.sh [REV]       both builds, of REV (HEAD by default)
#        reproducible.sh --against DIR
# The second form is the test command's: DIR holds what scripts/package.sh
# has just built from this tree, which stands for the first build, so only
# the second is made, of HEAD. The tree must then be HEAD exactly (a clean
# clone, as CI's); otherwise the check says so and is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
fail() { echo "FAIL: $*"; exit 1; }
against=""
rev=HEAD
if [ "${1:-}" = --against ]; then
  against=$(cd "$2" && pwd)
  if [ -n "$(git status --porcelain)" ]; then
    echo "reproducible build: NOT CHECKED, the tree is not HEAD as committed:"
    git status --short | head -n 5
    echo "(commit, or run scripts/reproducible.sh to build the committed HEAD twice)"
    exit 0
  fi
else
  rev=${1:-HEAD}
fi
bash scripts/setup.sh test

commit=$(git rev-parse --verify "$rev^{commit}") || fail "no commit $rev"
[ -n "$against" ] || [ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "note: changes not committed are not built; this checks $commit"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
reports=$repo/build-repro
rm -rf "$reports"
mkdir -p "$reports"

clone() {  # clone FOLDER
  mkdir -p "$(dirname "$1")"
  git clone --quiet --no-hardlinks --no-checkout "$repo" "$1"
  git -C "$1" -c advice.detachedHead=false checkout --quiet "$commit"
}
# Who, where and when a build runs, as it sees it.
surroundings='echo "$(id -un)@$(hostname) in $(pwd), umask $(umask), ${LC_ALL:-${LANG:-}}, $(date)"'

# The second build's locale is one of its own, as the tests' is.
mkdir "$work/locale"
localedef -i de_DE -f UTF-8 "$work/locale/de_DE.UTF-8" >/dev/null ||
  fail "cannot build the de_DE.UTF-8 locale"

two="$work/second-build/src/zumu-clone"
(umask 0002 && clone "$two")
# Root builds the second time as nobody, in a host of another name; anyone
# else cannot, and says so.
mkdir "$work/home"
as_other=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$two" "$work/home"
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  if unshare --uts hostname zumu-second-build 2>/dev/null; then
    as_other=(unshare --uts sh -c 'hostname zumu-second-build && exec "$@"' sh "${as_other[@]}")
  else
    echo "note: the host name stays the same (no UTS namespace here)"
  fi
else
  echo "note: the user and the host name stay the same (varying them needs root)"
fi

if [ -n "$against" ]; then
  first=$against
  echo "--- first build: $first, from this tree"
else
  one="$work/a/zumu"
  (umask 0022 && clone "$one")
  first=$one/build-deb
  echo "--- first build"
  start=$(date +%s)
  (cd "$one" && umask 0022 && export LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=GMT+12 &&
    eval "$surroundings" && bash scripts/package.sh) >"$reports/first.log" 2>&1 ||
    { tail -n 30 "$reports/first.log"; fail "the first build failed (log: build-repro/first.log)"; }
  echo "$(head -n 1 "$reports/first.log"): built in $(($(date +%s) - start)) s"
fi
second=$two/build-deb

echo "--- second build"
start=$(date +%s)
"${as_other[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" \
  LOCPATH="$work/locale" LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 TZ=GMT-14 \
  faketime -f +400d bash -c 'umask 0002 && cd "$1" && eval "$2" && exec bash scripts/package.sh' \
  sh "$two" "$surroundings" >"$reports/second.log" 2>&1 ||
  { tail -n 30 "$reports/second.log"; fail "the second build failed (log: build-repro/second.log)"; }
echo "$(head -n 1 "$reports/second.log"): built in $(($(date +%s) - start)) s"

echo "--- comparison"
names() { (cd "$1" && ls -- *.deb); }
[ "$(names "$first")" = "$(names "$second")" ] ||
  fail "the builds made different packages: $(names "$first" | xargs) against $(names "$second" | xargs)"
differ=()
for deb in $(names "$first"); do
  if cmp -s "$first/$deb" "$second/$deb"; then
    echo "identical: $deb ($(sha256sum <"$first/$deb" | cut -c1-16)...)"
    continue
  fi
  differ+=("$deb")
  echo "DIFFERS: $deb"
  # Each file inside that differs, by its path in the package (DEBIAN/ is
  # the package's control part).
  for side in first second; do
    mkdir -p "$work/unpacked/$side"
    dpkg-deb -R "${!side}/$deb" "$work/unpacked/$side/$deb"
    (cd "$work/unpacked/$side/$deb" && find . ! -type d | sort) >"$work/unpacked/$side.list"
  done
  diff "$work/unpacked/first.list" "$work/unpacked/second.list" |
    sed -n -e 's/^< \(.*\)/  only in the first: \1/p' -e 's/^> \(.*\)/  only in the second: \1/p' || true
  contents=0
  while read -r f; do
    a=$work/unpacked/first/$deb/$f b=$work/unpacked/second/$deb/$f
    if [ -L "$a" ] && [ -L "$b" ]; then
      [ "$(readlink "$a")" = "$(readlink "$b")" ] && continue
    elif [ ! -L "$a" ] && [ ! -L "$b" ]; then
      cmp -s "$a" "$b" && continue
    fi
    echo "  $f"
    contents=1
  done < <(comm -12 "$work/unpacked/first.list" "$work/unpacked/second.list")
  ((contents)) || echo "  (no file's content: the archive's own metadata, see below)"
  report="$reports/diffoscope-${deb%.deb}.txt"
  diffoscope --text "$report" --no-progress "$first/$deb" "$second/$deb" >/dev/null 2>&1 || true
  echo "  where (diffoscope; the whole report is build-repro/$(basename "$report")):"
  head -n 60 "$report" | sed 's/^/  /'
done
((${#differ[@]} == 0)) || fail "the two builds differ in ${differ[*]}"
echo "reproducible build: both builds gave the same $(names "$first" | xargs)"
