#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and benchmarks need, those
# that are missing only (as root, or through sudo).
set -euo pipefail

packages=(
  cmake g++ make
  qt6-base-dev            # Qt 6 Widgets, moc, uic, rcc
  fonts-ipafont-gothic    # the Japanese design font's metric twin
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool      # to see or drive the window without a screen
  desktop-file-utils      # validates the desktop entry
  locales                 # a comma-decimal locale for the conversion tests
  qt6-wayland             # the Wayland platform plugin
  sway grim jq python3    # a headless compositor to run it under, screenshots
  mutter dbus-daemon      # GNOME's compositor, nested in Xvfb, and its session bus
  at-spi2-core python3-pyatspi  # the accessibility bus, and what a screen reader reads on it
  imagemagick             # screenshots of an X display (import)
  lintian appstream blhc  # check the Debian package and its build log
  faketime diffoscope-minimal  # build it again at another time, and show what differs
  emscripten              # the rules compiled to WebAssembly for the page (web/)
  python3-fonttools python3-brotli  # the page's font subset, as woff2
  chromium                # the page's tests, headless
  valgrind                # the benchmarks' instruction counts
  gdb                     # the stacks of a game that hangs in a check
  # Debian's screen reader, to hear the game as a blind player does (the
  # test gives it a speech server of its own, so no synthesizer is needed)
  orca
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
