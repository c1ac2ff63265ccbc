/*
 * Passes file operations to a real file system while numbering the steps that can fail, so that a
 * test can fail one step or crash from a step onward. Beside each operation it records what a
 * power cut could still undo: written and synced sizes by file, and unsynced name changes by
 * folder. A sync of a file or folder settles its part of that record. lose_power then rewrites the
 * disk from the record, and the two drivers at the end repeat a write with the fault one step
 * later each time, until a run gets past it.
 */
#include "base/testing/fault_file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/fd_io.hpp"
#include "base/format.hpp"

namespace base::testing {

std::string PowerLoss::describe() const {
  const char* kept = data == UnsyncedData::lost ? "lost" : data == UnsyncedData::torn ? "torn" : "kept";
  return format("unsynced bytes {}, folder changes {}", kept, folder_changes_kept ? "kept" : "lost");
}

// Gives the six pairings of three data outcomes with two folder outcomes, from everything unsynced
// lost to everything kept.
std::vector<PowerLoss> every_power_loss() {
  std::vector<PowerLoss> out;
  for (UnsyncedData data : {UnsyncedData::lost, UnsyncedData::torn, UnsyncedData::kept}) {
    for (bool kept : {false, true}) out.push_back({data, kept});
  }
  return out;
}

namespace {

// Device and inode number identify a file whatever its name or descriptor, so a record still
// matches after a rename or through a second descriptor.
std::pair<std::uint64_t, std::uint64_t> id_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) ADD_FAILURE() << "fault file system: fstat failed";
  return {st.st_dev, st.st_ino};
}

// The duplicate outlives the caller's descriptor. While it is open the inode number cannot be
// given to another file, and the file can still be cut after the writer has closed it.
UniqueFd dup_of(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

void put_file(int folder, const std::string& name, ByteView bytes) {
  UniqueFd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd || !write_all(fd.get(), bytes)) ADD_FAILURE() << "fault file system: cannot restore " << name;
}

}  // namespace

// The counter moves on for failing steps too. A crash is lasting: with crash_at_ 3, steps 3, 4 and
// later all fail with EIO. An entry in failures_ hits its own number and lets the following steps
// through.
std::optional<FileError> FaultFileSystem::step(FileStep what) {
  const std::size_t n = steps_++;
  if (crash_at_ && n >= *crash_at_) return FileError{FileErrorKind::io, what, EIO};
  if (auto f = failures_.find(n); f != failures_.end()) return file_error(what, f->second);
  return std::nullopt;
}

FaultFileSystem::Folder& FaultFileSystem::folder_of(int fd) {
  Folder& f = folders_[id_of(fd)];
  // The folder's descriptor is duplicated on first use, since lose_power works on the folder after
  // the caller may have closed its own.
  if (!f.fd) f.fd = dup_of(fd);
  return f;
}

// Reads a whole file straight from the disk, outside the step count. An absent name or a link
// gives nullopt, which callers take as nothing to restore.
std::optional<Bytes> FaultFileSystem::contents(int folder, const std::string& name) {
  UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::nullopt;
  Bytes out;
  std::uint8_t buf[4096];
  for (;;) {
    auto n = read_full(fd.get(), buf);
    if (!n) return std::nullopt;
    out.insert(out.end(), buf, buf + *n);
    // A short block marks the end. A file of exactly 4096 bytes takes a second pass that adds
    // nothing.
    if (*n < sizeof buf) return out;
  }
}

FileResult<UniqueFd> FaultFileSystem::open_folder(const std::filesystem::path& path) {
  return real_.open_folder(path);
}

FileResult<UniqueFd> FaultFileSystem::create_new(int folder, const std::string& name, FileMode mode) {
  if (auto e = step(FileStep::create)) return std::unexpected(*e);
  auto fd = real_.create_new(folder, name, mode);
  if (!fd) return fd;
  // The new file starts with size and synced at zero, so its bytes count as unsynced until a sync
  // succeeds.
  files_[id_of(fd->get())].fd = dup_of(fd->get());
  folder_of(folder).changes.push_back({Change::created, name, {}, {}});
  return fd;
}

FileResult<UniqueFd> FaultFileSystem::open_read(int folder, const std::string& name, Access access) {
  return real_.open_read(folder, name, access);
}

FileResult<> FaultFileSystem::write(int file, ByteView bytes) {
  // Must be worked out before step() advances the counter. It is true for the write the crash
  // falls on, not for writes after it.
  const bool crash_here = crash_at_ && steps_ == *crash_at_;
  if (auto e = step(FileStep::write)) {
    if (crash_here) {
      // The crashing write leaves its first half on disk, still unsynced. For 5000 bytes that is
      // 2500, of which a later power loss keeps 0, 1250 or 2500.
      const ByteView half = bytes.first(bytes.size() / 2);
      if (real_.write(file, half)) files_[id_of(file)].size += half.size();
    }
    return std::unexpected(*e);
  }
  auto r = real_.write(file, bytes);
  if (r) files_[id_of(file)].size += bytes.size();
  return r;
}

FileResult<std::size_t> FaultFileSystem::read(int file, std::span<std::uint8_t> out) { return real_.read(file, out); }

FileResult<> FaultFileSystem::sync(int file) {
  if (auto e = step(FileStep::sync)) return std::unexpected(*e);
  auto r = real_.sync(file);
  if (r) {
    Tracked& t = files_[id_of(file)];
    // Bytes up to the current size now survive a power loss; later writes raise size above synced
    // again.
    t.synced = t.size;
  }
  return r;
}

FileResult<> FaultFileSystem::close(UniqueFd file) {
  if (auto e = step(FileStep::close)) return std::unexpected(*e);  // `file` closes as it goes
  return real_.close(std::move(file));
}

FileResult<> FaultFileSystem::rename(int folder, const std::string& from, const std::string& to, Existing existing) {
  if (auto e = step(FileStep::rename)) return std::unexpected(*e);
  // The target's bytes must be read before the rename, which destroys them. Without them a lost
  // rename could not bring the old file back.
  std::optional<Bytes> displaced = existing == Existing::replace ? contents(folder, to) : std::nullopt;
  auto r = real_.rename(folder, from, to, existing);
  if (r) folder_of(folder).changes.push_back({Change::renamed, from, to, std::move(displaced)});
  return r;
}

FileResult<> FaultFileSystem::remove(int folder, const std::string& name) {
  if (auto e = step(FileStep::remove)) return std::unexpected(*e);
  // Read before the removal for the same reason: undoing it means writing the file anew.
  std::optional<Bytes> taken = contents(folder, name);
  auto r = real_.remove(folder, name);
  if (r) folder_of(folder).changes.push_back({Change::removed, name, {}, std::move(taken)});
  return r;
}

FileResult<> FaultFileSystem::sync_folder(int folder) {
  if (auto e = step(FileStep::sync_folder)) return std::unexpected(*e);
  auto r = real_.sync_folder(folder);
  // A synced folder keeps its names, so there is nothing left to undo. A failed sync leaves the
  // list as it was.
  if (r) folder_of(folder).changes.clear();
  return r;
}

// Turns the disk into what a restart could find. Names are undone first, then each tracked file is
// cut through its own descriptor, which works whatever name it now has.
void FaultFileSystem::lose_power(PowerLoss how) {
  if (!how.folder_changes_kept) {
    for (auto& [id, folder] : folders_) {
      const int dir = folder.fd.get();
      // Newest first, because each undo relies on the state its change left. After creating .f.tmp
      // and renaming it to f, f goes back to .f.tmp, the old f is rewritten, and then .f.tmp is
      // unlinked.
      for (auto c = folder.changes.rbegin(); c != folder.changes.rend(); ++c) {
        switch (c->what) {
          case Change::created:
            ::unlinkat(dir, c->name.c_str(), 0);
            break;
          case Change::renamed:
            if (::renameat(dir, c->to.c_str(), dir, c->name.c_str()) != 0) {
              ADD_FAILURE() << "fault file system: cannot undo the rename to " << c->to;
            }
            // Comes after the rename back, which frees the name; written earlier, the old bytes
            // would land in the new file.
            if (c->displaced) put_file(dir, c->to, *c->displaced);
            break;
          case Change::removed:
            put_file(dir, c->name, c->displaced.value_or(Bytes{}));
            break;
        }
      }
    }
  }
  for (auto& [id, file] : files_) {
    const std::uint64_t unsynced = file.size - file.synced;
    // With size 5000 and synced 1000 there are 4000 unsynced bytes, so the file is cut to 1000,
    // 3000 or 5000.
    const std::uint64_t kept = how.data == UnsyncedData::lost   ? 0
                               : how.data == UnsyncedData::torn ? unsynced / 2
                                                                : unsynced;
    if (::ftruncate(file.fd.get(), static_cast<off_t>(file.synced + kept)) != 0) {
      ADD_FAILURE() << "fault file system: cannot cut a file";
    }
  }
  // What is on disk now counts as durable. Clearing also closes the duplicated descriptors.
  files_.clear();
  folders_.clear();
}

// Moves the crash point forward one step per round and replays the write from a fresh state for
// each kind of power loss. It ends after the first round in which the write finished before the
// crash point.
void for_each_crash(const std::function<void()>& prepare, const std::function<void(FileSystem&)>& write,
                    const std::function<void(const CrashRun&)>& check) {
  for (std::size_t step = 0;; ++step) {
    // Stops a write whose step count keeps growing from looping forever.
    ASSERT_LT(step, 256u) << "the write never finished";
    bool finished = false;
    for (const PowerLoss& loss : every_power_loss()) {
      SCOPED_TRACE(format("crash at step {}, then a power loss: {}", step, loss.describe()));
      prepare();
      FaultFileSystem fs;
      fs.crash_at_step(step);
      write(fs);
      const bool crashed = fs.crashed();
      fs.lose_power(loss);
      check({step, loss, crashed});
      finished = !crashed;
    }
    if (finished) return;
  }
}

void for_each_failure(const std::function<void()>& prepare, const std::function<bool(FileSystem&)>& write,
                      const std::function<void(const FailureRun&)>& check) {
  for (std::size_t step = 0;; ++step) {
    ASSERT_LT(step, 256u) << "the write never finished";
    SCOPED_TRACE(format("step {} fails", step));
    prepare();
    FaultFileSystem fs;
    fs.fail_step(step);
    const bool succeeded = write(fs);
    // The counter passes the chosen number once that step has been attempted, so a write with 6
    // steps is still hit at step 5 and ends the loop at step 6.
    const bool failed = fs.steps() > step;
    check({step, failed, succeeded});
    if (!failed) return;
  }
}

}  // namespace base::testing
