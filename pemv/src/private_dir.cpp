#include "private_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/format.hpp"

namespace pemv::detail {
namespace {

namespace fs = std::filesystem;

// mkdir -p for the base folder itself: missing ancestors are made 0700.
bool make_base(const fs::path& base) {
  fs::path walked;
  for (const auto& part : base) {
    walked /= part;
    if (::mkdir(walked.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string system_error_text(std::string_view what, const fs::path& path, int err) {
  return base::format("pemv: {} {}: {}", what, path.string(), std::strerror(err));
}

std::expected<base::UniqueFd, std::string> open_private_dir(const PrivatePath& where, DirUse use) {
  if (use == DirUse::create && !make_base(where.base)) {
    return std::unexpected(system_error_text("create folder", where.base, errno));
  }
  base::UniqueFd dir(::open(where.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return std::unexpected(system_error_text("open folder", where.base, errno));

  fs::path path = where.base;
  for (const auto& name : where.folders) {
    path /= name;
    if (use == DirUse::create && ::mkdirat(dir.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(system_error_text("create folder", path, errno));
    }
    base::UniqueFd next(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      const int err = errno;
      if (err == ELOOP || err == ENOTDIR) {
        return std::unexpected(base::format("pemv: {} is a link or not a folder", path.string()));
      }
      return std::unexpected(system_error_text("open folder", path, err));
    }
    struct stat st {};
    if (::fstat(next.get(), &st) != 0) return std::unexpected(system_error_text("inspect folder", path, errno));
    if (st.st_uid != ::geteuid()) {
      return std::unexpected(base::format("pemv: {} belongs to another user", path.string()));
    }
    const mode_t bits = st.st_mode & 07777;
    if (use == DirUse::create && bits != 0700 && ::fchmod(next.get(), 0700) != 0) {
      return std::unexpected(system_error_text("make private", path, errno));
    }
    if (use == DirUse::read && (bits & 022) != 0) {
      return std::unexpected(base::format("pemv: {} is writable by other users", path.string()));
    }
    dir = std::move(next);
  }
  return dir;
}

}  // namespace pemv::detail
