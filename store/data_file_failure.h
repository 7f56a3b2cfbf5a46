// SPDX-License-Identifier: MIT
#pragma once
// What the user is told of a failure of the data file. Another program that
// holds the file's lock past the busy time-out makes SQLite say "database is
// locked", which names neither the file nor what to do: that one is told as
// kDataFileInUse. The form modules and the sub-commands both tell failures
// through here, so the words are the same wherever the lock is met.
#include <string>
#include <string_view>

#include "base/failure.h"

namespace kivoran::records {

inline constexpr std::string_view kDataFileInUse =
    "KIVORAN.MDB is in use by another program; try again in a moment";

// Whether the failure is the engine's, saying another program holds the lock.
bool isDataFileInUse(const Failure& failure);

// The failure's text as the user reads it: kDataFileInUse for a lock held
// elsewhere, else the failure's own text.
std::string userText(const Failure& failure);

}  // namespace kivoran::records
