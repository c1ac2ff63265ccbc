/*
 * Asks a sibling device for the slots a spool still lacks, and turns a full spool into a file in
 * the landing folder. land_pigeon checks the spool and posts a job with its own descriptor and
 * keys; pigeon_landing_job opens the slots, checks size and hash, stores the blob, exports it and
 * sends a LandingReport. take_landing_reports drains those reports, settles the spool entry and
 * posts a notice. The spool's landing flag, set around the post, keeps a second job from starting.
 * The job does not touch AppState; the report channel is its way back.
 */
#include "qorvat/app/pigeons/pigeon_landing.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/platform/home_dir.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_files.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app::sync {

namespace {

using logging::LogValue;

constexpr std::uint32_t kLandingWake = 4;


// Every byte of `out` from `offset`.
bool read_at(int fd, std::span<std::uint8_t> out, std::uint64_t offset) {
  // pread may return less than asked: of 100 bytes, a first read of 60 leaves 40 to fetch at
  // offset + 60. Reaching the end of the file before the buffer is full counts as failure.
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::vector<bool>> missing_slots(const PigeonSpool& s) {
  // Nullopt means the slots could not be examined, which callers must not take for nothing
  // missing.
  auto missing = storage::missing_spool_slots(s.file.get(), s.layout);
  if (!missing) return std::nullopt;
  return std::move(*missing);
}

// The first sibling contact whose device key is the spool's sender.
std::optional<std::size_t> sibling_of(const AppState& app, const DeviceKey& device, bool sibling_only) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    // With sibling_only false, any contact with this key matches. A match also proves that pubkey
    // is set, which lets send_pigeon_want dereference it.
    if ((c.sibling || !sibling_only) && c.pubkey == device) return i;
  }
  return std::nullopt;
}

// What the job stored before it knew whether the whole would match, and how
// it ends.
struct Landing {
  PigeonLandingJob& job;
  LandingReport report;
  std::vector<PigeonHash> stored_chunks;

  // Chunks are saved before the whole is verified, so failures up to the manifest store take them
  // back here. The list is emptied, so a second call does nothing.
  void drop_stored_chunks() {
    for (const PigeonHash& c : stored_chunks) storage::discard_unheld_value(*job.services, c);
    stored_chunks.clear();
  }
  void finish() {
    (void)job.reports.send(std::move(report));
    // The report is queued before the wake, so the woken side can find it.
    base::post_event(job.wake, kLandingWake);
  }
};

}  // namespace

void send_pigeon_want(AppState& app, const PigeonHash& hash) {
  auto found = app.pigeon_spools.find(hash);
  if (found == app.pigeon_spools.end()) return;
  const std::optional<std::vector<bool>> missing = missing_slots(found->second);
  if (missing) send_pigeon_want(app, hash, *missing);
}

void send_pigeon_want(AppState& app, const PigeonHash& hash, const std::vector<bool>& missing) {
  auto found = app.pigeon_spools.find(hash);
  if (found == app.pigeon_spools.end()) return;
  const PigeonSpool& spool = found->second;
  std::vector<std::uint32_t> want;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    // Slot numbers, not flags, go into the frame: missing {no, yes, yes} asks for 1 and 2.
    if (missing[i]) want.push_back(static_cast<std::uint32_t>(i));
  }
  if (want.empty()) return;
  const std::optional<std::size_t> index = sibling_of(app, spool_sender(spool), true);
  if (!index) return;
  const types::Contact& sibling = app.contacts[*index];
  const std::optional<network::wire::FrameSigner> signer = sibling_frame_signer(app);
  if (!signer || !app.network_requests) return;
  const std::vector<DeviceKey> relay_keys = contact_relay_keys(app, sibling);
  const std::optional<BestAddrs> addrs = contact_best_addrs(sibling);
  auto frame = network::wire::build_pigeon_want(sibling.identity_key, hash, want, sibling_frame_now(app), *signer);
  if (!frame) {
    logging::info("PIGEON: want frame build failed: {}", {LogValue::of_text(frame.error())});
    return;
  }
  network::status::PtSendRequest request;
  request.frame = std::move(*frame);
  request.relay_keys = relay_keys;
  if (addrs) {
    request.addr = addrs->primary;
    request.alt = addrs->alternate;
  }
  request.recipient_key = *sibling.pubkey;
  (void)app.network_requests->pt.send(std::move(request));
  logging::info("PIGEON: asked {} for {} missing slot(s) of {}\u2026",
                {LogValue::of_text(pigeon_short(*sibling.pubkey)), LogValue::of_unsigned(want.size()),
                 LogValue::of_text(pigeon_short(hash))});
}

std::string landing_folder_for(AppState& app, const DeviceKey& sender) {
  // A folder set for this sender comes first. A missing or empty entry falls through to the home
  // folder, and without a home to the current directory. The string is copied out while the lock
  // is held, so the map may change afterwards.
  if (app.landing_folders) {
    std::lock_guard lock(app.landing_folders->mu);
    auto entry = app.landing_folders->folders.find(sender);
    if (entry != app.landing_folders->folders.end() && !entry->second.empty()) return entry->second;
  }
  const std::optional<std::filesystem::path> home = app.home_folder ? app.home_folder() : platform::user_home_dir();
  if (home && !home->empty()) return home->string();
  return ".";
}

void land_pigeon(AppState& app, const PigeonHash& hash, bool counted_whole) {
  auto found = app.pigeon_spools.find(hash);
  if (found == app.pigeon_spools.end()) return;
  PigeonSpool& spool = found->second;
  // The fill count is the cheap test; unless the caller has already counted, the file itself is
  // then examined for missing slots. Returning here leaves the spool as it is for a later call.
  if (spool.landing || spool.filled < spool_slot_count(spool)) return;
  if (!counted_whole) {
    const std::optional<std::vector<bool>> missing = missing_slots(spool);
    if (!missing || std::ranges::find(*missing, true) != missing->end()) return;
  }
  if (spool.reg.name.empty()) return;  // a whole spool waits for its name

  const std::optional<std::size_t> sender = sibling_of(app, spool_sender(spool), false);
  if (!sender || !app.live_session) {
    logging::info(
        "PIGEON: whole, but its sibling or our session is gone \u2014 not landed (the spool stays for the next "
        "session)");
    // Removes the entry in memory; the file is not unlinked here.
    app.pigeon_spools.erase(found);
    return;
  }
  if (!app.worker_channels) return;
  // The job reads through its own descriptor, so erasing the spool entry cannot close the file
  // under it. Both descriptors share one file position, which does not matter because read_at uses
  // pread.
  base::UniqueFd own(::fcntl(spool.file.get(), F_DUPFD_CLOEXEC, 0));
  if (!own) return;
  PigeonLandingJob job{
      .reports = app.worker_channels->pigeon_reassembly.tx,
      .folder = landing_folder_for(app, spool_sender(spool)),
      .reg = spool.reg,
      .layout = spool.layout,
      .file = std::move(own),
      .path = spool.path,
      .fleet_key = base::Secret<32>(std::span<const std::uint8_t, 32>(spool.first)),
      .identity_key = base::Secret<32>(app.live_session->parts[kIdentitySeedPart].span()),
      .sibling = app.contacts[*sender].id,
      .services = app.services,
      .wake = app.event_wake,
  };
  // Set before the post and undone if the worker refuses the job, so a later call can try again.
  spool.landing = true;
  if (!qorvat::app::post_boxed_job(app.seal_worker, [job = std::move(job)]() mutable { pigeon_landing_job(std::move(job)); })) {
    spool.landing = false;
  }
}

void pigeon_landing_job(PigeonLandingJob job) {
  // The report starts as a failure with the spool kept, so the early returns need only clean up
  // and finish. The two outcomes that unlink the spool set spool_kept to false.
  Landing out{job, LandingReport{job.reg.name, job.reg.hash, job.sibling, job.folder, std::nullopt, true}, {}};
  storage::Services& services = *job.services;
  const auto secret = job.identity_key.span();
  const bool single = job.layout.sizes.size() == 1;
  // A blob this device held before the pigeon came stays after the landing.
  const bool held_before =
      storage::load_blob_manifest(services, job.reg.hash).has_value() || storage::read_whole_blob(services, job.reg.hash);

  primitives::Blake3 whole;
  std::uint64_t total = 0;
  std::vector<PigeonHash> chunks;
  base::Bytes sealed;
  base::Bytes single_bytes;
  for (std::size_t i = 0; i < job.layout.sizes.size(); ++i) {
    sealed.resize(static_cast<std::size_t>(job.layout.sizes[i]));
    if (!read_at(job.file.get(), sealed, job.layout.offsets[i])) {
      out.drop_stored_chunks();
      return out.finish();
    }
    auto opened = primitives::open_sealed_blob(job.fleet_key.span(), sealed);
    if (!opened) {
      logging::info("PIGEON: chunk {} failed to open \u2014 spool kept for re-fetch: {}",
                    {LogValue::of_unsigned(i), LogValue::of_text(opened.error())});
      out.drop_stored_chunks();
      return out.finish();
    }
    total += opened->size();
    whole.update(*opened);
    // A pigeon of one slot stays in memory until the whole hash is checked, so nothing is stored
    // for it before that.
    if (single) {
      single_bytes = std::move(*opened);
      continue;
    }
    const PigeonHash chunk = primitives::blake3(*opened);
    chunks.push_back(chunk);
    if (auto stored = storage::save_blob_chunk(services, secret, chunk, *opened); !stored) {
      logging::info("PIGEON: could not store the landed bytes: {}", {LogValue::of_text(stored.error())});
      out.drop_stored_chunks();
      return out.finish();
    }
    // Recorded after the save succeeded, so the cleanup covers just what was stored. The other
    // list, chunks, cannot serve for this because it is moved into the manifest.
    out.stored_chunks.push_back(chunk);
  }

  // Both the opened size and the hash over all slots in order must match: slots opening to 4096
  // and 1000 bytes need an announced size of 5096. A mismatch cannot be cured by reading the same
  // file again, so the spool is removed.
  if (total != job.reg.size || whole.finalize() != job.reg.hash) {
    logging::info("PIGEON: reassembled bytes do not match the announced hash \u2014 shedding the poisoned spool");
    out.drop_stored_chunks();
    job.file.reset();
    (void)::unlink(job.path.c_str());
    out.report.spool_kept = false;
    return out.finish();
  }

  std::expected<void, std::string> stored;
  if (single) {
    stored = storage::save_blob_single(services, secret, job.reg.hash, single_bytes);
  } else {
    stored = storage::save_blob_chunked(services, secret, job.reg.hash,
                                        storage::BlobManifest{std::move(chunks), total, job.reg.csz});
    if (stored) storage::set_blob_chunked(job.reg.hash, true);
  }
  base::wipe(single_bytes);
  if (!stored) {
    logging::info("PIGEON: could not store the landed bytes: {}", {LogValue::of_text(stored.error())});
    out.drop_stored_chunks();
    return out.finish();
  }

  // The export is given the hash and not the bytes, so it has to follow the store.
  std::optional<std::string> written = storage::export_blob_to_file(services, secret, job.reg.hash, job.folder, job.reg.name);
  if (!written) {
    // The spool stays for another landing, which stores the bytes again; a
    // copy kept here would pass for one held before and outlive that landing.
    if (!held_before) storage::delete_blob(services, job.reg.hash);
    return out.finish();
  }
  // The spool file goes after the export has succeeded; until then it is what another landing
  // would read from.
  job.file.reset();
  (void)::unlink(job.path.c_str());
  if (!held_before) storage::delete_blob(services, job.reg.hash);
  out.report.landed = std::move(*written);
  out.report.spool_kept = false;
  out.finish();
}

void settle_pigeon_landing(AppState& app, const LandingReport& report) {
  auto found = app.pigeon_spools.find(report.hash);
  // The landing test spares a spool under the same hash for which no job was posted. The entry is
  // erased after a failed landing as well.
  if (found != app.pigeon_spools.end() && found->second.landing) app.pigeon_spools.erase(found);
  if (report.landed) {
    app.landed_pigeons.insert(report.hash);
    logging::info("PIGEON: landed {} at {}", {LogValue::of_text(report.name), LogValue::of_text(*report.landed)});
  } else {
    logging::info("PIGEON: landing failed in {}", {LogValue::of_text(report.folder)});
  }
}

void take_landing_reports(AppState& app) {
  if (!app.worker_channels) return;
  std::vector<LandingReport> waiting;
  while (auto r = app.worker_channels->pigeon_reassembly.rx.try_recv()) waiting.push_back(std::move(*r));
  for (const LandingReport& r : waiting) {
    // Pigeons the host holds whole are no longer shown as on their way.
    std::erase_if(app.pigeon_progress, [](const auto& p) { return p.second.got >= p.second.of; });
    settle_pigeon_landing(app, r);
    const std::string note =
        r.landed ? *r.landed : text::ui_text(text::ui_key<583>(r.folder)).to_string();
    for (std::size_t i = 0; i < app.contacts.size(); ++i) {
      // The report carries a contact id because positions in the list may have shifted while the
      // job ran. If the contact is gone no notice is posted, but the spool has been settled
      // already.
      if (app.contacts[i].id != r.sibling) continue;
      (void)post_local_notice(app, i, note, conversation::kBridgeOutputRef);
      app.needs_redraw = true;
      break;
    }
  }
}

}  // namespace qorvat::app::sync
