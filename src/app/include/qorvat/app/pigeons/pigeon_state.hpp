#pragma once
// Pigeons: files one device of the fleet carries to a sibling in sealed slots.
// What the application keeps of them: the receive spools (the spool store's
// entries, by pigeon hash), the pigeons this device sends, the folders pigeons
// land in, and what a landing reports back.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/pigeons/spool_files.hpp"
#include "qorvat/storage/blob_keys.hpp"
#include "qorvat/storage/spool.hpp"

namespace qorvat::app::sync {

using PigeonHash = storage::Hash32;
using DeviceKey = std::array<std::uint8_t, 32>;

// Slots are the chunks of the stored blob, each sealed (40 bytes more).
inline constexpr std::uint32_t kPigeonChunkSize = static_cast<std::uint32_t>(storage::kBlobChunkSize);
inline constexpr std::uint32_t kPigeonSealOverhead = static_cast<std::uint32_t>(primitives::kSealOverhead);
// A pigeon of more slots (256 GiB) is refused before anything is sized for it.
inline constexpr std::uint64_t kMaxPigeonSlots = std::uint64_t{1} << 20;

// A spool being received. The spool store's entry: `reg` (name, hash, size,
// csz, ovh, from), the slot layout, the open file and its path, `filled` (the
// slots held); `first` holds the fleet key the slots open under and `second`
// the sending sibling's device key; `landing` is set while a landing job runs.
using PigeonSpool = storage::SpoolEntry;
using PigeonSpools = storage::SpoolTable;

inline const DeviceKey& spool_sender(const PigeonSpool& s) { return s.second; }
inline std::uint32_t spool_slot_count(const PigeonSpool& s) { return static_cast<std::uint32_t>(s.layout.sizes.size()); }

// A pigeon this device sends, filled when the dropped file is stored.
struct OutgoingPigeon {
  std::string name;
  std::vector<PigeonHash> chunks;  // the stored file's chunks, or its one whole value
  std::uint64_t size = 0;
  bool whole = false;  // chunks are whole stored values (load_blob_verified)
  DeviceKey sibling{};  // the device it goes to
  bool keep = false;    // the vault held these bytes before the drop: they stay once delivered
};

// A pigeon on its way, as the screens show it: on the sending device from its
// announcement until the host holds every slot, on the host from its spool's
// opening. `device` is the other end.
struct PigeonProgress {
  std::string name;  // empty while the name is still to follow
  base::Clock::Monotonic start{};
  DeviceKey device{};
  std::uint32_t got = 0;
  std::uint32_t of = 0;
  friend bool operator==(const PigeonProgress&, const PigeonProgress&) = default;
};

// A dropped file stored and ready to go to the sibling whose contact id is `sibling`.
struct PreparedPigeon {
  std::array<std::uint8_t, 32> sibling{};
  PigeonHash hash{};
  OutgoingPigeon copy;  // its name and size are the file's
  std::uint32_t chunks = 0;
};

// From a sibling's device key to the folder its pigeons land in; filled by
// whoever lets the user choose.
struct LandingFolders {
  std::mutex mu;
  std::map<DeviceKey, std::string> folders;
};

// A landing's outcome. `landed` is the path written; without it the landing
// failed in `folder`. `spool_kept`: the spool file is still on disk (every
// failure but a reassembled file that did not hash to the pigeon).
struct LandingReport {
  std::string name;
  PigeonHash hash{};
  std::array<std::uint8_t, 32> sibling{};  // the sending sibling's contact id
  std::string folder;
  std::optional<std::string> landed;
  bool spool_kept = true;
};

// A chunk written into its slot off the UI thread, as the tick takes it in:
// the spool's hash and the opening it was posted for, the slot and the sender;
// `wrote` true when written, false when the slot was held already, or why the
// read or write failed. `flushed`: the spool's content was made durable after
// it (asked only of a write that may make the spool whole); `flush_failed`
// says why it was not when that was asked; `whole`: read back after the
// flush, no slot of the spool is missing.
struct SlotWritten {
  PigeonHash hash{};
  std::uint64_t opening = 0;
  std::uint32_t idx = 0;
  DeviceKey signer{};
  std::expected<bool, std::string> wrote = false;
  bool flushed = false;
  std::optional<std::string> flush_failed;
  bool whole = false;
};

// The user's home folder from the system's user database; none without one.
using HomeFolder = std::function<std::optional<std::filesystem::path>()>;

struct PigeonFields {
  PigeonSpools pigeon_spools;
  std::map<PigeonHash, OutgoingPigeon> outgoing_pigeons;
  std::map<PigeonHash, PigeonProgress> pigeon_progress;
  // Pigeons landed in this run: late copies of their chunks open no new spool.
  std::set<PigeonHash> landed_pigeons;
  std::shared_ptr<LandingFolders> landing_folders;  // none: every pigeon lands at home
  HomeFolder home_folder;                           // none: the system's
  // The thread chunks are written and spools flushed on, started by the first
  // chunk: a flush the disk holds up for a second keeps no seal job waiting.
  std::optional<qorvat::app::JobWorker> spool_writer;
  std::shared_ptr<const SpoolFiles> spool_files = system_spool_files();
};

}  // namespace qorvat::app::sync
