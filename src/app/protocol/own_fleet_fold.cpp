/*
 * Brings this device's list of siblings in line with a fold of our own fleet. apply_own_fold adds
 * contacts for new devices, then removes those that left together with their vault records, unless
 * the fold confirms our own pending departure, which ends the session or asks for a wipe. It then
 * starts a thread that fetches the folded chain and sends each device's schemes back over a
 * channel kept in the app state, waking the loop with an event. The tip mark it raises is atomic
 * and only goes up.
 */
#include "qorvat/app/protocol/own_fleet_fold.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "base/encoding.hpp"
#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/session/sibling_loader.hpp"
#include "qorvat/storage/clutch_records.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/eras/heavy_weave_batch.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/launch/launch_flow.hpp"
#include "qorvat/app/peers/phonebook_tasks.hpp"
#include "qorvat/app/protocol/fleet_folds.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/named_lists.hpp"
#include "zemk/fleet_service.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;

// The user event a posted scheme report wakes the UI loop with.
constexpr std::uint32_t kSchemeReportEvent = 4;

LogValue own_hex8(const FoldKey& key) { return LogValue::of_text(base::to_hex(base::ByteView(key).first(4))); }

LogValue own_yelb_text(const yelb::YelbError& e) { return LogValue::of_text(yelb::yelb_error_fmt(e)); }

bool own_lists(const std::vector<FoldKey>& keys, const FoldKey& key) {
  return std::ranges::find(keys, key) != keys.end();
}

// Member devices without a sibling contact become siblings; whether any did.
bool add_siblings(AppState& app, const FoldReport& report, const FoldKey& ours, const FoldKey& proof) {
  bool added = false;
  for (const FoldKey& member : report.members) {
    if (member == ours) continue;
    // New siblings are pushed inside the loop, so a member listed twice is added once, and the
    // same fold applied again adds none.
    if (std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return c.sibling && c.pubkey == member; })) {
      continue;
    }
    types::Contact c = session::fresh_sibling(member, proof, qxd::OrvenTime::now(app.clock()));
    c.roster_updated = qxd::OrvenTime::now(app.clock());
    c.consent = true;
    c.trust_level = 3;
    info("SIBLING: reconciled +1 (device {}) \u2014 fleet weave pending", {own_hex8(member)});
    if (app.storage) {
      if (auto saved = app::era::save_contact_now(app, c); !saved) {
        info("SIBLING: failed to persist sibling: {}", {own_yelb_text(saved.error())});
      }
    }
    app.contacts.push_back(std::move(c));
    added = true;
  }
  return added;
}

// Our session ends on this device; the vault stays and the handle brings it back.
void leave_keeping_vault(AppState& app) {
  deattest(app);
  app.identity.user_identity_seed.reset();
  app.identity.seed_key.reset();
  // The reboot capsule would bring the departed session back at the next start.
  if (auto vault = app.services->device_vault()) (void)vault->delete_device(storage::kRebootCapsuleEntry);
  show_launch(app, LaunchStatus::Idle);
  tell_screens(app.screen_signals.launch_handle_wanted);
}

void approve_departure(AppState& app) {
  // own_departure must be set on entry. The flag is read before the reset, which destroys the
  // record it sits in.
  const bool wipe = app.own_departure->wipe_on_completion;
  app.own_departure.reset();
  info("SECURITY: departure approved by a sibling \u2014 we are de-folded; {}",
       {LogValue::of_text(wipe ? "wiping" : "de-attesting, vault kept")});
  if (wipe) {
    // The wipe is only asked for here; whoever takes the signal does it, and the session is left
    // as it is.
    tell_screens(app.screen_signals.wipe_wanted);
    return;
  }
  leave_keeping_vault(app);
}

// The vault's records of a sibling that left: its ceremony records, its entry
// in the sibling list, its chains.
void forget_sibling(AppState& app, const types::Contact& c) {
  const FoldKey device = c.pubkey.value_or(FoldKey{});
  if (app.storage) {
    yelb::DeviceVault& vault = *app.storage;
    // The steps run as a chain: a later one is tried only if the earlier succeeded, and deleted
    // carries the first error to the one log line.
    auto deleted = storage::delete_clutch_records(types::sibling_party_id(device), vault);
    if (deleted) {
      if (auto listed = yelb::load_sibling_list(vault); !listed) {
        deleted = std::unexpected(listed.error());
      } else if (std::erase(*listed, device) > 0) {
        deleted = yelb::save_sibling_list(vault, *listed);
      }
    }
    if (!deleted) info("SIBLING: failed to delete sibling state: {}", {own_yelb_text(deleted.error())});
  }
  if (!c.friendship_id) return;
  std::erase_if(app.friendships, [&](const auto& f) { return f.first == *c.friendship_id; });
  if (!app.storage) return;
  if (auto gone = app.storage->delete_entry(storage::entry_key(storage::entry_names::chains, *c.friendship_id)); !gone) {
    info("SIBLING: failed to delete sibling chains: {}", {own_yelb_text(gone.error())});
  }
}

// Sibling contacts whose device left the fold go; whether any did.
bool remove_siblings(AppState& app, const FoldReport& report) {
  std::vector<types::Contact> gone;
  std::erase_if(app.contacts, [&](types::Contact& c) {
    // Friends stay. A sibling stays only with a key the fold lists: with A, B in the fold,
    // siblings B, C and one without a key leave just B.
    if (!c.sibling || (c.pubkey && own_lists(report.members, *c.pubkey))) return false;
    // Moved out so that forget_sibling runs after erase_if is done with the contact list.
    gone.push_back(std::move(c));
    return true;
  });
  for (const types::Contact& c : gone) {
    info("SIBLING: reconciled -1 (device {} left the fold)", {own_hex8(c.pubkey.value_or(FoldKey{}))});
    forget_sibling(app, c);
  }
  if (gone.empty()) return false;
  spawn_fleet_key_sync(app);
  arm_heavy_weave_batch(app, "a device left the fold");
  rebuild_sibling_device_table(app);
  return true;
}

}  // namespace

void raise_fleet_tip(std::atomic<std::int64_t>& mark, std::int64_t tip) {
  std::int64_t held = mark.load();
  // A failed exchange puts the stored value into held and the test runs again. Raising 5 to 9: if
  // another thread stores 7 first, the next round writes 9; if it stores 12, the loop ends and 12
  // stays.
  while (held < tip && !mark.compare_exchange_weak(held, tip)) {
  }
}

void apply_own_fold(AppState& app, const FoldReport& report, FoldPass& pass) {
  raise_fleet_tip(*app.services->network_tables().fleet_tip, report.tip);
  // An empty fold is not read as every device leaving; going on would remove all sibling contacts.
  if (!report.present || report.members.empty()) {
    info("FLEET: own fleet fold names no member \u2014 keeping our siblings");
    return;
  }
  const zemk::DeviceSigner* keys = app.services->device_keys();
  const std::optional<FoldKey> proof = identity_handle_proof(app);
  // Without session, keys or proof the siblings are left alone, but the steps after this block
  // still run.
  if (app.live_session && keys != nullptr && proof) {
    const FoldKey ours = keys->ed25519_public_key();
    const bool added = add_siblings(app, report, ours, *proof);
    bool removed = false;
    // Our key missing from the fold is the approval, and it counts only while a departure is
    // pending.
    if (app.own_departure && !own_lists(report.members, ours)) {
      approve_departure(app);
    } else {
      removed = remove_siblings(app, report);
    }
    if (added) {
      // remove_siblings runs after add_siblings and rebuilds the table itself, so the added ones
      // are already in it if a device also left.
      if (!removed) rebuild_sibling_device_table(app);
      app.sibling_chain_requests.clear();
      app.sibling_era_requests.clear();
    }
  }
  spawn_own_fleet_fold(app, report.identity);
  if (report.members != app.fleet_member_keys) {
    app.fleet_member_keys = report.members;
    peers::spawn_phonebook_registry(app, report.identity, report.members);
  }
  if (app.reassign_ceremony_owner) app.reassign_ceremony_owner(app, "fold adopt");
  note_redraw_request(app, redraw_code::kOwnFold);
  pass.redraw = true;
}

void own_fleet_fold_worker(const service_client::ZemkEndpoint& endpoint, const FoldKey& identity, base::Clock& clock,
                           base::Sender<SchemeReport> reports, const base::EventWake& wake) {
  auto fetched = zemk::fetch_folded_fleet_chain(endpoint, identity, clock);
  // Two tests: the fetch may fail, or succeed and find no chain. Either way no report is sent.
  if (fetched && *fetched) {
    const zemk::FoldedFleetChain& chain = **fetched;
    SchemeReport report;
    for (const FoldKey& member : chain.fold.members) {
      if (std::ranges::find(report.members, member, &std::pair<FoldKey, std::uint16_t>::first) != report.members.end()) {
        continue;
      }
      report.members.emplace_back(member, zemk::fleet_device_schemes(chain.ops, member));
    }
    report.chain_locked = chain.fold.locked;
    // Counts distinct members: a fold naming A, B, A gives 2.
    report.member_count = report.members.size();
    report.floor = chain.fold.floor;
    (void)reports.send(std::move(report));
  }
  // Posted after the send, so the report is waiting when the loop wakes; it is posted without a
  // report too.
  base::post_event(wake, kSchemeReportEvent);
}

void spawn_own_fleet_fold(AppState& app, const FoldKey& identity) {
  auto clients = app.services->service_clients();
  if (!clients) return;
  // Made once and kept; later threads copy the sender, so their reports reach one receiver.
  if (!app.scheme_report_tx) {
    auto [tx, rx] = base::channel<SchemeReport>();
    app.scheme_report_tx = std::move(tx);
    app.scheme_report_rx = std::move(rx);
  }
  // Takes copies and no reference to app, since the thread runs on after this call has returned.
  auto body = [endpoint = clients->endpoint([] { return network::process_time_base().now_ticks(); }), identity,
               services = app.services, tx = *app.scheme_report_tx, wake = app.event_wake]() mutable {
    own_fleet_fold_worker(endpoint, identity, services->clock(), std::move(tx), wake);
  };
  if (!app.thread_starter("", std::move(body))) base::fatal("failed to spawn thread");
}

}  // namespace qorvat::app
