// SPDX-License-Identifier: MIT
#pragma once
// A name as the parts of N (family, given, additional, prefix, suffix), for
// a card whose name changed: N must say what FN says, or a phone, which
// shows N, keeps the old name. Pure.
#include <string>
#include <string_view>
#include <vector>

namespace kivoran::records {

// The parts of N for name, keeping those of the card's old N (its
// components, family first) that still fit: the prefix and suffix where
// the name still begins and ends with them, a family or given name of
// several words where the name still holds them. Otherwise the last word
// is the family name, the first the given name, the words between the
// additional names; a name of one word is a family name (a given name when
// it was the old given name). Always five components.
std::vector<std::string> structuredNameOf(std::string_view name, const std::vector<std::string>& old);

}  // namespace kivoran::records
