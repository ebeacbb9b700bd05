// Script case files: every NAME.pas of a folder with its expected output in
// NAME.out. An expected last line ending in "..." matches any text that
// starts with it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qel::test::cases {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The case names of a folder, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".pas") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline void ExpectOutput(const std::string& actual, const std::string& expected) {
  const std::string ellipsis = "...\n";
  if (expected.size() >= ellipsis.size() &&
      expected.compare(expected.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
    const std::string prefix = expected.substr(0, expected.size() - ellipsis.size());
    EXPECT_EQ(actual.substr(0, prefix.size()), prefix) << "whole output:\n" << actual;
  } else {
    EXPECT_EQ(actual, expected);
  }
}

// A case name as a test name: letters and digits, the rest '_'.
inline std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

}  // namespace qel::test::cases
