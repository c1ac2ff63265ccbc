/*
 * Makes one uniquely named folder on the first call and hands that same path to every later call;
 * its parent is TMPDIR, or /tmp when that is unset or empty.
 */
#include <cstdlib>
#include <string>

#include "harness.hpp"

namespace fuzz {
namespace {

std::filesystem::path make_scratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qorvat-fuzz-XXXXXX";
  // mkdtemp replaces the six X characters in place, so pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) fail("no scratch folder", pattern);
  return pattern;
}

}  // namespace

const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = make_scratch();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(scratch_dir(), ec);
    });
    return d;
  }();
  return dir;
}

}  // namespace fuzz
