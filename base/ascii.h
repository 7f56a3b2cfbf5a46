// SPDX-License-Identifier: MIT
#pragma once
// Letter case of ASCII letters only: names of forms, controls, menu entries,
// indexes and files compare this way, whatever the locale says. And the
// trailing spaces of a text.
#include <string>
#include <string_view>

namespace kivoran {

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char32_t lowerAscii(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// The text without the spaces (ASCII 32 only) at its end: how fields and
// keys compare, how a field is stored and how long a line counts.
constexpr std::string_view withoutTrailingSpaces(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

// The text with its ASCII letters in upper (lower) case.
inline std::string upperAsciiText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperAscii(c);
  return out;
}
inline std::string lowerAsciiText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// The text without the blanks (spaces and tabs) at either end.
constexpr std::string_view trimmedBlanks(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace kivoran
