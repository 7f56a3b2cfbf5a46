// SPDX-License-Identifier: MIT
#pragma once
// The generated contact tables the benchmarks work on: card i of a table of
// n records is always the same, and each table is made once and kept in a
// cache folder (the build folder), as people-<n>.mdb.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kivoran::bench {

// A well-mixed 64-bit hash of x.
std::uint64_t mix(std::uint64_t x);

// Card number i of a generated table. Names repeat now and then; F6 is empty
// on every card, as unused fields are, which makes a long run of equal values.
std::array<std::string, 6> cardFields(std::uint64_t i);

// The cached table of n records in the folder, generated first when it is not
// there yet (a million records take a while). The caller copies it before
// changing it.
std::filesystem::path cachedTable(const std::filesystem::path& folder, std::int64_t n);

// The same table with its search index built (people-<n>-indexed.mdb), made
// from it once and kept beside it; how long the building took, in seconds,
// is kept in people-<n>-indexed.seconds.
std::filesystem::path cachedIndexedTable(const std::filesystem::path& folder, std::int64_t n);

}  // namespace kivoran::bench
