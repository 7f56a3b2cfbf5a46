# SPDX-License-Identifier: MIT
# A first import into a folder without a data file, killed with SIGKILL at
# random moments: afterwards the folder holds no KIVORAN.MDB, or one holding
# every record of the file and no other (never the blank record a new file
# starts with), and the import run again gives the file's records, with the
# hidden file the killed one was building gone.
# Usage: bash import_kill_e2e.sh <path-to-kivoran> [kill points] [seed]
. "$(dirname "$0")/lib.sh"
set -u
e2e_binary "$1"
points=${2:-8}
RANDOM=${3:-$$}
e2e_temp_dir
dir=$E2E_DIR

rows=25000
awk -v rows=$rows 'BEGIN { print "Name,Phone"; for (i = 0; i < rows; i++) printf "Person %06d,%d\r\n", (i * 7919) % 100000, i }' \
  >"$dir/in.csv"
settings='"Name","Phone","Notes","City","Zip","E-mail","LPT1"'

new_folder() {
  mkdir "$1" && printf '%s\r\n' "$settings" >"$1/KIVORAN.CFG"
}

# The records of a folder's data file, one CSV row each after the header.
record_count() { "$bin" -C "$1" export | tail -n +2 | wc -l; }
blank_records() { "$bin" -C "$1" export | grep -c $'^,,,,,\r$'; }

# One import that runs to its end, to know how long one takes.
new_folder "$dir/timed"
started=$(e2e_now_ms)
"$bin" -C "$dir/timed" import "$dir/in.csv" >/dev/null || e2e_fail "an import without a kill failed"
duration=$(($(e2e_now_ms) - started))
[ "$(record_count "$dir/timed")" -eq $rows ] || e2e_fail "an import without a kill did not give $rows records"

complete=0
for point in $(seq 1 "$points"); do
  folder=$dir/kill-$point
  new_folder "$folder"
  # Mostly within the import, now and then just after it.
  delay=$((RANDOM * (duration + duration / 5) / 32768))
  "$bin" -C "$folder" import "$dir/in.csv" >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v ms=$delay 'BEGIN { printf "%.3f", ms / 1000 }')"
  kill -KILL $pid 2>/dev/null
  wait $pid 2>/dev/null
  if [ -e "$folder/KIVORAN.MDB" ]; then
    [ "$("$bin" -C "$folder" check)" = "ok" ] || e2e_fail "kill $point at $delay ms: the data file is not sound"
    found=$(record_count "$folder")
    [ "$found" -eq $rows ] || e2e_fail "kill $point at $delay ms: a data file of $found records, not $rows"
    [ "$(blank_records "$folder")" -eq 0 ] || e2e_fail "kill $point at $delay ms: the data file holds a blank record"
    complete=$((complete + 1))
  else
    "$bin" -C "$folder" import "$dir/in.csv" >/dev/null || e2e_fail "kill $point at $delay ms: the import run again failed"
    found=$(record_count "$folder")
    [ "$found" -eq $rows ] || e2e_fail "kill $point at $delay ms: the import run again gave $found records, not $rows"
    left=$(ls -A "$folder" | grep -v -x -e KIVORAN.CFG -e KIVORAN.MDB)
    [ -z "$left" ] || e2e_fail "kill $point at $delay ms: left beside the data file: $left"
  fi
  rm -rf "$folder"
done
e2e_pass "$points kills of a first import ($duration ms each): $complete had finished, the others left no data file"
