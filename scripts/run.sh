#!/usr/bin/env bash
# Sets up (packages, configure, build) and runs the main job: the app started headless on the
# shipped fixture with a fresh app home. Extra arguments go to `vestan run`.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
home=$(mktemp -d "${TMPDIR:-/tmp}/vestan-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
"$here/build/host/vestan" run --shipped "$here/host/fixtures/shipped" --home "$home" --seconds 2 "$@"
