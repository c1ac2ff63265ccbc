/*
 * Keeps one call slot, app.call, and the leftovers around it in order. A ringing call ends when
 * its offer beats stop, an origin call repeats its offer about once a second, and an armed beam
 * waits here until media runs. A lapsed ring is torn down first and the slot emptied after, so the
 * teardown hook still finds the call. Housekeeping also drops a finished ring tone and once per
 * run walks the runtime folder for recordings whose keep was interrupted. Outward effects go
 * through call_seams, where an unset hook is skipped or replaced by a default.
 */
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/platform/runtime_dir.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/calibration.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app {
namespace {

namespace fs = std::filesystem;
namespace conv = conversation;
using logging::LogValue;

// Applies while no express beat has been counted for the call.
constexpr std::int64_t kRingLease = 20 * kOrvenSecond;
// Origins repeat their offer about once a second, so 3 s lets a couple of beats go missing before
// the ring is given up.
constexpr std::int64_t kBeatenRingLease = 3 * kOrvenSecond;
// A vault entry of any other size is treated like an absent one: its spool file is removed.
constexpr std::size_t kSpoolEntrySize = 72;
constexpr std::string_view kSpoolPrefix = "wavespool-";
constexpr std::string_view kSpoolSuffix = ".tmp";

// The 16 hex digits of a spool's name, when it is one.
std::optional<std::string> spool_digits(const std::string& name) {
  // The exact length, 10 + 16 + 4 = 30 characters, comes first, so the substr below covers the
  // digits and nothing else.
  if (name.size() != kSpoolPrefix.size() + 16 + kSpoolSuffix.size()) return std::nullopt;
  if (!name.starts_with(kSpoolPrefix) || !name.ends_with(kSpoolSuffix)) return std::nullopt;
  std::string digits = name.substr(kSpoolPrefix.size(), 16);
  for (char ch : digits) {
    // The cast matters because isxdigit is undefined for negative char values. Both letter cases
    // pass, and the digits keep their spelling for the vault lookup.
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return std::nullopt;
  }
  return digits;
}

// A recording on disk paired with its vault entry, held until the folder walk is over.
struct QueuedSpool {
  fs::path path;
  std::string digits;
  base::Bytes entry;
};

}  // namespace

// The default only clears the media slots. This function does not reset app.call; drain_wave_ring
// does that itself afterwards.
void teardown_call_media(AppState& app) {
  if (app.call_seams.teardown_wave) {
    app.call_seams.teardown_wave(app);
  } else {
    wave::clear_wave_slots(*app.services->network_tables().media);
  }
}

void drain_beam_armed(AppState& app, StatusCall&) {
  if (!app.beam_armed) return;
  // Without a call the arming lapses, so it cannot carry over into the next call.
  if (!app.call) {
    app.beam_armed = false;
    return;
  }
  const wave::WaveState& call = *app.call;
  if (wave::call_in_media(call) && call.engine_running && !call.beam_running) {
    // Disarmed before the hook runs, so one arming gives at most one toggle.
    app.beam_armed = false;
    if (app.call_seams.toggle_beam) app.call_seams.toggle_beam(app);
  }
}

// Does one of two jobs on a call not yet in media: times out an unanswered ring, or repeats the
// offer of an origin call.
void drain_wave_ring(AppState& app, StatusCall&) {
  if (!app.call || wave::call_in_media(*app.call)) return;
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  wave::WaveState& call = *app.call;
  if (wave::call_ringing(call) && !app.call_answered) {
    const std::int64_t lease = call.express_beats == 0 ? kRingLease : kBeatenRingLease;
    // With one express beat counted and the last offer beat at 10 s, a pass at 12.9 s returns here
    // and one at 13 s ends the ring.
    if (now - call.last_offer_beat < lease) return;
    logging::info("WAVE: ring lease lapsed \u2014 no offer beat for {}s ({} express beat(s) seen), origin stopped (id {})",
                  {LogValue::of_unsigned(static_cast<std::uint64_t>(lease / kOrvenSecond)),
                   LogValue::of_unsigned(call.express_beats), LogValue::of_text(call_id_hex(call.call_id))});
    teardown_call_media(app);
    // The reference `call` dangles from here on, hence the return right after.
    app.call.reset();
    app.call_answered = false;
    app.needs_redraw = true;
    return;
  }
  if (!call.origin || now - call.last_offer_beat < kOrvenSecond || !call.offer_lane_key) return;
  const auto it = std::ranges::find(app.contacts, call.peer_party, &types::Contact::identity_key);
  if (it == app.contacts.end()) return;
  ExpressFire offer;
  offer.signal.tag = conv::kCallSignalTag;
  offer.signal.sub_kind = static_cast<std::uint8_t>(conv::CallSignalKind::offer);
  offer.signal.id = call.call_id;
  offer.signal.nonce = call.offer_value;
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) offer.signal.dev = keys->ed25519_public_key();
  offer.lane_key = call.offer_lane_key;
  offer.now = now;
  // Stamped before the send and even without a hook, so the next repeat waits a full second either
  // way. For a ringing call the same field is the start of the lease.
  call.last_offer_beat = now;
  if (app.call_seams.fire_express_signal) {
    app.call_seams.fire_express_signal(app, static_cast<std::size_t>(it - app.contacts.begin()), offer);
  }
}

void call_housekeeping(AppState& app, StatusCall&) {
  if (app.ring_tone) {
    if (app.ring_tone->finished->load()) {
      app.ring_tone.reset();
      app.ring_tone_shown = false;
    }
    // Asked for while a tone exists, including the pass that drops it, so its end is painted too.
    app.needs_redraw = true;
  }
  recover_call_spools(app);
}

void recover_call_spools(AppState& app) {
  // Until the identity seed and its store are there, the flag stays unset and a later call tries
  // again.
  if (app.spools_recovered || !app.identity.user_identity_seed || !app.services->store_for_identity()) return;
  // Set ahead of the vault and folder checks, so the walk is attempted once per run even if one of
  // them fails.
  app.spools_recovered = true;
  const std::shared_ptr<yelb::DeviceVault> vault = app.storage;
  if (!vault) return;
  auto folder = app.call_seams.runtime_folder ? app.call_seams.runtime_folder() : platform::runtime_dir();
  if (!folder) return;
  std::error_code ec;
  fs::directory_iterator it(*folder, ec);
  if (ec) return;
  std::vector<QueuedSpool> queued;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    const std::optional<std::string> digits = spool_digits(name);
    if (!digits) continue;
    // A read error keeps the file, a 72-byte entry queues it, and an absent or differently sized
    // entry removes it.
    auto entry = vault->get_named("wave.spool." + *digits);
    if (!entry) {
      // Only an answer that the entry is absent lets the recording go.
      logging::info("WAVE: spool {} kept \u2014 its register entry could not be read ({}); a later run tries again",
                    {LogValue::of_text(name), LogValue::of_text(yelb::yelb_error_fmt(entry.error()))});
      continue;
    }
    if (*entry && (*entry)->size() == kSpoolEntrySize) {
      queued.push_back({it->path(), *digits, std::move(**entry)});
      continue;
    }
    // A separate error code, so that a failed removal does not end the walk, which stops on `ec`.
    std::error_code removed;
    fs::remove(it->path(), removed);
    logging::info("WAVE: stray spool file removed ({})", {LogValue::of_text(name)});
  }
  // Handing over waits until the walk is done, so files a hook adds or removes cannot disturb the
  // directory iterator.
  for (const QueuedSpool& s : queued) {
    logging::info("WAVE: recovering orphaned wave spool ({}) \u2014 the crash interrupted its keep; transcoding now",
                  {LogValue::of_text(s.digits)});
    if (app.call_seams.spawn_keep_transcode) app.call_seams.spawn_keep_transcode(app, s.path, s.entry, std::nullopt);
  }
}

void drain_audio_cal(AppState& app, StatusCall&) { apply_calibration_result(app); }

}  // namespace qorvat::app
