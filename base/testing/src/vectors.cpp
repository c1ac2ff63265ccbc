/*
 * Finds the folder of test vectors and reads text, JSON or hex from it. Problems in the data are
 * recorded as test failures and give an empty result, so a caller carries on unless it checks.
 */
#include "base/testing/vectors.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/encoding.hpp"

namespace base::testing {

bool under_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

std::optional<std::filesystem::path> vectors_dir() {
  std::filesystem::path dir;
  // An empty variable counts as unset and falls back to the built-in folder.
  if (const char* env = std::getenv("QORVAT_VECTORS"); env != nullptr && *env != '\0') {
    dir = env;
  } else {
    dir = QORVAT_DEFAULT_VECTORS;
  }
  std::error_code ec;
  // The error_code form makes a missing path a plain nullopt instead of an exception.
  if (!std::filesystem::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

std::string read_vector_file(const std::filesystem::path& relative) {
  auto dir = vectors_dir();
  if (!dir) {
    ADD_FAILURE() << "no vector folder";
    return {};
  }
  std::ifstream in(*dir / relative, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot open vector file " << relative;
    return {};
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

nlohmann::json read_vector_json(const std::filesystem::path& relative) {
  // A file that could not be read arrives as empty text, which is not valid JSON, so parse throws
  // after the failure is recorded.
  return nlohmann::json::parse(read_vector_file(relative));
}

Bytes hex(std::string_view text) {
  auto r = from_hex(text);
  if (!r) {
    ADD_FAILURE() << r.error() << " in test data";
    return {};
  }
  return *r;
}

}  // namespace base::testing
