/*
 * Looks up the home directory of the real user id in the password database, without consulting
 * HOME.
 */
#include "qorvat/platform/home_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <string>

namespace qorvat::platform {

std::optional<std::filesystem::path> user_home_dir() {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may give -1. The strings of pw point into buf, so buf must outlive their use.
  std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

}  // namespace qorvat::platform
