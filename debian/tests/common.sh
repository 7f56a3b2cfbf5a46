# SPDX-License-Identifier: MIT
# What the tests of the installed package share: a card file in a folder
# of its own, with the example settings the package installs and two
# records in the order export gives them (by name, accents aside).
set -eu
work=${AUTOPKGTEST_TMP:-$(mktemp -d)}
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A folder holding the example settings and the two records.
card_file() {
  mkdir "$1"
  cp /usr/share/doc/kivoran/examples/KIVORAN.CFG "$1/"
  kivoran -C "$1" import "$work/records.csv" >/dev/null || fail "the import into $1 failed"
}

printf 'Name,Phone,E-mail,Address,City,Notes\r\n%s\r\n%s\r\n' \
  'Émile Zola,555-0102,emile@example.org,2 Rue,Paris,' \
  '"Lee, Ann",555-0101,ann@example.org,1 Main St,Springfield,"say ""hi"""' >records.csv
