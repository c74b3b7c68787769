#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs the main job: the bundled demo, headless. It
# serves its own update on loopback, downloads it with progress, boots the game script and takes
# a scripted tour; the summary says where the pictures are. Extra arguments go to `vestan demo`
# (for example --home DIR to keep the app home, --out DIR for the pictures).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
cd "$here"
exec "$here/build/host/vestan" demo --out "$here/demo-out" "$@"
