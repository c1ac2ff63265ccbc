/*
 * Writes records to an append-only encrypted file and reads single ones back. Each record is
 * encoded, sealed under a nonce made from its index, and stored behind a two-byte length. Writing
 * returns the record's offset and index, and reading needs both. A failed file write stops the
 * writer for good, while a record that is too long is merely skipped.
 */
#include "qorvat/wave/spool.hpp"

#include <array>
#include <limits>

#include "little_endian.hpp"
#include "primitives/aead.hpp"

namespace qorvat::wave {
namespace {

constexpr auto kSpoolAead = primitives::Aead::xchacha20_poly1305;

}  // namespace

std::expected<SpoolWriter, base::FileError> SpoolWriter::create(base::FileSystem& fs,
                                                                const std::filesystem::path& path,
                                                                const base::Secret<32>& key) {
  // A bare file name has an empty parent path, which stands for the current folder.
  auto folder = fs.open_folder(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
  if (!folder) return std::unexpected(folder.error());
  const std::string name = path.filename().string();
  auto file = fs.create_new(folder->get(), name, base::FileMode::private_file);
  if (!file) return std::unexpected(file.error());
  return SpoolWriter(fs, std::move(*folder), std::move(*file), name, key);
}

std::expected<SpoolPlace, SpoolWriteError> write_spool_record(SpoolWriter& w, const SpoolRecord& record) {
  if (w.stopped_) return std::unexpected(SpoolWriteError{SpoolFault::stopped, "the spool stopped earlier"});
  base::Bytes plain = encode_spool_record(record);
  // The nonce is the record count, which advances only after a successful write. A failed write
  // stops the spool, so no later record is written under the nonce it used.
  auto sealed = primitives::aead_seal(kSpoolAead, w.key_.span(), spool_nonce(w.records_), plain);
  // The plaintext is wiped before any of the returns below.
  base::wipe(plain);
  // The sealed size, tag included, has to fit the two-byte length prefix.
  if (!sealed || sealed->size() > std::numeric_limits<std::uint16_t>::max()) {
    // Nothing was written: the spool goes on without this record.
    return std::unexpected(SpoolWriteError{SpoolFault::too_long, "record too long to seal"});
  }
  base::Bytes out;
  out.reserve(2 + sealed->size());
  le::put16(out, static_cast<std::uint16_t>(sealed->size()));
  out.insert(out.end(), sealed->begin(), sealed->end());
  // After a failed write the file may hold part of the record, so w.bytes_ no longer surely
  // matches its end and nothing more may be appended.
  if (auto written = w.fs_->write(w.file_.get(), out); !written) {
    w.stopped_ = true;
    return std::unexpected(SpoolWriteError{SpoolFault::failed, written.error().message()});
  }
  // The place is taken before the counters move: a record at offset 500, index 4, with 100 sealed
  // bytes puts the next one at offset 602, index 5.
  const SpoolPlace place{w.bytes_, w.records_};
  w.records_ += 1;
  w.bytes_ += out.size();
  return place;
}

// Offset and index must come from the same SpoolPlace, because another index gives another nonce
// and the record then fails to open. Short reads, failed opening and failed parsing all return
// nothing.
std::optional<SpoolRecord> read_spool_record(base::FileSystem& fs, int file, const base::Secret<32>& key,
                                             std::uint64_t offset, std::uint64_t index) {
  if (!fs.seek(file, offset)) return std::nullopt;
  std::array<std::uint8_t, 2> head{};
  if (auto n = fs.read(file, head); !n || *n != head.size()) return std::nullopt;
  base::Bytes body(le::get16(head.data()));
  if (auto n = fs.read(file, body); !n || *n != body.size()) return std::nullopt;
  auto plain = primitives::aead_open(kSpoolAead, key.span(), spool_nonce(index), body);
  if (!plain) return std::nullopt;
  std::optional<SpoolRecord> r = parse_spool_record(*plain);
  base::wipe(*plain);
  return r;
}

std::optional<SpoolPlace> spool_or_log(SpoolWriter& writer, const SpoolRecord& record, WaveLog& log) {
  if (writer.stopped()) return std::nullopt;
  auto written = write_spool_record(writer, record);
  if (written) return *written;
  // Only a failed write is logged, and only once, since later calls return at the stopped check. A
  // record that is too long is dropped silently.
  if (written.error().fault == SpoolFault::failed) {
    log.line("WAVE: spool write FAILED at record {} — {}; the rest of this wave is not recorded",
             {logging::LogValue::of_unsigned(writer.records()), logging::LogValue::of_text(written.error().message)});
  }
  return std::nullopt;
}

}  // namespace qorvat::wave
