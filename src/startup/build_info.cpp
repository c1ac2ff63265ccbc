/*
 * Holds the version, commit and target fixed at compile time, and formats them for display.
 */
#include "qorvat/startup/build_info.hpp"

#include <algorithm>

#include "base/format.hpp"

#ifndef QORVAT_FLOOR_STAMP
// The build may define this itself; 0 is used only when it does not.
#define QORVAT_FLOOR_STAMP 0
#endif

#ifndef QORVAT_COMMIT
#define QORVAT_COMMIT "unknown"
#endif

namespace qorvat::startup {
namespace {

#if defined(__linux__)
#define QORVAT_OS "linux"
#else
#define QORVAT_OS "unknown"
#endif

#if defined(__x86_64__)
#define QORVAT_ARCH "x86_64"
#elif defined(__aarch64__)
#define QORVAT_ARCH "aarch64"
#else
#define QORVAT_ARCH "unknown"
#endif

}  // namespace

const BuildInfo& build_info() {
  // Adjacent literals join at compile time, so "linux" and "aarch64" give "linux-aarch64".
  static const BuildInfo info{QORVAT_VERSION_MAJOR, QORVAT_VERSION_MINOR, QORVAT_VERSION_PATCH,
                              QORVAT_COMMIT,        "unsupported/unsupported",
                              QORVAT_OS "-" QORVAT_ARCH,
                              std::int64_t{QORVAT_FLOOR_STAMP}};
  return info;
}

std::string build_description(const BuildInfo& b) {
  std::string target(b.build_target);
  // Changes a copy for display only: "linux-x86_64" becomes "linux x86_64", with the underscore
  // kept.
  std::replace(target.begin(), target.end(), '-', ' ');
  return base::format("v{}.{}.{} · {} · {}", b.major, b.minor, b.patch, b.commit, target);
}

}  // namespace qorvat::startup
