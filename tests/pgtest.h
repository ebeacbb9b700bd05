// What every test that needs the PostgreSQL server shares.
//
// The server's libpq connection string comes in QEL_TEST_PG. A test that
// finds it empty is skipped with a message, unless QEL_REQUIRE_PG=1 (the CI
// run), where it fails instead: a CI run never passes with its database
// tests skipped. Start a test body, or a fixture's SetUp, with QEL_NEED_PG(),
// or derive the fixture from PgTest.
//
// Test programs run side by side against one server, so every table a test
// makes has a name unique to its process (UniqueName).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

namespace qel::pgtest {

inline std::string ConnectionString() {
  const char* value = std::getenv("QEL_TEST_PG");
  return value ? value : "";
}

inline bool Required() {
  const char* value = std::getenv("QEL_REQUIRE_PG");
  return value && std::string(value) == "1";
}

// The keywords and values of a libpq connection string ("host=... port=...";
// a value may be quoted with ' and escape ' and \ with a backslash).
inline std::map<std::string, std::string> Settings(const std::string& text = ConnectionString()) {
  std::map<std::string, std::string> settings;
  std::size_t i = 0;
  auto blank = [&] { return i < text.size() && std::isspace(static_cast<unsigned char>(text[i])); };
  while (i < text.size()) {
    while (blank()) ++i;
    const std::size_t equals = text.find('=', i);
    if (equals == std::string::npos) break;
    std::string key = text.substr(i, equals - i);
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
    i = equals + 1;
    while (blank()) ++i;
    std::string value;
    if (i < text.size() && text[i] == '\'') {
      for (++i; i < text.size() && text[i] != '\''; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i];
      }
      ++i;
    } else {
      while (i < text.size() && !blank()) value += text[i++];
    }
    settings[key] = value;
  }
  return settings;
}

// The setting of that keyword; empty when the string has none.
inline std::string Setting(const std::string& key) {
  const auto settings = Settings();
  const auto found = settings.find(key);
  return found == settings.end() ? std::string() : found->second;
}

// The name with this process's number: no other test program running at
// the same time makes a table of that name.
inline std::string UniqueName(const std::string& prefix) {
  return prefix + "_" + std::to_string(::getpid());
}

// Test programs that change the server's login rules (pg_hba.conf) take this
// session-level advisory lock first and keep it until their rules are gone
// again: one program's restore of the file must not drop another's lines.
inline const char* const kLoginRulesLock = "SELECT 1 FROM pg_advisory_lock(781502)";

}  // namespace qel::pgtest

// Skips the test without a server (fails it when one is required).
#define QEL_NEED_PG()                                                                      \
  do {                                                                                     \
    if (::qel::pgtest::ConnectionString().empty()) {                                       \
      if (::qel::pgtest::Required()) {                                                     \
        FAIL() << "QEL_TEST_PG is empty, but QEL_REQUIRE_PG=1 requires the server";       \
      } else {                                                                             \
        GTEST_SKIP() << "No PostgreSQL server: QEL_TEST_PG is empty";                     \
      }                                                                                    \
    }                                                                                      \
  } while (false)

namespace qel::pgtest {

// A fixture whose tests need the server. A derived SetUp calls this one
// first and returns when IsSkipped() or HasFatalFailure().
class PgTest : public ::testing::Test {
protected:
  void SetUp() override { QEL_NEED_PG(); }
};

}  // namespace qel::pgtest
