// The clean wipe of the device.

#include "qorvat/app/launch/clean_device.hpp"

#include <filesystem>
#include <memory>
#include <system_error>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"
#include "qorvat/storage/contacts_clean.hpp"
#include "qorvat/app/devices/device_add_end.hpp"
#include "qorvat/app/launch/launch_flow.hpp"
#include "qorvat/app/lifecycle/local_files.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "zemk/fleet_key.hpp"

namespace qorvat::app {
namespace {

// Stops at the first receive without a value, be the channel empty or closed, and so does not wait
// for senders. The receiver itself stays usable.
template <class T>
void drain(base::Receiver<T>& rx) {
  while (rx.try_recv()) {
  }
}

template <class T>
void drain(std::optional<base::Receiver<T>>& rx) {
  if (rx) drain(*rx);
}

// The identity's backup at the service, removed off the UI thread: only with a
// live session and this device's keys; the fleet-keyed slot only when the vault
// holds a well-formed fleet key.
void start_backup_removal(AppState& app) {
  // Has to run while the session and vault are still in the application state, as
  // forget_identity_state resets both. What the thread needs is gathered here, so it does not
  // touch that state.
  const zemk::DeviceSigner* keys = app.services->device_keys();
  auto clients = app.services->service_clients();
  if (!app.live_session || keys == nullptr || !clients) return;
  std::optional<base::Secret<32>> fleet_key;
  if (app.storage) {
    // Two checks: the read may fail, or succeed and find no key. Either way the removal goes on
    // without the fleet key.
    auto stored = ::zemk::FleetKeyStore(*app.storage, "fleet_key").key();
    if (stored && *stored) fleet_key = base::Secret<32>((*stored)->span());
  }
  // The key material gets an owner of its own, which the thread shares and which outlives this
  // call.
  auto held = std::make_shared<storage::ContactsCleanKeys>(storage::ContactsCleanKeys{
      base::Secret<32>(app.live_session->parts[kIdentitySeedPart].span()), *keys,
      base::Secret<32>(keys->ed25519().seed()), std::move(fleet_key)});
  auto endpoint = clients->endpoint([] { return network::process_time_base().now_ticks(); });
  if (!app.thread_starter("clean", [held, endpoint = std::move(endpoint)]() mutable {
        storage::delete_contacts_backups(endpoint, *held);
        // Drops the thread's hold on the keys as soon as the deletion returns, ahead of the
        // closure's own end.
        held.reset();
      })) {
    base::fatal("failed to spawn thread");
  }
}

// Writes already queued land before the sweep, so none of them recreates a
// file after it.
void settle_queued_writes(AppState& app) {
  // Blocks until the contacts writer is idle; the durable writes are then drained and their
  // completions ignored, since the state they would update is about to go.
  if (app.contacts_save) app.contacts_save->wait_idle();
  (void)app.durable_writes->drain([](std::uint64_t) {});
}

}  // namespace

// Results computed for the old identity must not be applied to the next one. Channels that live on
// are drained and keep working; one-off receivers are reset, which leaves a late answer without a
// reader.
void discard_waiting_results(AppState& app) {
  if (app.worker_channels) {
    WorkerChannels& w = *app.worker_channels;
    drain(w.keygen.rx);
    drain(w.kem_encapsulation.rx);
    drain(w.ceremony_completion.rx);
    drain(w.kem_decapsulation.rx);
    drain(w.avatars.rx);
    drain(w.blob_stores.rx);
    drain(w.pigeon_reassembly.rx);
    drain(w.sibling_drops.rx);
    drain(w.attachment_preparation.rx);
    drain(w.previews.rx);
    drain(w.image_viewer.rx);
    drain(w.service_tasks.rx);
    drain(w.history_pages.rx);
    drain(w.chain_sync.rx);
    drain(w.chain_decryption.rx);
    drain(w.chain_encryption.rx);
    drain(w.service_tasks_2.rx);
    drain(w.clock_verdicts.rx);
    drain(w.inbox.rx);
    drain(w.blob_presence.rx);
    drain(w.era_ephemerals.rx);
    drain(w.slot_writes.rx);
    drain(w.found_spools.rx);
    drain(w.served_pages.rx);
  }
  if (app.network_events) {
    while (app.network_events->try_recv()) {
    }
  }
  drain(app.era_results.rx);
  drain(app.device_add_results.rx);
  drain(app.fleet_events);
  drain(app.succession_rx);
  drain(app.scheme_report_rx);
  drain(app.checkpoint_replies);
  drain(app.fleet_refresh_rx);
  drain(app.join_results);
  drain(app.roster_pull_rx);
  // A derivation still running finds no pending reset and its chains are dropped.
  drain(app.chain_reset_results.rx);
  // Cleared along with the drain: a derivation that finishes afterwards looks for its entry here
  // and finds none.
  app.chain_resets_pending.clear();
  app.retired_rx.reset();
  app.release_rx.reset();
  app.binding_party_rx.reset();
  app.proof_channel.reset();
  app.keep_results.reset();
}

// Clears the identity's state in memory and in the tables shared with other threads; the files are
// swept by clean_device. New per-identity state in AppState needs its reset here, or it carries
// over to the next identity.
void forget_identity_state(AppState& app) {
  deattest(app);
  app.identity.user_identity_seed.reset();
  app.identity.seed_key.reset();
  app.pending_avatar_pin_seed.reset();
  app.add_secret_slot.reset();
  app.pending_fleet_key.reset();
  app.fleet_key_recovered = false;

  app.contacts.clear();
  app.friendships.clear();
  app.conversations.clear();
  app.chains_durable.clear();
  app.braid_in_flight.clear();
  app.molecules.clear();
  app.bond_offers.clear();
  app.members_not_reached.clear();
  app.drafts.clear();
  app.queued_sends.clear();
  app.queued_group_sends.clear();
  app.held_molecule_frames.clear();
  app.bundle_jobs.clear();
  // Results still on the seal worker find no draft or group and are dropped.
  app.foundings.clear();
  app.joinings.clear();
  app.mint_jobs.clear();
  app.held_mints.clear();
  app.own_pending_eras.clear();
  app.era_minters.clear();
  app.staged_attachment.reset();
  app.self_avatar.reset();
  app.booted_contacts.clear();
  app.fleet_member_keys.clear();
  app.folded_peers.clear();
  app.folds_in_flight.clear();
  app.succession_queue.clear();
  app.succession_in_flight.clear();
  app.held_scheme_report.reset();
  app.sibling_chain_requests.clear();
  app.sibling_era_requests.clear();
  app.era_observations.clear();
  app.era_jobs.clear();
  app.chain_sync_pushed.clear();
  app.chain_sync_lanes.clear();
  app.chain_pull_asked.clear();
  app.chain_pull_responders.clear();
  app.era_pulls_in_flight.clear();
  app.fleet_epoch_seal.reset();
  app.fleet_epoch_previous.reset();
  app.fleet_key_read_from_vault = false;
  app.roster_repushed = false;
  app.awaiting_pair_secret.clear();
  app.minted_pair_secrets.clear();
  app.pending_own_avatar_recovery.reset();
  app.pending_avatar_readers.clear();
  app.pinged_sibling_keys.clear();
  app.contact_link_colours.clear();
  app.armed_lockout.reset();
  app.armed_unlock.reset();
  app.own_departure.reset();
  app.secure_links.clear();
  app.fleet_rows_logged.reset();
  app.published_addr.reset();
  app.phonebook_loaded = false;
  app.reflexive_address.reset();

  // The join: its channel, words and status, and the identity it joined.
  app.join_results.reset();
  // The join job was handed this same flag, so it is set before the pointer is dropped; a reset
  // alone would leave the job running with nothing to tell it to stop.
  if (app.join_cancel) app.join_cancel->store(true);
  app.join_cancel.reset();
  app.pairing_words.reset();
  app.join_status.reset();
  app.pending_handle.reset();
  app.probed_handle.reset();
  app.probe_ready = false;
  app.handle_claimed = false;
  app.joining = false;
  app.joined_identity.reset();
  app.join_reply_awaited = false;
  app.roster_pull_rx.reset();

  // The service's notices about the identity end with it.
  if (app.fleet_events_stop) app.fleet_events_stop->store(true);
  // The stop flag is raised first, so the subscription does not reopen its connection once the
  // receiver is gone.
  app.fleet_events.reset();
  app.fleet_events_stop.reset();

  // The settings store: rows, device lists and the loaded mark.
  app.settings.reset();
  app.profile_fields_loaded = false;

  // The vault handle, also as the services cache it.
  app.storage.reset();
  app.services->cache_store_for_identity(nullptr, {});

  // What the network thread reads, cleared under each table's lock.
  if (app.peer_store) app.peer_store->lock().rows().clear();
  // Follows the clearing of the contacts, just as merge_contacts rebuilds the table after adding
  // to them.
  rebuild_sibling_device_table(app);
  const services::NetworkTables& tables = app.services->network_tables();
  tables.rosters->clear();
  tables.sync_rows->replace({});
  tables.locked_out->replace({});
  tables.fleet_tip->store(0);
  wave::clear_wave_slots(*tables.media);
}

// The order carries the wipe: the backup removal takes its keys while they exist, queued writes
// land, the files are swept, and then memory and waiting results are cleared. Moving the sweep
// ahead of the queued writes would let one of them bring a file back.
void clean_device(AppState& app) {
  start_backup_removal(app);
  settle_queued_writes(app);

  // One counter goes through both sweeps and ends up in the log line below.
  std::uint64_t wiped = 0;
  clean_local_files("clean", config_folder(), wiped);
  clean_local_files("clean", data_folder(), wiped);

  forget_identity_state(app);
  // Comes after the sweep and the clearing, so results that arrived in the meantime are thrown
  // away too.
  discard_waiting_results(app);

  // Marks of work tried, wanted or in flight go back to their starting values; left set, they
  // would make the next identity skip a load or wait for a reply meant for the old one.
  app.fleet_epoch_load_tried = false;
  app.mint_wanted = false;
  app.checkpoint_in_flight = false;
  // The drain above only emptied this receiver; the reset ends it, so a checkpoint still running
  // cannot deliver here.
  app.checkpoint_replies.reset();
  app.checkpoint_for.reset();
  app.checkpoint_started.reset();
  app.cadence_baseline.reset();
  app.spineless_holds = 0;
  // The next identity starts with a roster pull owed and its full count of attempts.
  app.roster_pull_due = true;
  app.roster_pull_attempts = 0;
  app.roster_pull_exhausted = false;

  devices::end_device_add(app);

  // The profile name and avatar pin are published outside the fields cleared above, so they are
  // emptied on their own.
  app.services->profile_slots()->set_profile_name({});
  publish_avatar_pin(app, AvatarPin{});

  show_launch(app, LaunchStatus::Idle);
  tell_screens(app.screen_signals.launch_handle_wanted);

  // A fresh vault where the old files were, without a binding to the old identity.
  if (auto vault = app.services->device_vault()) (void)vault->delete_device(network::kBindingPartyEntry);
  // Released after the entry is deleted, because the deletion goes through this vault.
  app.services->release_device_vault();

  logging::info(
      "CLEAN: wiped {} vault file(s) + cleared session \u2014 device is a blank slate, ready to attest fresh or join "
      "another fleet",
      {logging::LogValue::of_unsigned(wiped)});

  // The error code overload keeps a failed read from throwing; in that case reexec_path keeps its
  // earlier value. On Linux the link names the running executable.
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) app.reexec_path = self.string();
}

}  // namespace qorvat::app
