// SPDX-License-Identifier: MIT
#pragma once
// The control characters that files, terminal bytes and typed keys give a
// meaning to, each named once. As char, they compare with bytes and with
// characters (char32_t) alike.
namespace kivoran {

inline constexpr char kNul = '\x00';
inline constexpr char kBackspace = '\x08';
inline constexpr char kTab = '\x09';
inline constexpr char kLf = '\x0a';
inline constexpr char kCr = '\x0d';  // also Enter, as a key's character
inline constexpr char kEsc = '\x1b';
inline constexpr char kDel = '\x7f';  // what most terminals send for Backspace

}  // namespace kivoran
