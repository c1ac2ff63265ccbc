/*
 * Creates a named Linux network namespace through the ip command, configures it, runs test code
 * inside it and deletes it when the owning object goes. The object's name stands for ownership: an
 * empty one deletes nothing.
 */
#include "base/testing/netns.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "base/format.hpp"

namespace base::testing {
namespace {

// Runs a shell command quietly; true on exit status 0.
bool run(const std::string& command) {
  const std::string quiet = command + " >/dev/null 2>&1";
  return std::system(quiet.c_str()) == 0;
}

}  // namespace

std::expected<NetNamespace, std::string> NetNamespace::make(std::string_view tag) {
  static std::atomic<int> serial{0};
  if (!run("command -v ip")) return std::unexpected("iproute2's ip is not installed");
  // The process id separates test processes and the serial separates calls within one: tag a in
  // process 100 gives qv-a-100-0, then qv-a-100-1.
  std::string name = base::format("qv-{}-{}-{}", tag, ::getpid(), serial.fetch_add(1));
  if (!run("ip netns add " + name)) return std::unexpected("`ip netns add` failed (needs root and CAP_SYS_ADMIN)");
  // Owned before loopback is set up, so that a failure on the next line still deletes the
  // namespace on return.
  NetNamespace ns(std::move(name));
  if (!ns.ip("link set lo up")) return std::unexpected("cannot bring loopback up in the namespace");
  return ns;
}

// A moved-from string may keep its text, so it is cleared; otherwise both objects would delete the
// namespace.
NetNamespace::NetNamespace(NetNamespace&& other) noexcept : name_(std::move(other.name_)) { other.name_.clear(); }

NetNamespace::~NetNamespace() {
  if (!name_.empty()) run("ip netns del " + name_);
}

bool NetNamespace::ip(std::string_view args) const {
  const std::string command = base::format("ip -n {} {}", name_, args);
  if (run(command)) return true;
  ADD_FAILURE() << "failed: " << command;
  return false;
}

bool NetNamespace::run_inside(const std::function<void()>& fn) const {
  bool entered = false;
  // setns changes the calling thread alone. A short-lived thread enters the namespace and ends
  // there, so the caller stays in its own. The join makes it sound to capture locals by reference.
  std::thread worker([&] {
    const std::string path = "/run/netns/" + name_;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    if (entered) fn();
  });
  worker.join();
  return entered;
}

}  // namespace base::testing
