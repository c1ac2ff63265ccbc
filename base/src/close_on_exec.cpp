/*
 * Adds the close-on-exec flag to a descriptor while keeping its other descriptor flags.
 */
#include "base/close_on_exec.hpp"

#include <fcntl.h>

namespace base {

bool set_close_on_exec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0) return false;
  return (flags & FD_CLOEXEC) != 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

}  // namespace base
