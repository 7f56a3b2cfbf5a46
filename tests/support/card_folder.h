// SPDX-License-Identifier: MIT
#pragma once
// A card file folder and a folder of cards beside it, for the stories of
// kivoran sync and export --vdir: three records (Adams, Baker, Clark) under
// named fields, an empty vdir, and the ways a test looks at both sides and
// changes them as a phone, a server or the record form would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/contact_tables.h"
#include "support/temp_folder.h"

namespace kivoran::testing {

// Name, Phone, E-mail, Address, Notes, Company.
inline constexpr std::string_view kCardFieldSettings =
    "\"Name\",\"Phone\",\"E-mail\",\"Address\",\"Notes\",\"Company\",\"LPT1\"\r\n";

class CardFolderTest : public ::testing::Test {
 public:
  void SetUp() override;

  // kivoran -C <folder> sync <vdir> more...
  CommandRun sync(const std::vector<std::string>& more = {}) const;
  // kivoran -C <folder> export --vdir <vdir> more...
  CommandRun exportToVdir(const std::vector<std::string>& more = {}) const;

  // The card files of the vdir, sorted.
  std::vector<std::string> files() const;
  // The file whose card has this FN; empty when none has.
  std::string fileOf(std::string_view name) const;
  std::string read(const std::string& file) const;
  void write(const std::string& file, std::string_view bytes) const;

  // Field 1 of every record, in its order.
  std::vector<std::string> names() const;
  // The record whose field 1 is name; fails the test when there is none.
  records::ContactValues record(std::string_view name) const;
  // Sets field n (1..6) of the record whose field 1 is name, as a Save does.
  void setField(std::string_view name, int n, std::string_view value) const;
  void deleteRecord(std::string_view name) const;

  TempFolder folder_;
  std::filesystem::path vdir_ = folder_ / "cards";
};

}  // namespace kivoran::testing
