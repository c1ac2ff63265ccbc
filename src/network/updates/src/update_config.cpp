/*
 * Supplies the shipped update settings and the file operations that put a staged file in place:
 * making it executable, then renaming it over the program.
 */
#include "qorvat/network/updates/update_config.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/format.hpp"
#include "qorvat/network/updates/update_files.hpp"

namespace qorvat::network {

std::string version_text(const UpdateVersion& v) { return base::format("{}.{}.{}", v.major, v.minor, v.patch); }

// Working on the descriptor changes the mode of the file already open, whatever its path names by
// now.
std::expected<void, std::string> StagingSteps::make_executable(int fd) {
  int rc = 0;
  do {
    rc = ::fchmod(fd, 0755);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return std::unexpected(std::string(std::strerror(errno)));
  return {};
}

std::expected<void, std::string> StagingSteps::swap(const std::filesystem::path& staged,
                                                    const std::filesystem::path& exe) {
  // The rename replaces an existing target in one step, but fails if the two paths lie on
  // different file systems.
  if (std::rename(staged.c_str(), exe.c_str()) != 0) return std::unexpected(std::string(std::strerror(errno)));
  return {};
}

UpdateConfig shipped_update_config() {
  UpdateConfig config;
  config.running = {QORVAT_VERSION_MAJOR, QORVAT_VERSION_MINOR, QORVAT_VERSION_PATCH};
  config.exe_path = [] { return current_exe_path(); };
  return config;
}

}  // namespace qorvat::network
