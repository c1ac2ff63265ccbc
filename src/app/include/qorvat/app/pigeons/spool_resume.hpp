#pragma once
// The spools an earlier run left, found on the spool writer: the folder is
// read, each spool's register decoded and its held slots counted there, and
// the tick records those still to resume, asks for their missing slots and
// lands the whole ones.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "qorvat/storage/spool.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// A spool file of an earlier run, open, with the slots it holds and, per
// slot, whether it is missing (empty when the slots could not be read).
struct FoundSpool {
  storage::OpenSpool spool;
  std::filesystem::path path;
  std::uint32_t filled = 0;
  std::vector<bool> missing;
};

// Every file of `folder` named as its own pigeon's spool ("pigeon-" + the
// hash's first 8 bytes in hex + ".spool") whose register names its sender;
// other files are skipped. Reads every held slot: a worker's job.
std::vector<FoundSpool> find_earlier_spools(const std::filesystem::path& folder);

// The spool writer's finds, taken in: each spool not open already is
// recorded; a partial one is shown and asked for the rest, a whole one lands.
// Finds that come after our session ended are dropped with one line.
void take_found_spools(AppState& app);

}  // namespace qorvat::app::sync
