#!/usr/bin/env bash
# Builds the Debian package twice from the committed REV (HEAD by default),
# from two clones in different folders, and checks that the two builds gave
# byte-for-byte the same .deb files. The second build differs from the first
# wherever a build could leak its surroundings into what it makes:
#
#                  first build           second build
#   folder         .../a/zumu            .../second-build/src/zumu-clone
#   user           the caller            nobody (when run as root)
#   umask          0022                  0002 (the clone too)
#   locale         C.UTF-8               de_DE.UTF-8
#   time zone      GMT+12                GMT-14 (a day further on)
#   clock          now                   400 days later (faketime)
#   host name      the machine's         another (when run as root)
#
# On a difference, it names each file that differs, inside each package that
# differs, and shows where with diffoscope; the whole reports are kept in
# build-repro/. Exits 1 then.
# Usage: reproducible.sh [REV]
set -euo pipefail
cd "$(dirname "$0")/.."
rev=${1:-HEAD}
repo=$(pwd)
bash scripts/setup.sh
fail() { echo "FAIL: $*"; exit 1; }

commit=$(git rev-parse --verify "$rev^{commit}") || fail "no commit $rev"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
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

# The second build's locale is one of its own, as the tests' is.
mkdir "$work/locale"
localedef -i de_DE -f UTF-8 "$work/locale/de_DE.UTF-8" >/dev/null ||
  fail "cannot build the de_DE.UTF-8 locale"

one="$work/a/zumu"
two="$work/second-build/src/zumu-clone"
(umask 0022 && clone "$one")
(umask 0002 && clone "$two")

# Root builds the second time as nobody, in a host of another name; anyone
# else cannot, and says so.
as_other=()
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$work/home"
  chown -R nobody:nogroup "$two" "$work/home"
  as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  if unshare --uts true 2>/dev/null; then
    as_other=(unshare --uts sh -c 'hostname zumu-second-build && exec "$@"' sh "${as_other[@]}")
  else
    echo "note: the host name stays the same (no UTS namespace here)"
  fi
else
  mkdir "$work/home"
  echo "note: the user and the host name stay the same (varying them needs root)"
fi

echo "--- first build, in $one"
start=$(date +%s)
(cd "$one" && umask 0022 &&
  env LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=GMT+12 bash scripts/package.sh) >"$reports/first.log" 2>&1 ||
  { tail -n 30 "$reports/first.log"; fail "the first build failed (log: build-repro/first.log)"; }
echo "built in $(($(date +%s) - start)) s"

echo "--- second build, in $two"
start=$(date +%s)
"${as_other[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" \
  LOCPATH="$work/locale" LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 TZ=GMT-14 \
  faketime -f +400d bash -c 'umask 0002 && cd "$1" && date && exec bash scripts/package.sh' sh "$two" \
  >"$reports/second.log" 2>&1 ||
  { tail -n 30 "$reports/second.log"; fail "the second build failed (log: build-repro/second.log)"; }
echo "built in $(($(date +%s) - start)) s, its clock saying $(sed -n 1p "$reports/second.log")"

echo "--- comparison"
names() { (cd "$1/build-deb" && ls -- *.deb); }
[ "$(names "$one")" = "$(names "$two")" ] ||
  fail "the builds made different packages: $(names "$one" | xargs) against $(names "$two" | xargs)"
differ=()
for deb in $(names "$one"); do
  if cmp -s "$one/build-deb/$deb" "$two/build-deb/$deb"; then
    echo "identical: $deb ($(sha256sum <"$one/build-deb/$deb" | cut -c1-16)...)"
    continue
  fi
  differ+=("$deb")
  echo "DIFFERS: $deb"
  # Each file inside that differs, by its path in the package (DEBIAN/ is
  # the package's control part).
  for side in one two; do
    mkdir -p "$work/unpacked/$side"
    dpkg-deb -R "${!side}/build-deb/$deb" "$work/unpacked/$side/$deb"
    (cd "$work/unpacked/$side/$deb" && find . ! -type d | sort) >"$work/unpacked/$side.list"
  done
  diff "$work/unpacked/one.list" "$work/unpacked/two.list" |
    sed -n -e 's/^< \(.*\)/  only in the first: \1/p' -e 's/^> \(.*\)/  only in the second: \1/p' || true
  contents=0
  while read -r f; do
    cmp -s "$work/unpacked/one/$deb/$f" "$work/unpacked/two/$deb/$f" && continue
    echo "  $f"
    contents=1
  done < <(comm -12 "$work/unpacked/one.list" "$work/unpacked/two.list")
  ((contents)) || echo "  (no file's content: the archive's own metadata, see below)"
  report="$reports/diffoscope-${deb%.deb}.txt"
  diffoscope --text "$report" --no-progress "$one/build-deb/$deb" "$two/build-deb/$deb" >/dev/null 2>&1 || true
  echo "  where (diffoscope, whole report in build-repro/$(basename "$report")):"
  head -n 60 "$report" | sed 's/^/  /'
done
((${#differ[@]} == 0)) || fail "the two builds differ in ${differ[*]}"
echo "reproducible: both builds gave the same $(names "$one" | xargs)"
