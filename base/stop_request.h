// SPDX-License-Identifier: MIT
#pragma once
// A request to end the program, noted by a signal handler and seen by work
// that runs long without coming back to the event loop: a statement of the
// table engine checks it as it runs and gives up, so that SIGTERM ends the
// program even in the middle of a slow query.
namespace kivoran {

// Async-signal-safe.
void noteStopRequest() noexcept;
bool stopRequested() noexcept;
void clearStopRequest() noexcept;

}  // namespace kivoran
