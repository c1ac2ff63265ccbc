#pragma once
// Pigeons: files one device of the fleet carries to a sibling in sealed slots.
// What the application keeps of them: the receive spools (the spool store's
// entries, by pigeon hash), the pigeons this device sends, the folders pigeons
// land in, and what a landing reports back.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "primitives/seal_box.hpp"
#include "qorvat/storage/blob_keys.hpp"
#include "qorvat/storage/spool.hpp"

namespace qorvat::ui::sync {

using PigeonHash = storage::Hash32;
using DeviceKey = std::array<std::uint8_t, 32>;

// Slots are the chunks of the stored blob, each sealed (40 bytes more).
inline constexpr std::uint32_t kPigeonChunkSize = static_cast<std::uint32_t>(storage::kBlobChunkSize);
inline constexpr std::uint32_t kPigeonSealOverhead = static_cast<std::uint32_t>(primitives::kSealOverhead);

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

// The user's home folder from the system's user database; none without one.
using HomeFolder = std::function<std::optional<std::filesystem::path>()>;

struct PigeonFields {
  PigeonSpools pigeon_spools;
  std::map<PigeonHash, OutgoingPigeon> outgoing_pigeons;
  std::shared_ptr<LandingFolders> landing_folders;  // none: every pigeon lands at home
  HomeFolder home_folder;                           // none: the system's
};

}  // namespace qorvat::ui::sync
