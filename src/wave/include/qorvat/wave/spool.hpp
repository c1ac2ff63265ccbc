#pragma once
// The call spool's writing side: every piece of a call's audio worth keeping,
// appended as one sealed record each (`SpoolRecord`, `spool_nonce` of its index),
// so a file cut short opens up to its last whole record. A record is a u16
// length and the XChaCha20-Poly1305 body of its plaintext under the spool key.
// `read_spool` reads a whole file back; `read_spool_record` one record at its place.
//
// The file is appended in order and read back by offset, so the first write
// that fails or falls short stops the spool: later records would land at
// offsets the readers do not expect.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/file_system.hpp"
#include "base/secret.hpp"
#include "base/unique_fd.hpp"
#include "qorvat/wave/spool_record.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave {

// Where a record went: its byte offset and its index.
struct SpoolPlace {
  std::uint64_t offset = 0;
  std::uint64_t index = 0;
  friend bool operator==(const SpoolPlace&, const SpoolPlace&) = default;
};

enum class SpoolFault : std::uint8_t {
  failed,   // this write failed; the spool stops here
  stopped,  // an earlier write failed
  too_long,  // the record does not fit a u16 length; nothing written
};

struct SpoolWriteError {
  SpoolFault fault;
  std::string message;
};

class SpoolWriter {
 public:
  // A new file at `path`, private to this user; an existing name (a symbolic
  // link included) is refused.
  static std::expected<SpoolWriter, base::FileError> create(base::FileSystem& fs, const std::filesystem::path& path,
                                                            const base::Secret<32>& key);

  std::uint64_t records() const { return records_; }
  std::uint64_t bytes() const { return bytes_; }
  bool stopped() const { return stopped_; }
  const base::Secret<32>& key() const { return key_; }
  base::FileSystem& file_system() const { return *fs_; }
  int folder() const { return folder_.get(); }
  const std::string& name() const { return name_; }

 private:
  friend std::expected<SpoolPlace, SpoolWriteError> write_spool_record(SpoolWriter&, const SpoolRecord&);
  SpoolWriter(base::FileSystem& fs, base::UniqueFd folder, base::UniqueFd file, std::string name,
              const base::Secret<32>& key)
      : fs_(&fs), folder_(std::move(folder)), file_(std::move(file)), name_(std::move(name)), key_(key) {}

  base::FileSystem* fs_;
  base::UniqueFd folder_;
  base::UniqueFd file_;
  std::string name_;
  base::Secret<32> key_;
  std::uint64_t records_ = 0;
  std::uint64_t bytes_ = 0;
  bool stopped_ = false;
};

// Seals and appends one record, with the fields its flags name; its place, or
// why nothing was written.
std::expected<SpoolPlace, SpoolWriteError> write_spool_record(SpoolWriter& writer, const SpoolRecord& record);

// The engine's write: the record's place, or none; the write that stops the
// spool says so in one line.
std::optional<SpoolPlace> spool_or_log(SpoolWriter& writer, const SpoolRecord& record, WaveLog& log);

// The record at `offset` opened with nonce `index`, or none for a failed seek
// or read, a short read, a body that fails to open or a plaintext too short
// for its flags.
std::optional<SpoolRecord> read_spool_record(base::FileSystem& fs, int file, const base::Secret<32>& key,
                                             std::uint64_t offset, std::uint64_t index);

}  // namespace qorvat::wave
