// SPDX-License-Identifier: MIT
#pragma once
// Matchers for code that must fail with a Failure:
//   EXPECT_THAT([&] { table.open(path); },
//               ThrowsFailure(error::kDatabase, StrEq("file is not a database")));
// A mismatch says whether nothing was thrown, something else, or a Failure
// of another number or text.
#include <gmock/gmock.h>

#include "base/failure.h"

namespace kivoran::testing {

// A Failure of the error number whose text matches `text`.
template <class TextMatcher>
auto ThrowsFailure(int number, TextMatcher text) {
  return ::testing::Throws<Failure>(::testing::AllOf(::testing::Property("number", &Failure::number, number),
                                                     ::testing::Property("text", &Failure::what, text)));
}

// A Failure of the error number, whatever its text.
inline auto ThrowsFailure(int number) {
  return ::testing::Throws<Failure>(::testing::Property("number", &Failure::number, number));
}

}  // namespace kivoran::testing
