#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time: new inputs go to a work folder beside it, the
# committed seeds are only read. Usage: run-fuzz.sh TARGET SEED_DIR [SECONDS]
set -euo pipefail
target=$1 seeds=$2 seconds=${3:-${FUZZ_SECONDS:-30}}
work="$(dirname "$target")/$(basename "$target")-work"
mkdir -p "$work/corpus" "$work/crashes"
# Standard output and error of the target are closed: the receiver's warnings would drown the
# fuzzer's own report, which it still prints.
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3 \
  -print_final_stats=1 -artifact_prefix="$work/crashes/" "$work/corpus" "$seeds"
