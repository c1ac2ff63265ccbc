#pragma once
// The host's receive spool of a pigeon: one file per pigeon in the private
// folder "pigeons" of the runtime folder, named by the pigeon hash, found,
// resumed or made afresh by open_pigeon_spool.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/encoding.hpp"
#include "base/secret.hpp"
#include "qorvat/app/pigeons/pigeon_state.hpp"
#include "qorvat/app/pigeons/spool_files.hpp"

namespace qorvat::app::sync {

// A hash or key in pigeon lines: its first four bytes in lower-case hex.
inline std::string pigeon_short(std::span<const std::uint8_t> key) { return base::to_hex(key.first(4)); }

// The slots' sealed lengths for a file of `size` bytes: 262,144-byte chunks
// (the last what is left), 40 bytes more each.
std::vector<std::uint64_t> pigeon_slot_lengths(std::uint64_t size);

// "pigeon-" + the first 8 hash bytes in lower-case hex + ".spool".
std::string pigeon_spool_name(const PigeonHash& hash);

// The folder "pigeons" under the runtime folder, or why there is none.
std::expected<std::filesystem::path, std::string> pigeon_spool_folder();

// Where one slot lies in its spool file.
struct SlotPlace {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};
inline SlotPlace slot_place(const storage::SpoolLayout& layout, std::uint32_t idx) {
  return SlotPlace{layout.offsets[idx], layout.sizes[idx]};
}

// Writes `chunk` into the slot at `place` unless the slot is already held
// (none of its 32-byte windows all zero): true when written, false when held.
// Errors: "spool slot length mismatch", "spool ends inside the slot", "short
// write", or the read or write failure's text.
std::expected<bool, std::string> write_pigeon_slot(const SpoolFiles& files, int file, SlotPlace place,
                                                   base::ByteView chunk, base::Bytes& scratch);

struct SpoolOpened {
  std::uint32_t held = 0;
  std::uint32_t of = 0;
  bool resumed = false;  // an earlier run had received part of it
  friend bool operator==(const SpoolOpened&, const SpoolOpened&) = default;
};

// Finds the pigeon's entry in `spools` (a late name is taken), else resumes the
// spool file of the same hash and size in `folder`, else writes a fresh one.
// The folder is made private first (refused when it cannot be: a link, another
// user's); the file is never reached through a link. A size of more than
// kMaxPigeonSlots slots is refused before anything is made or sized. Errors
// are the spool store's texts; `spools` is then unchanged. UI thread.
std::expected<SpoolOpened, std::string> open_pigeon_spool(PigeonSpools& spools, const std::filesystem::path& folder,
                                                          const PigeonHash& hash, std::string_view name,
                                                          std::uint64_t size, const base::Secret<32>& fleet_key,
                                                          const DeviceKey& from,
                                                          base::Clock& clock = base::system_clock());

}  // namespace qorvat::app::sync
