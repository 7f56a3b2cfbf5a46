// SPDX-License-Identifier: MIT
#include "base/stop_request.h"

#include <atomic>

namespace kivoran {
namespace {

// Holds one process-wide flag that a signal handler sets and long work polls. Relaxed order is
// enough, since the flag announces no other data.
std::atomic<bool> gStopRequested{false};
// A lock could deadlock a handler that interrupted its holder.
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void noteStopRequest() noexcept { gStopRequested.store(true, std::memory_order_relaxed); }
bool stopRequested() noexcept { return gStopRequested.load(std::memory_order_relaxed); }
void clearStopRequest() noexcept { gStopRequested.store(false, std::memory_order_relaxed); }

}  // namespace kivoran
