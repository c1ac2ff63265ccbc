#pragma once
// The host's side of a pigeon once its spool is open: asking the sender for
// the slots still missing, handing a whole spool to the landing job, the job
// that opens every slot, checks and stores the file and writes it into its
// landing folder, and taking the job's report back in.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "base/secret.hpp"
#include "base/unique_fd.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/storage/spool.hpp"
#include "qorvat/app/pigeons/pigeon_state.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// Asks the spool's sender for every slot still missing ("pigeon_want").
// Silent without a spool, a missing slot, the sibling, our device key or the
// network thread. UI thread.
void send_pigeon_want(AppState& app, const PigeonHash& hash);
// The same with the slots' states already read (true: missing), as a worker read them.
void send_pigeon_want(AppState& app, const PigeonHash& hash, const std::vector<bool>& missing);

// Posts the landing of a whole, named spool; the spool stays in the table,
// marked landing, until its report is taken in. The slots are read first to
// see that none is missing, unless `counted_whole` says a worker just did.
// UI thread.
void land_pigeon(AppState& app, const PigeonHash& hash, bool counted_whole = false);

// The folder a pigeon from `sender` lands in: its entry in the landing-folder
// table when not empty, else the home folder, else ".".
std::string landing_folder_for(AppState& app, const DeviceKey& sender);

struct PigeonLandingJob {
  base::Sender<LandingReport> reports;
  std::string folder;
  storage::SpoolRegister reg;
  storage::SpoolLayout layout;
  base::UniqueFd file;  // the job's own handle on the spool file
  std::filesystem::path path;
  base::Secret<32> fleet_key;
  base::Secret<32> identity_key;  // the blob store's secret
  std::array<std::uint8_t, 32> sibling{};
  std::shared_ptr<services::Services> services;
  base::EventWake wake;
};

// Opens the slots one at a time, storing each as a chunk while the whole is
// hashed (never more than one slot in memory); checks the size and hash,
// stores the manifest, exports into the folder, and only then removes the
// spool file and the stored copy. A whole that does not match sheds the spool;
// every other failure keeps it (and a failed export keeps the stored copy too).
// Sends one report and wakes the loop (code 4).
void pigeon_landing_job(PigeonLandingJob job);

// Takes one report in: the spool's entry leaves the table (its file stays on
// disk unless the landing removed it) and the outcome is logged.
void settle_pigeon_landing(AppState& app, const LandingReport& report);
// Every report waiting is received first, then each taken in, in arrival
// order: the progress of pigeons held whole is let go, and the sibling's
// conversation gets a local note (where the file landed, or where it could
// not).
void take_landing_reports(AppState& app);

}  // namespace qorvat::app::sync
