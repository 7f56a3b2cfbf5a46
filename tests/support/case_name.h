// SPDX-License-Identifier: MIT
#pragma once
// Names of parameterized cases in the test list, made from the case's own
// description so that the list and a failure say which case it is.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kivoran::testing {

// A description as a test name: each word begins with a capital, and only
// letters and digits are kept ("no file" gives NoFile, "Ctrl+F4" CtrlF4).
std::string caseName(std::string_view description);

// The name generator for INSTANTIATE_TEST_SUITE_P of cases that describe
// themselves in a member `what`.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return caseName(info.param.what);
  }
};

}  // namespace kivoran::testing
