// Every test process runs in folders of its own: before main, HOME, the XDG
// folders and TMPDIR point into a fresh sandbox, so a test outside the sandbox
// fixture still shares no file (the log among them) with another test process
// running beside it, nor with the user's own. The fixture's sandboxes nest
// inside it; test processes a test starts inherit their parent's folders.

#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <system_error>

#include "base/testing/sandbox_root.hpp"

namespace {

constexpr const char* kMarker = "QORVAT_TEST_PROCESS_SANDBOX";

class ProcessSandbox {
 public:
  ProcessSandbox() {
    // A test process started by a test (a kill test's writer) keeps the
    // folders its parent handed it.
    if (std::getenv(kMarker) != nullptr) return;
    owner_ = ::getpid();
    root_ = base::testing::make_sandbox_root();
    setenv(kMarker, root_.c_str(), 1);
    base::testing::point_environment_at(root_);
  }
  ~ProcessSandbox() {
    // A forked child that exits normally leaves its parent's folders alone.
    if (owner_ == 0 || ::getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ProcessSandbox(const ProcessSandbox&) = delete;
  ProcessSandbox& operator=(const ProcessSandbox&) = delete;

 private:
  pid_t owner_ = 0;
  std::filesystem::path root_;
};

const ProcessSandbox sandbox;

}  // namespace
