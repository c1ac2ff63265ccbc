// Every test process runs in folders of its own: before main, HOME, the XDG
// folders and TMPDIR point into a fresh sandbox, so a test outside the sandbox
// fixture still shares no file (the log among them) with another test process
// running beside it, nor with the user's own. The fixture's sandboxes nest
// inside it.

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "base/testing/sandbox_root.hpp"

namespace {

class ProcessSandbox {
 public:
  ProcessSandbox() : owner_(::getpid()), root_(base::testing::make_sandbox_root()) {
    base::testing::point_environment_at(root_);
  }
  ~ProcessSandbox() {
    // A forked child that exits normally leaves its parent's folders alone.
    if (::getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ProcessSandbox(const ProcessSandbox&) = delete;
  ProcessSandbox& operator=(const ProcessSandbox&) = delete;

 private:
  pid_t owner_;
  std::filesystem::path root_;
};

const ProcessSandbox sandbox;

}  // namespace
