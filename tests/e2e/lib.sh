# SPDX-License-Identifier: MIT
# Helpers for the end-to-end tests: the real program in a private tmux server
# (its own socket, no configuration file) at 80 x 25 (or E2E_COLUMNS x
# E2E_ROWS) in the locale C.UTF-8 (or E2E_LOCALE), in a fresh temporary
# folder that is removed, with the server, when the script ends.
#
#   . "$(dirname "$0")/lib.sh"
#   e2e_prepare                    # optional: make $E2E_WORK_DIR to put files in
#   e2e_start "$1"                 # start the program in the pane
#   e2e_wait_for "Press Enter"     # poll the pane for a text
#   e2e_send Enter                 # tmux key names: Enter, C-p, M-x, F10 ...
#   e2e_send_esc                   # Esc alone (not e2e_send Escape: see there)
#   e2e_wait_status                # the program's exit status, once it ended
#   e2e_check_restored             # the shell's screen and tty modes are back
#
# For scripts without the pane, and for the servers a story talks to:
#   e2e_temp_dir                   # $E2E_DIR and $E2E_WORK_DIR alone, no tmux
#   e2e_binary "$1"                # $bin: the program under test, an absolute path
#   e2e_free_port                  # a TCP port free on 127.0.0.1 just now
#   e2e_server PID                 # stopped by its pid at exit, in every outcome
#   e2e_skip REASON                # exit 77: the machine cannot run the story

E2E_TIMEOUT_SECONDS=${E2E_TIMEOUT_SECONDS:-10}
E2E_POLL_SECONDS=0.05
E2E_SESSION=e2e
E2E_BEFORE_MARKER="e2e-shell-before-program"
E2E_AFTER_MARKER="e2e-shell-after-program"
E2E_DIR=""
E2E_WORK_DIR=""
E2E_SOCKET=""
E2E_SERVER_PIDS=()

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
  e2e_stop_servers
  if [ -n "$E2E_SOCKET" ]; then
    local socket_path
    socket_path=$(e2e_tmux display-message -p '#{socket_path}' 2>/dev/null)
    e2e_tmux kill-server >/dev/null 2>&1
    # tmux leaves the socket file of a killed server behind.
    if [ -n "$socket_path" ]; then rm -f "$socket_path"; fi
  fi
  if [ -n "$E2E_DIR" ]; then rm -rf "$E2E_DIR"; fi
}

# The pane as text; with -e, with its colours and attributes as escape sequences.
e2e_capture() { e2e_tmux capture-pane -p -t "$E2E_SESSION" "$@"; }

# One row of the pane (row 0 is the top), with -e as e2e_capture.
e2e_row() {
  local row=$1
  shift
  e2e_capture "$@" | sed -n "$((row + 1))p"
}

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "$E2E_SOCKET" ] && e2e_tmux has-session -t "$E2E_SESSION" 2>/dev/null; then
    echo "---- pane ----" >&2
    e2e_capture >&2
    echo "--------------" >&2
  fi
  exit 1
}

e2e_pass() { echo "PASS: $*"; }

# What the machine lacks to run the story; CTest counts 77 as skipped.
e2e_skip() {
  echo "SKIP: $*"
  exit 77
}

e2e_binary() {
  bin=$(realpath "$1" 2>/dev/null) && [ -x "$bin" ] || { echo "FAIL: no program to test at '$1'" >&2; exit 1; }
}

# A port nothing listens on at 127.0.0.1 now, chosen by the kernel.
e2e_free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])' ||
    e2e_fail "no free port on 127.0.0.1"
}

# A server the script started in the background, to be stopped at exit.
e2e_server() { E2E_SERVER_PIDS+=("$1"); }

# Each server gets SIGCONT (a story may have stopped it) and SIGTERM, then
# SIGKILL if it is still there 5 s later, and is reaped.
e2e_stop_servers() {
  local pid killer
  for pid in "${E2E_SERVER_PIDS[@]}"; do
    kill -CONT "$pid" 2>/dev/null
    kill -TERM "$pid" 2>/dev/null || continue
    (sleep 5 && kill -KILL "$pid" 2>/dev/null) &
    killer=$!
    wait "$pid" 2>/dev/null
    kill "$killer" 2>/dev/null
    wait "$killer" 2>/dev/null
  done
  E2E_SERVER_PIDS=()
}

e2e_send() { e2e_tmux send-keys -t "$E2E_SESSION" "$@"; }

# Esc on its own: a key that follows Esc within 50 ms is read as Alt+key, as
# a terminal sends it, so give the program time to take this Esc as the Esc key.
e2e_send_esc() {
  e2e_send Escape
  sleep 0.15
}

e2e_now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Poll until the command succeeds; fail with the description after the timeout.
e2e_wait_until() {
  local description=$1
  shift
  local deadline=$(($(e2e_now_ms) + E2E_TIMEOUT_SECONDS * 1000))
  until "$@"; do
    if [ "$(e2e_now_ms)" -ge "$deadline" ]; then
      e2e_fail "timed out after ${E2E_TIMEOUT_SECONDS} s waiting for: $description"
    fi
    sleep "$E2E_POLL_SECONDS"
  done
}

e2e_pane_has() { e2e_capture | grep -qF -- "$1"; }
e2e_pane_lacks() { ! e2e_pane_has "$1"; }
e2e_row_matches() { e2e_row "$1" | grep -qE -- "$2"; }

e2e_wait_for() { e2e_wait_until "\"$1\" on the screen" e2e_pane_has "$1"; }
e2e_wait_gone() { e2e_wait_until "\"$1\" to leave the screen" e2e_pane_lacks "$1"; }
e2e_wait_row() { e2e_wait_until "row $1 to match /$2/" e2e_row_matches "$1" "$2"; }

# The pane, colours included, stays exactly as it is for the given seconds:
# for keys that must do nothing.
e2e_expect_unchanged() {
  local seconds=$1 description=$2 before deadline
  before=$(e2e_capture -e)
  deadline=$(($(e2e_now_ms) + $(awk "BEGIN { print int($seconds * 1000) }")))
  while [ "$(e2e_now_ms)" -lt "$deadline" ]; do
    [ "$(e2e_capture -e)" = "$before" ] || e2e_fail "$description changed the screen"
    sleep "$E2E_POLL_SECONDS"
  done
}

e2e_program_ended() { [ -f "$E2E_DIR/status.file" ]; }

# Wait for the program to end and print its exit status.
e2e_wait_status() {
  e2e_wait_until "the program to end" e2e_program_ended
  sed -n 's/^status=//p' "$E2E_DIR/status.file"
}

# After the program ended: the pane is back on the shell's screen (the marker
# printed before the program shows again, so the alternate screen was left),
# the cursor is visible, mouse reporting and keypad mode are off and the tty
# modes are as before.
e2e_check_restored() {
  e2e_wait_for "$E2E_AFTER_MARKER"
  e2e_pane_has "$E2E_BEFORE_MARKER" || e2e_fail "the shell's screen did not come back after the program"
  local flags
  flags=$(e2e_tmux display-message -p -t "$E2E_SESSION" \
    'alternate=#{alternate_on} cursor=#{cursor_flag} mouse=#{mouse_any_flag} keypad=#{keypad_flag}')
  [ "$flags" = "alternate=0 cursor=1 mouse=0 keypad=0" ] || e2e_fail "terminal left in a changed state: $flags"
  cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" ||
    e2e_fail "tty modes changed: $(cat "$E2E_DIR/stty.before") -> $(cat "$E2E_DIR/stty.after")"
}

# The 256-colour terminal type most users have; every Debian system has its
# terminfo.
e2e_terminal_type() { echo xterm-256color; }

# The temporary folder and its empty $E2E_WORK_DIR, removed at exit with
# the servers and the pane.
e2e_temp_dir() {
  [ -z "$E2E_DIR" ] || return 0
  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kivoran-e2e.XXXXXX") || { echo "FAIL: mktemp -d failed" >&2; exit 1; }
  E2E_WORK_DIR=$E2E_DIR/work
  mkdir "$E2E_WORK_DIR"
  trap e2e_cleanup EXIT
  trap 'exit 1' INT TERM HUP
}

# Make the temporary folder; the program will run in $E2E_WORK_DIR, which a
# script may fill (a settings file, a data file) before e2e_start.
e2e_prepare() {
  [ -z "$E2E_SOCKET" ] || return 0
  command -v tmux >/dev/null 2>&1 || { echo "FAIL: tmux is not installed; the end-to-end tests need it" >&2; exit 1; }
  unset TMUX
  # The program's colours as the tests expect them, whatever the user's NO_COLOR.
  unset NO_COLOR
  e2e_temp_dir
  E2E_SOCKET="kivoran-e2e-$$-$RANDOM$RANDOM"
}

# Start the program at the given path in the pane. The shell around it notes
# the tty modes before and after, prints a marker before and after, records
# the exit status and keeps the pane open once the program has ended.
e2e_start() {
  local program=$1
  [ -n "$program" ] && [ -x "$program" ] || { echo "FAIL: no program to test at '$program'" >&2; exit 1; }
  program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
  e2e_prepare
  {
    echo "cd '$E2E_WORK_DIR' || exit 1"
    echo "stty -g > '$E2E_DIR/stty.before'"
    echo "printf '%s\\n' '$E2E_BEFORE_MARKER'"
    # E2E_LIMITS: shell commands for the program alone, such as "ulimit -f 20".
    echo "( ${E2E_LIMITS:-:}; exec '$program' )"
    echo "echo \"status=\$?\" > '$E2E_DIR/status.part' && mv '$E2E_DIR/status.part' '$E2E_DIR/status.file'"
    echo "stty -g > '$E2E_DIR/stty.after'"
    echo "printf '%s\\n' '$E2E_AFTER_MARKER'"
    echo "exec sleep 3600"
  } >"$E2E_DIR/run.sh"
  local locale=${E2E_LOCALE:-C.UTF-8}
  e2e_tmux new-session -d -s "$E2E_SESSION" -x "${E2E_COLUMNS:-80}" -y "${E2E_ROWS:-25}" \
    "env TERM=$(e2e_terminal_type) LANG=$locale LC_ALL=$locale sh '$E2E_DIR/run.sh'" ||
    e2e_fail "tmux could not start a session"
}

# The pane takes a new size, as a terminal window does when dragged.
e2e_resize() { e2e_tmux resize-window -t "$E2E_SESSION" -x "$1" -y "$2"; }

# Closes a start-up message box showing TEXT with Enter.
e2e_answer_box() {
  e2e_wait_for "$1"
  e2e_send Enter
  e2e_wait_gone "$1"
}

# Presses the start screen's button and waits for the whole menu bar.
e2e_pass_start_screen() {
  e2e_wait_for "Press Enter"
  e2e_send Enter
  e2e_wait_row 0 'EXit +Print +Help +Options +Configure'
  e2e_wait_gone "Press Enter"
}

# The record form's first box (field 1) as the pane shows it, without its
# filling spaces: the form's client area starts at row 6, column 6.
e2e_name_box() { e2e_row 8 | cut -c 19-54 | sed 's/ *$//'; }
e2e_name_box_is() { [ "$(e2e_name_box)" = "$1" ]; }
e2e_wait_name_box() { e2e_wait_until "the name box to show \"$1\"" e2e_name_box_is "$1"; }

# Closes the program's pane and starts the program again in the same folder.
e2e_restart() {
  e2e_tmux kill-session -t "$E2E_SESSION" >/dev/null 2>&1 || e2e_fail "could not close the first session"
  rm -f "$E2E_DIR/status.file" "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
  e2e_start "$1"
}
