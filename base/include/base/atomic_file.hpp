#pragma once
// Small files written whole or not at all: the bytes go to a new file under a
// temporary name beside the final one (created exclusively), are synced, and only
// then is the file renamed into place and the folder synced. A crash at any step
// leaves the old file or the new one, never part of one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/file_system.hpp"
#include "base/unique_fd.hpp"

namespace base {

// How a file is written and named while it is pending.
struct AtomicWrite {
  std::string_view temp_prefix;       // the temporary name: this, a part unique to the
  std::string_view temp_suffix = "";  // process and call, and this
  FileMode mode = FileMode::private_file;
};

// A file being written under its temporary name, removed unless it is published.
class PendingFile {
 public:
  static FileResult<PendingFile> create(FileSystem& fs, int folder, const AtomicWrite& how);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&&) = delete;
  PendingFile(const PendingFile&) = delete;
  ~PendingFile();

  const std::string& temp_name() const { return temp_; }
  // The open file, for a writer that also moves within it (through the same file
  // system); not to be closed by the caller.
  int fd() const { return fd_.get(); }

  FileResult<> append(ByteView bytes);

  // Syncs and closes the file (the first time), then names it `name`. With
  // Existing::keep a taken name fails with `exists` and the file stays pending, for
  // another name. Once renamed, the folder is synced; a folder that cannot sync
  // keeps the rename all the same.
  FileResult<> publish(const std::string& name, Existing existing);

 private:
  PendingFile(FileSystem& fs, int folder, std::string temp, UniqueFd fd);

  FileSystem* fs_;
  int folder_;
  std::string temp_;
  UniqueFd fd_;
  bool live_ = true;
};

// `bytes` as the file `name` in `folder`, through a PendingFile.
FileResult<> write_file_atomically(FileSystem& fs, int folder, const std::string& name, ByteView bytes,
                                   const AtomicWrite& how, Existing existing = Existing::replace);

// Up to out.size() bytes of the file `name` in `folder`: the number read (a buffer
// one byte longer than expected tells a longer file from a whole one).
FileResult<std::size_t> read_file(FileSystem& fs, int folder, const std::string& name, std::span<std::uint8_t> out,
                                  Access access = Access::any);

}  // namespace base
