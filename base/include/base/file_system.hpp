#pragma once
// The file system behind one small interface, so that a test can put a double in
// its place that fails a step or crashes in the middle of a write
// (base/testing/fault_file_system.hpp). Files are named by an open directory and a
// name in it; the directory handle is what was checked, so nothing is looked up
// twice by path.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/unique_fd.hpp"

namespace base {

enum class FileErrorKind {
  not_found,  // no such file or folder
  exists,     // the name is taken
  refused,    // there, but not a regular file of this user (see Access::own_file)
  io,         // anything else the system refused
};

// The step of a file operation that failed.
enum class FileStep { open_folder, open, create, protect, write, read, sync, close, rename, remove, sync_folder, length, seek };

struct FileError {
  FileErrorKind kind;
  FileStep step;
  int code;  // the system's error number (errno)

  // "<reason> (os error <code>)".
  std::string message() const;
};

// The error of `step` failing with the system's error number `code`.
FileError file_error(FileStep step, int code);

template <class T = void>
using FileResult = std::expected<T, FileError>;

// The permissions of a new file.
enum class FileMode {
  private_file,  // exactly 0600
  shared_file,   // 0666 less the process's umask
};

// What an open for reading accepts at the name.
enum class Access {
  any,       // whatever the name leads to
  own_file,  // a regular file of this user, not through a symbolic link
};

// What a rename does when the new name is taken.
enum class Existing {
  replace,  // the file there is replaced
  keep,     // it stays, and the rename fails with `exists`
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // A folder, opened to name files in.
  virtual FileResult<UniqueFd> open_folder(const std::filesystem::path& path) = 0;
  // A new file `name` in `folder` for writing: `exists` when the name is taken (a
  // symbolic link included).
  virtual FileResult<UniqueFd> create_new(int folder, const std::string& name, FileMode mode) = 0;
  // `name` in `folder` for reading.
  virtual FileResult<UniqueFd> open_read(int folder, const std::string& name, Access access) = 0;
  // All of `bytes`, at the file's position.
  virtual FileResult<> write(int file, ByteView bytes) = 0;
  // Until `out` is full or the file ends: the number of bytes read.
  virtual FileResult<std::size_t> read(int file, std::span<std::uint8_t> out) = 0;
  // The file's length in bytes.
  virtual FileResult<std::uint64_t> length(int file) = 0;
  // Moves the file's position to `offset` bytes from its start.
  virtual FileResult<> seek(int file, std::uint64_t offset) = 0;
  virtual FileResult<> sync(int file) = 0;
  // Closes `file`, reporting what the close reports.
  virtual FileResult<> close(UniqueFd file) = 0;
  virtual FileResult<> rename(int folder, const std::string& from, const std::string& to, Existing existing) = 0;
  virtual FileResult<> remove(int folder, const std::string& name) = 0;
  // Makes the folder's names durable: creations, renames and removals in it.
  virtual FileResult<> sync_folder(int folder) = 0;
};

// The system's file system.
FileSystem& posix_file_system();

}  // namespace base
