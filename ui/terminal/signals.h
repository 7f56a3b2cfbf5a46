// SPDX-License-Identifier: MIT
#pragma once
// The process-wide side of the real terminal: signals, the emergency
// restore and the writes to the terminal. SIGTERM, SIGHUP, SIGINT and
// SIGQUIT only note a terminate request; SIGCONT notes that the program was
// continued, and SIGWINCH (after curses' own handler) that the size changed;
// all of them wake the event loop through a self-pipe. SIGTSTP hands the terminal back to the shell
// (the restore bytes, the shell's tty modes), stops, and on continuing takes
// it again (the program's tty modes, the resume bytes). A fatal signal,
// std::terminate and exit() first write the prepared restore bytes and put
// back the shell's tty modes. The handlers use async-signal-safe calls only.
// One terminal at a time uses this; nothing here calls curses.
#include <cstddef>
#include <string_view>

namespace kivoran::ui::terminal_signals {

// Before curses starts, so that it leaves these signals to us: opens the
// wake-up pipe, clears the requests and installs the terminate and stop
// handlers. Throws Failure when no pipe can be had.
void installBeforeStart();
// After curses has started (it has put its SIGWINCH handler in place): chains
// SIGWINCH, installs the fatal-signal, SIGCONT and std::terminate handlers
// and, once per process, the exit hook.
void installAfterStart();
// Puts every handler back as it was and closes the pipe. Safe after
// installBeforeStart() alone.
void uninstall();

// The read end of the wake-up pipe, for poll(); and emptying it after a wake.
int wakeFd();
void drainWakeups();

// Stops the program as SIGTSTP from the terminal would (the suspend key):
// the shell has the terminal until the program is continued, and then
// takeContinued() is true. Returns once continued.
void suspend();

// A terminate signal arrived since installBeforeStart().
bool terminateRequested();
// The program was continued after a stop since the last call; clears the note.
bool takeContinued();
// The terminal changed size (SIGWINCH) since the last call; clears the note.
bool takeResized();

// The emergency restore: the tty's modes as the shell had them (before curses
// changes them), the bytes that undo curses' screen set-up (cut at the
// capacity), and whether a restore is due at all. For a stop, also the
// program's modes (once curses has set them) and the bytes that set the
// screen up again.
inline constexpr std::size_t kRestoreBytesCapacity = 512;
void saveShellModes(int ttyFd);
void saveProgramModes();
void setRestoreBytes(std::string_view bytes);
void setResumeBytes(std::string_view bytes);
void armRestore();
void disarmRestore();
// Writes the restore bytes and sets the shell's modes, once; does nothing
// when not armed. Async-signal-safe.
void emergencyRestore();

// Writes all the bytes to stdout in as few write() calls as the tty takes
// (one, unless it takes only part), going on after EINTR and waiting while
// it is full; a SIGTSTP that comes meanwhile takes effect after the last
// byte, so that the stop's restore bytes never land inside a control
// sequence. False when the tty failed.
bool writeToTerminal(std::string_view bytes);

}  // namespace kivoran::ui::terminal_signals
