# SPDX-License-Identifier: MIT
# The bash completion of kivoran, called as bash calls it: COMP_WORDS and
# COMP_CWORD set for a command line, the function run, COMPREPLY compared.
# Usage: bash bash_completion_test.sh <completions/kivoran.bash>
set -u
export LC_ALL=C  # the order the expected replies are sorted in
completion=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/kivoran-completion.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir cards "old stuff"
touch phone.vcf sheet.csv cards/old.vcf "old stuff/sheet 2.csv"

# shellcheck source=/dev/null
. "$completion"
[ "$(complete -p kivoran)" = "complete -F _kivoran kivoran" ] ||
  { echo "FAIL: kivoran is not completed by _kivoran: $(complete -p kivoran 2>&1)"; exit 1; }

failures=0
passed=0
# The replies, sorted and joined by "|", then the words of the command line
# as bash splits them, the last one the word being completed ("" after a
# blank). bash cuts "--sort=4" into "--sort", "=" and "4", and keeps the
# backslash of "old\ stuff".
check() {
  local expected=$1
  shift
  local -a COMP_WORDS=("$@") COMPREPLY=()
  local COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _kivoran
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd'|')
  if [ "$got" = "$expected" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: '$*': expected '$expected', got '$got'"
    failures=$((failures + 1))
  fi
}

# Sub-commands and the options of kivoran itself.
check "add-email|birthdays|check|duplicates|export|import|query|sync" kivoran ""
check "export" kivoran e
check "--help|--version|-C|-h" kivoran -
check "" kivoran --version ""
# The options of each sub-command and their values.
check "--format|--help|--sort|--spreadsheet-safe|--vdir" kivoran export --
check "--allow-deletions|--dry-run|--help|--prefer" kivoran sync --
check "local|remote" kivoran sync --prefer ""
check "csv|vcard" kivoran export --format ""
check "vcard" kivoran export --format v
check "csv|vcard" kivoran export --format =
check "1|2|3|4|5|6" kivoran export --sort ""
check "4" kivoran export --sort = 4
check "csv" kivoran export --sort 2 --format c
check "--dry-run|--format|--help|--verbose" kivoran import --
check "csv|vcard" kivoran import --format ""
check "sheet.csv" kivoran import --format csv s
check "sheet.csv" kivoran import --format = csv s
check "" kivoran import --format csv sheet.csv ""
check "--help|--repair|-C|-h" kivoran check -
check "" kivoran check ""
check "--format|--group|--help|-C|-h" kivoran query -
check "aerc|mutt|tsv" kivoran query --format ""
check "" kivoran query --group ""
check "" kivoran query ""
check "--all|--help|-C|-h" kivoran add-email -
check "--days|--help|-C|-h" kivoran birthdays -
check "30|366|7" kivoran birthdays --days ""
check "--help|-C|-h" kivoran duplicates -
check "" kivoran duplicates ""
check "" kivoran --format ""
# Folders for -C, before or after the sub-command; the word after it is a
# folder, never the sub-command.
check "cards|old stuff" kivoran -C ""
check "old stuff" kivoran -C o
check "cards" kivoran export -C c
check "add-email|birthdays|check|duplicates|export|import|query|sync" kivoran -C cards ""
check "add-email|birthdays|check|duplicates|export|import|query|sync" kivoran -C export ""
check "1|2|3|4|5|6" kivoran -C cards export --sort ""
# One file for import, "-" (standard input) counting as one; a relative
# name is of the -C folder, as kivoran takes it.
check "cards|old stuff|phone.vcf|sheet.csv" kivoran import ""
check "sheet.csv" kivoran import --dry-run s
check "old.vcf" kivoran -C cards import ""
check "old.vcf" kivoran -C cards import --dry-run o
check "sheet 2.csv" kivoran -C 'old\ stuff' import ""
check "$work/cards/old.vcf" kivoran -C "old\ stuff" import "$work/cards/o"
check "" kivoran import phone.vcf ""
check "" kivoran import - ""
check "" kivoran export p

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
