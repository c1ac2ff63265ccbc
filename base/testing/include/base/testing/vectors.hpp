#pragma once
// Official test vectors live outside the repository. Tests find them through
// QORVAT_VECTORS or the default folder beside the checkout; when they are
// missing a test skips, except under CI=true, where it fails.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/bytes.hpp"

namespace base::testing {

// The vector folder, or nullopt when it does not exist.
std::optional<std::filesystem::path> vectors_dir();

// Reads a whole file below the vector folder.
std::string read_vector_file(const std::filesystem::path& relative);
nlohmann::json read_vector_json(const std::filesystem::path& relative);

// Hex to bytes for test data; fails the test on bad input.
Bytes hex(std::string_view text);

// True when running under CI=true.
bool under_ci();

}  // namespace base::testing

// Skips (or, under CI, fails) the current test when `relative` is not present
// below the vector folder. Use at the top of a test body.
#define QORVAT_REQUIRE_VECTORS(relative)                                                 \
  do {                                                                                   \
    auto qorvat_dir_ = ::base::testing::vectors_dir();                                   \
    if (!qorvat_dir_ || !std::filesystem::exists(*qorvat_dir_ / (relative))) {           \
      if (::base::testing::under_ci()) {                                                 \
        FAIL() << "test vectors missing under CI: " << (relative)                        \
               << " (set QORVAT_VECTORS or provide ../shared/vectors)";                  \
      }                                                                                  \
      GTEST_SKIP() << "test vectors not found: " << (relative)                           \
                   << " (set QORVAT_VECTORS to the vector folder)";                      \
    }                                                                                    \
  } while (0)
