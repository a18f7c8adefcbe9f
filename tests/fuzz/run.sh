#!/bin/sh
# Runs a fuzz target for SECONDS on a fresh copy of its seeds in WORK
# (WORK/corpus, which the run adds to; findings go to WORK/findings), and
# fails on any finding.
#   run.sh TARGET SECONDS WORK SEEDS [OPTION...]
set -eu
if [ $# -lt 4 ]; then
  echo "usage: run.sh TARGET SECONDS WORK SEEDS [OPTION...]" >&2
  exit 2
fi
target=$1 seconds=$2 work=$3 seeds=$4
shift 4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
cp -R "$seeds/." "$work/corpus/"
exec "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/findings/" "$@" "$work/corpus"
