# SPDX-License-Identifier: MIT
# export --vdir as khard reads it: every record listed by the real khard
# with its name, and a kill at any moment of an export leaving only whole
# card files, which the next export completes.
# Usage: bash vdir_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

bin=$(realpath "$1") || exit 1
command -v khard >/dev/null || e2e_fail "khard is missing (scripts/install-deps.sh installs it)"
e2e_prepare
work=$E2E_WORK_DIR
printf '"Name","Phone","E-mail","Address","Notes","Company","LPT1"\r\n' >"$work/KIVORAN.CFG"
printf 'Name,Phone,E-mail\r\nAnn Lee,555-0101,ann@example.com\r\nJürgen Müller,030 1234,\r\n"Lee, Bob",,bob@example.org\r\n' \
  >"$E2E_DIR/in.csv"
"$bin" -C "$work" import "$E2E_DIR/in.csv" >/dev/null || e2e_fail "import failed"
mkdir "$E2E_DIR/cards"
"$bin" -C "$work" export --vdir "$E2E_DIR/cards" >/dev/null || e2e_fail "export --vdir failed"
cat >"$E2E_DIR/khard.conf" <<CONF
[addressbooks]
[[kivoran]]
path = $E2E_DIR/cards

[general]
default_action = list
editor = /bin/false
merge_editor = /bin/false
CONF
listed=$(khard -c "$E2E_DIR/khard.conf" list 2>&1) || e2e_fail "khard list failed: $listed"
for name in "Ann Lee" "Jürgen Müller" "Lee, Bob"; do
  case $listed in *"$name"*) ;; *) e2e_fail "khard does not list $name: $listed" ;; esac
done
case $listed in *"has no UID"*) e2e_fail "khard refused a card: $listed" ;; esac
e2e_pass "khard lists every record of export --vdir, by name"

# Kills at random moments of a large export: only whole cards are left, and
# the next export writes the rest.
awk 'BEGIN { print "Name,Phone"; for (i = 0; i < 4000; i++) printf "Person %05d,%d\r\n", i, i }' >"$E2E_DIR/big.csv"
mkdir "$E2E_DIR/big" "$E2E_DIR/bigcards"
cp "$work/KIVORAN.CFG" "$E2E_DIR/big/"
"$bin" -C "$E2E_DIR/big" import "$E2E_DIR/big.csv" >/dev/null || e2e_fail "the large import failed"
for round in 1 2 3 4 5; do
  "$bin" -C "$E2E_DIR/big" export --vdir "$E2E_DIR/bigcards" >/dev/null 2>&1 &
  pid=$!
  sleep "0.0$((RANDOM % 9 + 1))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  for file in "$E2E_DIR"/bigcards/*.vcf; do
    [ -e "$file" ] || continue
    tail -c 11 "$file" | grep -q 'END:VCARD' || e2e_fail "round $round: a half card in $(basename "$file")"
  done
done
"$bin" -C "$E2E_DIR/big" export --vdir "$E2E_DIR/bigcards" >/dev/null || e2e_fail "the export after the kills failed"
count=$(find "$E2E_DIR/bigcards" -maxdepth 1 -name '*.vcf' | wc -l)
[ "$count" -eq 4000 ] || e2e_fail "$count card files after the kills, not 4000"
leftovers=$(find "$E2E_DIR/bigcards" -maxdepth 1 -name '.*.tmp' | wc -l)
[ "$leftovers" -eq 0 ] || e2e_fail "$leftovers temporaries left after the last export"
e2e_pass "kills during export --vdir leave only whole cards, the next export completes them"
