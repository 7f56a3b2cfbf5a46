// SPDX-License-Identifier: MIT
#pragma once
// A field as the tests compare it: without the spaces that fill it to 35.
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace kivoran::testing {

inline std::string trimmed(std::string_view text) { return std::string(withoutTrailingSpaces(text)); }

}  // namespace kivoran::testing
