#pragma once
// The call spool: every piece of a call's audio worth keeping, appended as one
// sealed record each, so a file cut short opens up to its last whole record.
// A record is a u16 length and an XChaCha20-Poly1305 body under the spool key
// with nonce = the record's index (u64 LE, then 16 zeros). Its plaintext: a
// flags byte (the kind; 0x40 with a tag, 0x10 with a gain), the u64 Orven time
// of its first sample, the tag (u32 media seq, u8 slot), the gain (u16 in
// 1/256, then 0) and the audio bytes.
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

namespace qorvat::wave {

inline constexpr std::uint8_t kSpoolTagFlag = 0x40;
inline constexpr std::uint8_t kSpoolGainFlag = 0x10;
// Record kinds the engine writes.
inline constexpr std::uint8_t kSpoolOwnLive = 0;
inline constexpr std::uint8_t kSpoolOwnHigh = 30;
inline constexpr std::uint8_t kSpoolPeerLive = 1;
inline constexpr std::uint8_t kSpoolPeerRawLive = 129;
inline constexpr std::uint8_t kSpoolPeerFill = 33;
inline constexpr std::uint8_t kSpoolPeerRawFill = 161;

struct SpoolTag {
  std::uint32_t seq = 0;
  std::uint8_t slot = 0;
  friend bool operator==(const SpoolTag&, const SpoolTag&) = default;
};

struct SpoolRecord {
  std::uint8_t flags = 0;
  std::uint64_t time = 0;
  std::optional<SpoolTag> tag;
  std::optional<std::uint16_t> gain;
  base::Bytes audio;
  friend bool operator==(const SpoolRecord&, const SpoolRecord&) = default;
};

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
  friend std::expected<SpoolPlace, SpoolWriteError> write_spool_record(SpoolWriter&, std::uint8_t, std::uint64_t,
                                                                       std::optional<SpoolTag>,
                                                                       std::optional<std::uint16_t>, base::ByteView);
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

// Seals and appends one record; its place, or why nothing was written.
std::expected<SpoolPlace, SpoolWriteError> write_spool_record(SpoolWriter& writer, std::uint8_t kind,
                                                              std::uint64_t time, std::optional<SpoolTag> tag,
                                                              std::optional<std::uint16_t> gain,
                                                              base::ByteView audio);

// The record at `offset` opened with nonce `index`, or none for a failed seek
// or read, a short read, a body that fails to open or a plaintext too short
// for its flags.
std::optional<SpoolRecord> read_spool_record(base::FileSystem& fs, int file, const base::Secret<32>& key,
                                             std::uint64_t offset, std::uint64_t index);

}  // namespace qorvat::wave
