# SPDX-License-Identifier: MIT
# Printing through a real print queue: a cupsd of the test's own (its
# configuration, spool and logs in the test's folder, listening on
# 127.0.0.1 at a free port alone) with a queue on the PDF printer driver,
# whose pages land in the test's folder, and the program printing to it
# through KIVORAN_LPT1='lp -h HOST -d QUEUE', as the README has it.
#
# The driver's pages carry their text as drawn glyphs that no tool reads
# back, so a page is held against the page of a reference: the same lines
# with LF line ends, sent to the same queue with lp. The two rendered alike
# mean the printout's lines are there, in their columns, with nothing the
# CR could leave (no ^M, no doubled lines); the positions of the words say
# that the empty lines the printout begins with and the envelope's column
# 37 are kept.
#
# The driver reads its settings from /etc/cups alone: cupsd runs in a mount
# namespace of its own, where a file of the test's is mounted over them.
# Usage: bash print_queue_e2e.sh <path-to-kivoran>
. "$(dirname "$0")/lib.sh"

readonly NOT_READY="Printer is not Ready - Check and try again."
readonly QUEUE=kivoran
readonly PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
readonly DRIVER_SETTINGS=/etc/cups/cups-pdf.conf
readonly NAMES=("Name" "Street" "Town" "County" "Country" "Notes")
readonly FIELDS=("Pat Smith" "12 High Street" "Riverside" "Southshire" "Country" "")

[ "$(id -u)" -eq 0 ] || e2e_skip "cupsd on a configuration of its own and the PDF driver's backend need root"
for tool in cupsd lp lpadmin lpstat cupsenable cupsdisable cupsaccept cupsreject pdfinfo pdftoppm pdftotext; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is missing (scripts/install-deps.sh installs it)"
done
[ -x /usr/lib/cups/backend/cups-pdf ] && [ -f "$PPD" ] && [ -f "$DRIVER_SETTINGS" ] ||
  e2e_fail "the PDF printer driver is missing (scripts/install-deps.sh installs printer-driver-cups-pdf)"
unshare --mount --propagation private true 2>/dev/null ||
  e2e_skip "no mount namespace can be made here, and the PDF driver reads its settings from /etc/cups alone"
e2e_binary "$1"
e2e_prepare

cups=$E2E_DIR/cups
pages=$E2E_DIR/pages
# The filters run as the user lp, which must reach the spool.
chmod 755 "$E2E_DIR"
mkdir -p "$cups/root/ppd" "$cups/root/ssl" "$cups/spool/tmp" "$cups/cache" "$cups/state" "$cups/log" "$pages"
chmod 1777 "$cups/spool/tmp" "$pages"
port=$(e2e_free_port) || exit 1
host=127.0.0.1:$port

# Every file cupsd reads or writes is in the test's folder; it shares no
# socket, printcap or state with a cupsd of the system's.
start_cupsd() {
  cat >"$cups/root/cups-files.conf" <<CONF
ServerRoot $cups/root
RequestRoot $cups/spool
TempDir $cups/spool/tmp
CacheDir $cups/cache
StateDir $cups/state
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
Printcap $cups/state/printcap
SystemGroup root
CONF
  cat >"$cups/root/cupsd.conf" <<CONF
Listen $host
LogLevel info
DefaultAuthType None
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
  cat >"$cups/root/cups-pdf.conf" <<CONF
Out $pages
Spool $cups/spool/cups-pdf
Log $cups/log
Grp root
CONF
  unshare --mount --propagation private sh -c \
    "mount --bind '$cups/root/cups-pdf.conf' '$DRIVER_SETTINGS' && exec cupsd -f -c '$cups/root/cupsd.conf' -s '$cups/root/cups-files.conf'" \
    >"$cups/log/cupsd.out" 2>&1 &
  cupsd_pid=$!
  e2e_server "$cupsd_pid"
  for _ in $(seq 1 100); do
    lpstat -h "$host" -r >/dev/null 2>&1 && return 0
    kill -0 "$cupsd_pid" 2>/dev/null || e2e_fail "cupsd ended: $(cat "$cups/log/cupsd.out" "$cups/log/error_log" 2>/dev/null)"
    sleep 0.1
  done
  e2e_fail "cupsd did not answer at $host: $(tail -5 "$cups/log/error_log")"
}

page_count() { find "$pages" -name '*.pdf' | wc -l; }
queue_empty() { [ -z "$(lpstat -h "$host" -o "$QUEUE" 2>/dev/null)" ]; }
queue_holds_one() { [ "$(lpstat -h "$host" -o "$QUEUE" 2>/dev/null | wc -l)" -eq 1 ]; }
pages_done() { [ "$(page_count)" -ge "$1" ] && queue_empty; }

# Waits for the page count to reach the number given, then prints the newest
# page's path.
wait_page() {
  E2E_TIMEOUT_SECONDS=60 e2e_wait_until "page $1 of the queue: $(tail -3 "$cups/log/error_log")" pages_done "$1"
  ls -t "$pages"/*.pdf | head -1
}

# The page of the lines of a file, with LF line ends, sent with lp.
reference_page() {
  local count
  count=$(page_count)
  tr -d '\r' <"$1" | lp -h "$host" -d "$QUEUE" -t reference >/dev/null || e2e_fail "lp of the reference failed"
  wait_page $((count + 1))
}

# "xMin yMin" of each word of a page, in points from the page's top left.
word_boxes() {
  pdftotext -bbox "$1" - 2>/dev/null | sed -n 's/.*<word xMin="\([-0-9.]*\)" yMin="\([-0-9.]*\)".*/\1 \2/p'
}
first_word() { word_boxes "$1" | head -1; }
text_lines() { word_boxes "$1" | awk '{ print int($2 + 0.5) }' | sort -un | wc -l; }

same_look() {
  pdftoppm -r 50 -gray -singlefile "$1" "$E2E_DIR/look1" 2>/dev/null &&
    pdftoppm -r 50 -gray -singlefile "$2" "$E2E_DIR/look2" 2>/dev/null &&
    cmp -s "$E2E_DIR/look1.pgm" "$E2E_DIR/look2.pgm"
}

# The page holds one sheet that looks exactly like the reference's.
expect_page() {
  local page=$1 reference=$2 what=$3
  [ "$(pdfinfo "$page" | sed -n 's/^Pages: *//p')" = 1 ] || e2e_fail "$what is not one page: $(pdfinfo "$page")"
  same_look "$page" "$reference" ||
    e2e_fail "$what does not look like its lines sent with LF line ends (rendered at 50 dpi)"
}

start_cupsd
lpadmin -h "$host" -p "$QUEUE" -E -v cups-pdf:/ -P "$PPD" 2>/dev/null || e2e_fail "lpadmin could not add the queue"

{
  printf '"%s",' "${NAMES[@]}"
  printf '"LPT1"\r\n'
} >"$E2E_WORK_DIR/KIVORAN.CFG"
{
  (IFS=,; echo "${NAMES[*]}")
  (IFS=,; echo "${FIELDS[*]}")
} >"$E2E_DIR/in.csv"
"$bin" -C "$E2E_WORK_DIR" import "$E2E_DIR/in.csv" >/dev/null || e2e_fail "the import of the record failed"
{
  printf '\r\n\r\n'
  for n in 0 1 2 3 4 5; do printf '  %-12s: %-35s\r\n' "${NAMES[n]}" "${FIELDS[n]}"; done
} >"$E2E_DIR/record.txt"
{
  printf '\r\n%.0s' 1 2 3 4 5 6 7 8 9 10
  for n in 0 1 2 3 4; do printf '%36s%-35s\r\n' "" "${FIELDS[n]}"; done
  printf '\r\n%.0s' 1 2 3 4 5
} >"$E2E_DIR/envelope.txt"

export KIVORAN_LPT1="lp -h $host -d $QUEUE"
# Long enough for lp on a busy machine, short enough to wait for below.
export KIVORAN_PRINT_TIMEOUT=5
e2e_start "$bin"
e2e_pass_start_screen
e2e_wait_name_box "${FIELDS[0]}"

e2e_send C-p
record=$(wait_page 1)
expect_page "$record" "$(reference_page "$E2E_DIR/record.txt")" "the record's page"
[ "$(text_lines "$record")" -eq 6 ] || e2e_fail "the record's page has $(text_lines "$record") lines of text, not 6"
# The same lines without the two empty ones start two lines (12 pt each) higher.
tail -n +3 "$E2E_DIR/record.txt" >"$E2E_DIR/record-unspaced.txt"
read -r record_x record_y <<<"$(first_word "$record")"
read -r _ unspaced_y <<<"$(first_word "$(reference_page "$E2E_DIR/record-unspaced.txt")")"
[ "$(awk -v a="$record_y" -v b="$unspaced_y" 'BEGIN { print int(a - b + 0.5) }')" = 24 ] ||
  e2e_fail "the record's first line is at $record_y pt, without the empty lines at $unspaced_y pt"
e2e_pass "Ctrl+P prints the record as one page of its six lines below two empty ones, with no trace of the CRs"

e2e_send C-a
envelope=$(wait_page 4)
expect_page "$envelope" "$(reference_page "$E2E_DIR/envelope.txt")" "the envelope's page"
[ "$(text_lines "$envelope")" -eq 5 ] || e2e_fail "the envelope's page has $(text_lines "$envelope") lines of text, not 5"
# Column 37 is 34 columns right of the record's column 3, at 10 columns an inch.
read -r envelope_x _ <<<"$(first_word "$envelope")"
[ "$(awk -v a="$envelope_x" -v b="$record_x" 'BEGIN { print int((a - b) / 7.2 + 0.5) }')" = 34 ] ||
  e2e_fail "the envelope's address starts at $envelope_x pt, the record's names at $record_x pt"
e2e_pass "Ctrl+A prints the envelope as one page, its five lines from column 37 after ten empty ones"

# A stopped queue takes the job and holds it: lp succeeds, so no message;
# the page comes out once the queue is started again.
cupsdisable -h "$host" "$QUEUE" || e2e_fail "cupsdisable failed"
e2e_send C-p
e2e_wait_until "the job held in the stopped queue" queue_holds_one
e2e_expect_unchanged 0.5 "a printout held in a stopped queue"
e2e_pane_lacks "$NOT_READY" || e2e_fail "a stopped queue that took the job gave the printer message"
[ "$(page_count)" -eq 5 ] || e2e_fail "a stopped queue printed"
cupsenable -h "$host" "$QUEUE" || e2e_fail "cupsenable failed"
same_look "$(wait_page 6)" "$record" || e2e_fail "the held job's page is not the record's"
e2e_pass "a stopped queue (cupsdisable) holds the record silently and prints it once started (cupsenable)"

# A queue that refuses jobs makes lp fail: the printer message.
cupsreject -h "$host" "$QUEUE" || e2e_fail "cupsreject failed"
e2e_send C-p
e2e_wait_for "$NOT_READY"
e2e_pane_has "Error!" || e2e_fail "the printer message has not the title \"Error!\""
e2e_send Enter
e2e_wait_gone "$NOT_READY"
cupsaccept -h "$host" "$QUEUE" || e2e_fail "cupsaccept failed"
e2e_pass "a queue that refuses jobs (cupsreject) gives the printer message"

# A print server that never answers: lp waits, the print time-out ends it
# without a message, and the keys typed meanwhile are then taken.
kill -STOP "$cupsd_pid"
e2e_send C-p
e2e_send M-p
E2E_TIMEOUT_SECONDS=20 e2e_wait_for "Printer Setup"
e2e_pane_lacks "$NOT_READY" || e2e_fail "the time-out gave the printer message"
e2e_send_esc
e2e_wait_gone "Printer Setup"
kill -CONT "$cupsd_pid"
e2e_send C-p
same_look "$(wait_page 7)" "$record" || e2e_fail "the page after the time-out is not the record's"
e2e_pass "a print server that never takes the job is given up at the time-out, silently, and the next job prints"

e2e_send M-x
status=$(e2e_wait_status)
[ "$status" = 0 ] || e2e_fail "Alt+X ended with status $status"
e2e_check_restored
