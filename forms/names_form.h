// SPDX-License-Identifier: MIT
#pragma once
// The names by which other modules reach the record form: box n shows field
// n, label n names it with a colon, and option n sorts by it with the
// field's name as its caption. Nothing heavier than <string_view>, so that
// naming the record form pulls in neither the toolkit nor the table.
#include <array>
#include <cstddef>
#include <string_view>

namespace kivoran {

struct NamesForm {
  static constexpr std::string_view kForm = "Names";
  static constexpr std::array<std::string_view, 6> kFieldBox = {"Text1", "Text2", "Text3",
                                                                "Text4", "Text5", "Text6"};
  static constexpr std::array<std::string_view, 6> kFieldLabel = {"Label1", "Label2", "Label3",
                                                                  "Label4", "Label5", "Label6"};
  static constexpr std::array<std::string_view, 6> kSortOption = {"Option1", "Option2", "Option3",
                                                                  "Option4", "Option5", "Option6"};
  // Field n (1..6) of the lists above.
  static constexpr std::string_view fieldBox(int n) { return kFieldBox[static_cast<std::size_t>(n - 1)]; }
  static constexpr std::string_view fieldLabel(int n) { return kFieldLabel[static_cast<std::size_t>(n - 1)]; }
  static constexpr std::string_view sortOption(int n) { return kSortOption[static_cast<std::size_t>(n - 1)]; }
};

}  // namespace kivoran
