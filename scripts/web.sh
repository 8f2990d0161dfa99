#!/usr/bin/env bash
# The game in a browser: installs what is missing, builds the page into
# build-web/ (static files only) and serves it on 127.0.0.1.
#   bash scripts/web.sh                 build and serve (port 8024, or $PORT)
#   bash scripts/web.sh --build-only [DIR]   build only (into DIR, default build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh web
out=build-web
serve=1
if [ "${1:-}" = "--build-only" ]; then
  serve=0
  out=${2:-build-web}
fi
# Debian's python, with Debian's fontTools, whatever python3 comes first on the PATH.
/usr/bin/python3 web/build.py "$out"
if [ "$serve" = 1 ]; then
  echo "Built $out/; open the address below in a browser."
  exec /usr/bin/python3 web/serve.py "$out" "${PORT:-8024}"
fi
