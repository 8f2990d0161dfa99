#!/usr/bin/env bash
# Installs the Debian packages one purpose needs, those that are missing only
# (as root, or through sudo):
#
#   bash scripts/setup.sh play    building and running the game (scripts/play.sh)
#   bash scripts/setup.sh web     building and serving the page (scripts/web.sh)
#   bash scripts/setup.sh test    all of it, and every test, package check and
#                                 benchmark (scripts/test.sh)
set -euo pipefail
(($# == 1)) || { echo "usage: $0 play|web|test" >&2; exit 2; }

play=(
  cmake g++ make
  qt6-base-dev            # Qt 6 Widgets, moc, uic, rcc
  qt6-wayland             # the Wayland platform plugin
  fonts-ipafont-gothic    # the Japanese design font's metric twin
)
web=(
  python3                 # web/build.py and web/serve.py
  emscripten              # the rules compiled to WebAssembly for the page (web/)
  python3-fonttools python3-brotli  # the page's font subset, as woff2
  fonts-ipafont-gothic    # the font it is cut from
)
test=(
  "${play[@]}" "${web[@]}"
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool      # to see or drive the window without a screen
  desktop-file-utils      # validates the desktop entry
  locales                 # a comma-decimal locale for the conversion tests
  sway grim jq            # a headless compositor to run it under, screenshots
  mutter dbus-daemon      # GNOME's compositor, nested in Xvfb, and its session bus
  at-spi2-core python3-pyatspi  # the accessibility bus, and what a screen reader reads on it
  imagemagick             # screenshots of an X display (import)
  lintian appstream blhc  # check the Debian package and its build log
  faketime diffoscope-minimal  # build it again at another time, and show what differs
  chromium                # the page's tests, headless
  # The page's tests in the other engines: Firefox ESR over its own WebDriver
  # BiDi agent (a websocket), WebKitGTK's MiniBrowser over its WebDriver, under Xvfb
  firefox-esr python3-websocket
  webkit2gtk-driver
  valgrind                # the benchmarks' instruction counts
  gdb                     # the stacks of a game that hangs in a check
  # Debian's screen reader, to hear the game as a blind player does (the
  # test gives it a speech server of its own, so no synthesizer is needed)
  orca
)

case $1 in
  play) packages=("${play[@]}") ;;
  web) packages=("${web[@]}") ;;
  test) packages=("${test[@]}") ;;
  *) echo "usage: $0 play|web|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  # One name once, even where two purposes share it.
  mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
