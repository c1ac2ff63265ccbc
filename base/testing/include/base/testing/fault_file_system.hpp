#pragma once
// A file-system double over the real one, for tests of code that must keep its
// files whole: it counts the steps that change files, fails one of them or crashes
// at one, and then models a power loss. Tests run in the sandbox (sandbox.hpp).

#include <cerrno>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/file_system.hpp"

namespace base::testing {

// What a power loss keeps of the bytes written to a file since its last sync.
enum class UnsyncedData { lost, torn, kept };  // torn: the first half of them

struct PowerLoss {
  UnsyncedData data;
  bool folder_changes_kept;  // the creations, renames and removals since a folder's last sync

  std::string describe() const;
};

// Every kind of power loss the double models.
std::vector<PowerLoss> every_power_loss();

class FaultFileSystem final : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem& real = posix_file_system()) : real_(real) {}

  // The steps taken so far: creations, writes, syncs, closes, renames, removals and
  // folder syncs, counted from 0 (reads and opens are not steps).
  std::size_t steps() const { return steps_; }

  // Step `step` fails with the system error `code` and does nothing.
  void fail_step(std::size_t step, int code = EIO) { failures_[step] = code; }
  // The process dies at step `step`: a write there puts half its bytes on the file,
  // every other step there and after does nothing and fails (a close still frees
  // the descriptor).
  void crash_at_step(std::size_t step) { crash_at_ = step; }
  bool crashed() const { return crash_at_ && steps_ > *crash_at_; }

  // The power goes: every file created through the double keeps its synced bytes
  // and what `how` keeps of the rest; unless `how` keeps them, the folder changes
  // since each folder's last sync are undone, newest first (a file renamed over or
  // removed comes back with its bytes). The double forgets what it tracked.
  void lose_power(PowerLoss how);

  FileResult<UniqueFd> open_folder(const std::filesystem::path& path) override;
  FileResult<UniqueFd> create_new(int folder, const std::string& name, FileMode mode) override;
  FileResult<UniqueFd> open_read(int folder, const std::string& name, Access access) override;
  FileResult<> write(int file, ByteView bytes) override;
  FileResult<std::size_t> read(int file, std::span<std::uint8_t> out) override;
  FileResult<std::uint64_t> length(int file) override { return real_.length(file); }
  FileResult<> seek(int file, std::uint64_t offset) override { return real_.seek(file, offset); }
  FileResult<> sync(int file) override;
  FileResult<> close(UniqueFd file) override;
  FileResult<> rename(int folder, const std::string& from, const std::string& to, Existing existing) override;
  FileResult<> remove(int folder, const std::string& name) override;
  FileResult<> sync_folder(int folder) override;

 private:
  using Id = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
  struct Tracked {
    UniqueFd fd;
    std::uint64_t size = 0, synced = 0;
  };
  struct Change {
    enum { created, renamed, removed } what;
    std::string name, to;
    std::optional<Bytes> displaced;  // the bytes a rename replaced or a removal took
  };
  struct Folder {
    UniqueFd fd;
    std::vector<Change> changes;
  };

  // Counts a step: nothing when it goes ahead, else the error it fails with.
  std::optional<FileError> step(FileStep what);
  Folder& folder_of(int fd);
  std::optional<Bytes> contents(int folder, const std::string& name);

  FileSystem& real_;
  std::size_t steps_ = 0;
  std::optional<std::size_t> crash_at_;
  std::map<std::size_t, int> failures_;
  std::map<Id, Tracked> files_;
  std::map<Id, Folder> folders_;
};

// One run of for_each_crash: where the process died and how the power went.
struct CrashRun {
  std::size_t step;
  PowerLoss loss;
  bool crashed;  // false: the write finished before the step
};

// Runs `write` once for every step it takes and every kind of power loss: each run
// calls `prepare`, then `write` on a double that crashes at that step, then loses
// power and calls `check`. Ends after the first step the write finishes before.
void for_each_crash(const std::function<void()>& prepare, const std::function<void(FileSystem&)>& write,
                    const std::function<void(const CrashRun&)>& check);

// One run of for_each_failure: the step that failed and what the write said.
struct FailureRun {
  std::size_t step;
  bool failed;     // false: the write finished before the step
  bool succeeded;  // the write reported success
};

// Runs `write` once for every step it takes, that step failing with EIO: each run
// calls `prepare`, then `write` (true: it reported success), then `check`. Ends
// after the first step the write finishes before.
void for_each_failure(const std::function<void()>& prepare, const std::function<bool(FileSystem&)>& write,
                      const std::function<void(const FailureRun&)>& check);

}  // namespace base::testing
