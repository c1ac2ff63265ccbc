/*
 * Lists the process's open sockets that a child program would inherit, by walking /proc/self/fd
 * and testing each socket's close-on-exec flag.
 */
#include "base/testing/open_sockets.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace base::testing {

std::vector<int> inheritable_sockets() {
  std::vector<int> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = entry.path().filename().string();
    const int fd = std::stoi(name);
    std::error_code link_ec;
    const std::string target = std::filesystem::read_symlink(entry.path(), link_ec).string();
    // The link of a socket reads like socket:[12345]. A link that cannot be read, as when the
    // descriptor has just closed, is passed over.
    if (link_ec || !target.starts_with("socket:")) continue;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) out.push_back(fd);
  }
  return out;
}

}  // namespace base::testing
