# SPDX-License-Identifier: MIT
# The real mutt with the man page's lines, on a local mbox and no network:
# Q with a name holding an apostrophe and Ctrl+T in the To: prompt list the
# records kivoran query finds, and the add-email macro adds the sender of
# the message shown, once.
# Usage: bash mutt_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"
command -v mutt >/dev/null 2>&1 || { echo "FAIL: mutt is not installed (scripts/install-deps.sh)" >&2; exit 1; }
bin=$(realpath "$1") || exit 1
e2e_prepare
home=$E2E_DIR/home
mkdir -p "$home/cards" "$home/Mail" "$E2E_DIR/bin"
ln -s "$bin" "$E2E_DIR/bin/kivoran"

printf '"Name","E-mail","Phone","","","","LPT1"\r\n' >"$home/cards/KIVORAN.CFG"
cat >"$E2E_DIR/people.csv" <<'CSV'
Name,E-mail,Phone
"O'Brien, Sean",sean@example.org,555 0101
Anna Muller,anna@example.org,555 0102
"Müller, Hans",hans@example.de,555 0103
Obi Bee,obi@example.org,555 0104
CSV
"$bin" -C "$home/cards" import "$E2E_DIR/people.csv" >/dev/null || e2e_fail "the import failed"

cat >"$home/Mail/inbox" <<'MBOX'
From juergen@example.de Mon Jan  4 12:00:00 2027
From: =?UTF-8?Q?J=C3=BCrgen_Wei=C3=9F?= <juergen@example.de>
To: sean@example.org
Subject: hello
Date: Mon, 04 Jan 2027 12:00:00 +0000
Message-ID: <one@example.de>

Hello.

MBOX
# The lines of kivoran(1), word for word.
cat >"$home/.muttrc" <<'RC'
set query_command = "kivoran -C ~/cards query %s"
macro index,pager A "<pipe-message>kivoran -C ~/cards add-email<enter>" "add the sender to the card file"
RC
cat >>"$home/.muttrc" <<RC
set folder = "$home/Mail"
set spoolfile = "$home/Mail/inbox"
set mbox_type = mbox
set sendmail = "/bin/false"
set editor = "/bin/false"
set wait_key = no
set header_cache = ""
unset mark_old
RC
cat >"$E2E_DIR/mutt.sh" <<SH
#!/bin/sh
export HOME='$home' PATH='$E2E_DIR/bin':"\$PATH" MAIL='$home/Mail/inbox'
exec mutt -n -F '$home/.muttrc'
SH
chmod +x "$E2E_DIR/mutt.sh"

e2e_start "$E2E_DIR/mutt.sh"
e2e_wait_for "hello"

# Q: the query menu of a name with an apostrophe, which mutt quotes itself.
e2e_send Q
e2e_wait_for "Query:"
e2e_send -l "o'brien"
e2e_send Enter
e2e_wait_for "sean@example.org"
e2e_pane_has "O'Brien, Sean" || e2e_fail "the query menu lacks the name"
e2e_pane_lacks "Syntax error" || e2e_fail "the shell took the apostrophe"
e2e_pane_lacks "obi@example.org" || e2e_fail "the query listed a record o'brien does not find"
e2e_pass "Q with an apostrophe"
e2e_send q
e2e_wait_for "hello"

# Ctrl+T in the To: prompt: both records "mul" finds.
e2e_send m
e2e_wait_for "To:"
e2e_send -l "mul"
e2e_send C-t
e2e_wait_for "anna@example.org"
e2e_pane_has "hans@example.de" || e2e_fail "Ctrl+T lacks Hans Müller"
e2e_pane_lacks "sean@example.org" || e2e_fail "Ctrl+T listed a record mul does not find"
e2e_pass "Ctrl+T in the To: prompt"
e2e_send q
e2e_send C-g
e2e_send C-g
e2e_wait_for "hello"

# The macro adds the sender of the message, with its name decoded; twice adds nothing.
e2e_send A
e2e_wait_until "the sender added" sh -c "'$bin' -C '$home/cards' query --format aerc juergen | grep -qF 'Jürgen Weiß'"
e2e_send A
sleep 1
count=$("$bin" -C "$home/cards" query --format tsv juergen | grep -c 'juergen@example.de')
[ "$count" -eq 1 ] || e2e_fail "the sender is in the card file $count times"
e2e_pass "the add-email macro"
e2e_send q
e2e_wait_status >/dev/null
