# SPDX-License-Identifier: MIT
# The sub-commands for mail programs on the real binary: add-email from a
# message on standard input, birthdays, duplicates, query with words that
# begin with "-" and --group, and aerc's address-book-cmd run as aerc runs
# it, without a shell, so that kivoran gets "~/cards" as it is.
# Usage: bash mail_commands_e2e.sh <path-to-kivoran>
set -u
bin=$(realpath "$1") || exit 1
dir=$(mktemp -d "${TMPDIR:-/tmp}/kivoran-mail.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cards=$dir/cards
mkdir "$cards"
printf '"Name","E-mail","Phone","Birthday","Groups","Notes","LPT1"\r\n' >"$cards/KIVORAN.CFG"
today=$(date +%d.%m.1990)
soon=$(date -d '+2 days' +--%m%d)
cat >"$dir/people.csv" <<CSV
Name,E-mail,Phone,Birthday,Groups
"O'Brien, Sean",-x@example.org,+353 1 234 5678,$today,"friends, work"
Anna Muller,anna@example.org,555 0102,$soon,work
ANNA MÜLLER,,,,
CSV
"$bin" -C "$cards" import "$dir/people.csv" >/dev/null || fail "the import failed"

# add-email: the sender once, with a name of another charset.
message=$'From: =?KOI8-R?B?8NXby8nO?= <pushkin@example.ru>\r\nTo: anna@example.org\r\n\r\nbody\r\n'
out=$(printf '%s' "$message" | "$bin" -C "$cards" add-email) || fail "add-email exited $?"
[ "$out" = "added: Пушкин <pushkin@example.ru>" ] || fail "add-email printed: $out"
out=$(printf '%s' "$message" | "$bin" -C "$cards" add-email --all) || fail "add-email --all exited $?"
[ "$out" = $'already there: Пушкин <pushkin@example.ru>\nalready there: <anna@example.org>' ] ||
  fail "add-email --all printed: $out"
printf 'Subject: none\r\n\r\n' | "$bin" -C "$cards" add-email >/dev/null 2>"$dir/err"
[ $? -eq 1 ] && grep -q 'no sender' "$dir/err" || fail "a message without a sender: $(cat "$dir/err")"
echo "PASS: add-email"

# birthdays: today's first, with the age; the field's forms per the locale.
out=$("$bin" -C "$cards" birthdays --days 3) || fail "birthdays exited $?"
expected="$(date +%Y-%m-%d)   $(($(date +%Y) - 1990))  O'Brien, Sean
$(date -d '+2 days' +%Y-%m-%d)       Anna Muller"
[ "$out" = "$expected" ] || fail "birthdays printed: $out"
echo "PASS: birthdays"

# duplicates: the two Annas, with the search text that shows them.
out=$("$bin" -C "$cards" duplicates) || fail "duplicates exited $?"
case $out in 'Likely duplicates, found by the search text "Anna Muller":'*"same name"*) ;;
  *) fail "duplicates printed: $out" ;; esac
echo "PASS: duplicates"

# query: a word that begins with "-", "--", and a group.
out=$("$bin" -C "$cards" query -x) || fail "query -x exited $?"
[ "$out" = $'kivoran: 1 match\n-x@example.org\tO\'Brien, Sean\t+353 1 234 5678' ] || fail "query -x printed: $out"
out=$("$bin" -C "$cards" query --format aerc --group Friends --) || fail "query --group exited $?"
[ "$out" = $'-x@example.org\tO\'Brien, Sean\t+353 1 234 5678' ] || fail "query --group printed: $out"
echo "PASS: query words and groups"

# aerc's line of kivoran(1): aerc splits it into words and puts what was
# typed in place of %s, then runs it with no shell.
mkdir "$dir/home"
mv "$cards" "$dir/home/cards"
line="kivoran -C ~/cards query --format aerc %s"
read -r -a words <<<"$line"
words[0]=$bin
for i in "${!words[@]}"; do [ "${words[$i]}" = "%s" ] && words[$i]="o'brien"; done
out=$(HOME=$dir/home "${words[@]}") || fail "aerc's line exited $?"
[ "$out" = $'-x@example.org\tO\'Brien, Sean\t+353 1 234 5678' ] || fail "aerc's line printed: $out"
echo "PASS: aerc's address-book-cmd"
