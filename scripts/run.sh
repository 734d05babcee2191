#!/usr/bin/env bash
# Sets everything up, starts the development gateway with a demo user and runs the client
# against it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
echo "run: the client arrives with the desktop application; the build is ready in $root/build" >&2
