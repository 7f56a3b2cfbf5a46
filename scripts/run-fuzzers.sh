#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target built in a fuzz build folder for a number of seconds
# each, starting from its checked-in seeds (fuzz/corpus/<name>, only read)
# and the inputs it found on earlier runs (<build>/corpus/<name>), and prints
# per target the runs executed and whether it crashed. A crashing input is
# kept as <build>/crashes/<name>-crash-<sha1>; adding it to fuzz/corpus/<name>
# makes it a regression test. Exits 1 when a target crashed.
#
#   scripts/run-fuzzers.sh <fuzz-build-folder> [seconds]
set -uo pipefail

build=${1:?usage: run-fuzzers.sh <fuzz-build-folder> [seconds]}
seconds=${2:-60}
seeds="$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus"
mkdir -p "$build/corpus" "$build/crashes" "$build/logs"

crashed=0
printf '%-22s %12s  %s\n' target runs outcome
for dir in "$seeds"/*/; do
  name=$(basename "$dir")
  program="$build/fuzz/kivoran_${name}_fuzz"
  if [ ! -x "$program" ]; then
    printf '%-22s %12s  %s\n' "$name" - "not built: $program"
    crashed=1
    continue
  fi
  mkdir -p "$build/corpus/$name"
  log="$build/logs/$name.log"
  "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$name-" "$build/corpus/$name" "$dir" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    outcome="no crash"
  else
    crashed=1
    artifact=$(sed -n 's/.*Test unit written to //p' "$log" | tail -1)
    outcome="CRASHED (status $status): ${artifact:-see $log}"
  fi
  printf '%-22s %12s  %s\n' "$name" "${runs:-?}" "$outcome"
done
exit "$crashed"
