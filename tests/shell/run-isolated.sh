#!/usr/bin/env bash
# Runs a command in a network namespace of its own, with only a loopback, when the system lets
# us: the program under test then has UDP port 3333 to itself, whatever else runs here (another
# build's tests, a tracker). Elsewhere the command runs as it is.
set -euo pipefail
if command -v ip >/dev/null && unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec "$@"
