# SPDX-License-Identifier: MIT
# The zsh completion of kivoran in a real interactive zsh on a pseudo-terminal
# (zpty): a command line is typed with Tab after it, and the matches the
# completion adds are compared. compadd is wrapped to note them.
# Usage: zsh zsh_completion_test.zsh <folder holding _kivoran>
zmodload zsh/zpty || exit 1
completion_dir=${1:A}
work=$(mktemp -d "${TMPDIR:-/tmp}/kivoran-completion.XXXXXX") || exit 1
trap 'zpty -d shell 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p $work/folder/cards "$work/folder/old stuff"
touch $work/folder/{phone.vcf,sheet.csv,cards/old.vcf,"old stuff/sheet 2.csv"}
hits=$work/hits

commands_run=0
# Runs a command in the shell and waits until it has printed its marker;
# what is typed before the shell waits for it could be thrown away.
run() {
  commands_run=$((commands_run + 1))
  local marker=$((100000 + commands_run))
  zpty -w shell "$1; print ready-\$(($marker))"
  zpty -r -m shell output "*ready-$marker*" || { print "FAIL: the shell gave no answer to: $1"; exit 1 }
}

zpty shell zsh -f -i || exit 1
run "PS1=''; fpath=(${(q)completion_dir} \$fpath); autoload -Uz compinit; compinit -u -D"
run "compadd() { if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi;
  local -a matched; builtin compadd -A matched \"\$@\"; builtin compadd \"\$@\";
  print -rl -- \${^matched} >> ${(q)hits} }"
run "zstyle ':completion:*' menu no; zstyle ':completion:*' list-prompt ''; cd ${(q)work}/folder"

failures=0
passed=0
# The line typed before Tab, and the matches, sorted, joined by "|".
check() {
  local line=$1 expected=$2 got
  : >$hits
  zpty -w -n shell "$line"$'\t'
  run $'\C-u:'
  got=$(grep -v '^$' $hits | LC_ALL=C sort -u | paste -sd'|')
  if [[ $got == $expected ]]; then
    passed=$((passed + 1))
  else
    print -r -- "FAIL: '$line': expected '$expected', got '$got'"
    failures=$((failures + 1))
  fi
}

# Sub-commands and the options of kivoran itself.
check "kivoran " "add-email|birthdays|check|duplicates|export|import|query|sync"
check "kivoran -" "--help|--version|-C|-h"
# The options of each sub-command and their values, = or a blank between.
check "kivoran export -" "--format|--help|--sort|--spreadsheet-safe|--vdir|-C|-h"
check "kivoran export --format v" "vcard"
check "kivoran export --format=" "csv|vcard"
check "kivoran export --sort " "1|2|3|4|5|6"
check "kivoran import --" "--dry-run|--format|--help|--verbose"
check "kivoran import --format " "csv|vcard"
check "kivoran import --format csv s" "sheet.csv"
check "kivoran check --" "--help|--repair"
check "kivoran query --format " "aerc|mutt|tsv"
check "kivoran add-email --" "--all|--help"
check "kivoran birthdays --days=" "30|366|7"
# Folders for -C, before or after the sub-command.
check "kivoran -C " 'cards|old\ stuff'
check "kivoran export -C c" "cards"
check "kivoran -C cards " "add-email|birthdays|check|duplicates|export|import|query|sync"
# A file for import; a relative name is of the -C folder, as kivoran takes it.
check "kivoran import " 'cards|old\ stuff|phone.vcf|sheet.csv'
check "kivoran import --dry-run s" "sheet.csv"
check "kivoran -C cards import " "old.vcf"
check "kivoran import -C cards --dry-run o" "old.vcf"
check 'kivoran -C old\ stuff import ' 'sheet\ 2.csv'
check "kivoran -C cards import $work/folder/s" "sheet.csv"

print "$passed passed, $failures failed"
(( failures == 0 ))
