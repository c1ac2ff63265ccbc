#pragma once
// Spool files: a pre-sized file into which the pieces of a large transfer are
// written in any order, each into its own slot. The file begins with its
// register, a small unsigned document (section "spool") naming what it holds;
// the slots follow back to back. A slot counts as filled when none of its
// 32-byte windows is all zero, so the file itself says which pieces arrived
// and a spool survives a restart.
//
//   offset 0: L, the register's length (u64 little-endian)
//   offset 8: the register document (L bytes)
//   offset 8 + L: the slots, in piece order; the file ends right after them

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/unique_fd.hpp"
#include "qorvat/storage/blob_keys.hpp"
#include "qorvat/storage/spool_slots.hpp"
#include "qxd/schema.hpp"

namespace qorvat::storage {

inline constexpr std::uint64_t kMaxSpoolRegister = 1'048'576;

struct SpoolRegister {
  std::string name;
  Hash32 hash{};            // content hash of the whole transfer
  std::uint64_t size = 0;   // total content bytes
  std::uint32_t csz = 0;    // payload bytes of every slot but the last
  std::uint32_t ovh = 0;    // bytes added to every slot's payload
  std::optional<Hash32> from;  // the sender

  friend bool operator==(const SpoolRegister&, const SpoolRegister&) = default;
};

// Section "spool": version, name (x), hash, size, csz, ovh, from; none required.
const qxd::SectionSchema& spool_register_schema();

struct SpoolFile {
  base::UniqueFd file;  // read and write
  SpoolLayout layout;
};

struct OpenSpool {
  SpoolRegister reg;
  SpoolLayout layout;
  base::UniqueFd file;  // read and write
};

// Creates (or truncates) the spool at `path`, sized to its layout, with the
// register written. A link at `path` is never followed (either call). Errors: the schema error's text, "spool slot under one
// window" (nothing is touched then), or "spool: <step> <path>: <reason>".
std::expected<SpoolFile, std::string> encode_spool_register(const std::filesystem::path& path,
                                                            const SpoolRegister& reg);

// Reopens a spool: none when the file is absent or not a valid spool (the
// caller then makes a fresh one); an error only when reading itself fails.
std::expected<std::optional<OpenSpool>, std::string> decode_spool_register(const std::filesystem::path& path);

// Per slot, whether it is still missing; reads every slot once through one buffer.
std::expected<std::vector<bool>, std::string> missing_spool_slots(int file, const SpoolLayout& layout);

// An open spool as its user keeps it, keyed by the spool's hash.
struct SpoolEntry {
  SpoolRegister reg;
  SpoolLayout layout;
  std::filesystem::path path;
  Hash32 first{};   // the caller's two values
  Hash32 second{};
  base::Clock::Monotonic opened{};
  base::UniqueFd file;
  std::uint32_t filled = 0;
  bool flag = false;  // the caller's
  bool landing = false;  // a job holds a copy of the spool to land it
  // The caller's watch: the last progress (the opening at first) and how many
  // prods went out since.
  base::Clock::Monotonic active{};
  std::uint8_t stalls = 0;
  // Tells this opening from every other of this process, so that work done
  // for an entry since closed or replaced is known as such.
  std::uint64_t opening = 0;
  std::uint32_t writing = 0;  // the caller's writes in flight
};
using SpoolTable = std::map<Hash32, SpoolEntry>;

struct SpoolCounts {
  std::uint32_t filled = 0;
  std::uint32_t total = 0;
  bool any_filled = false;
};

// The slots of an open spool that are filled; none when the scan fails.
std::uint32_t count_filled_slots(int file, const SpoolLayout& layout);

// Records the spool in `table` with `filled` slots held (as counted by
// count_filled_slots), replacing an entry of the same hash, under an opening
// serial of its own.
SpoolCounts record_open_spool(SpoolTable& table, const Hash32& hash, SpoolRegister reg, SpoolLayout layout,
                              base::UniqueFd file, std::filesystem::path path, const Hash32& first,
                              const Hash32& second, std::uint32_t filled, base::Clock& clock = base::system_clock());

// Counts the filled slots (none when the scan fails) and records the spool in
// `table`, replacing an entry of the same hash, under an opening serial of its own.
SpoolCounts track_open_spool(SpoolTable& table, const Hash32& hash, SpoolRegister reg, SpoolLayout layout,
                             base::UniqueFd file, std::filesystem::path path, const Hash32& first,
                             const Hash32& second, base::Clock& clock = base::system_clock());

}  // namespace qorvat::storage
