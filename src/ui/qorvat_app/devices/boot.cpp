#include "qorvat/ui/qorvat_app/devices/boot.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/peers/add_friend.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/storage/clutch_records.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/contacts_upload.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/friendship_progress.hpp"
#include "qorvat/ui/qorvat_app/compose/switching.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/fstate_sync.hpp"

namespace qorvat::ui::devices {
namespace {

using logging::info;
using logging::LogValue;

// The ledger takes the boot: a new entry, or an older one overwritten whole;
// an entry at `now` or later (a clock stepped back) stays. Whether it changed.
bool note_in_ledger(QorvatApp& app, const types::Contact& c, std::int64_t now) {
  std::vector<storage::BootedRow>& ledger = app.booted_contacts;
  const storage::BootedRow row{c.identity_hash, c.identity_key, now};
  const auto held = std::ranges::find(ledger, c.identity_hash, &storage::BootedRow::hp);
  if (held == ledger.end()) {
    ledger.push_back(row);
    return true;
  }
  if (held->at >= now) return false;
  *held = row;
  return true;
}

service_client::ZemkEndpoint boot_endpoint(service_client::ServiceClients& clients) {
  return clients.endpoint([] { return network::process_time_base().now_ticks(); });
}

void start_tombstone(QorvatApp& app, const types::Contact& c, std::int64_t now, const network::Key32& hp,
                     const zemk::DeviceSigner& keys, zemk::FleetKey fleet_key, service_client::ServiceClients& clients) {
  zemk::RosterRow tombstone;
  tombstone.proof = c.identity_hash;
  tombstone.party = c.identity_key;
  tombstone.device = c.pubkey.value_or(zemk::Bytes32{});
  tombstone.added = now;
  tombstone.updated = now;
  tombstone.tombstone = true;
  std::optional<zemk::LocalSettings> settings;
  if (app.settings) settings = zemk::LocalSettings{app.settings->globals, app.settings->devices};
  auto job = std::make_shared<zemk::RosterTombstoneJob>(zemk::RosterTombstoneJob{
      boot_endpoint(clients), tombstone, hp, keys.ed25519(), std::move(fleet_key), std::move(settings),
      &app.services->clock()});
  (void)app.thread_starter("", [job] { zemk::push_roster_tombstone(std::move(*job)); });
}

void start_backup_rewrite(QorvatApp& app, const network::Key32& hp, const zemk::DeviceSigner& keys,
                          zemk::FleetKey fleet_key, service_client::ServiceClients& clients) {
  std::vector<types::Contact> remaining;
  for (const types::Contact& c : app.contacts) {
    if (!c.sibling) remaining.push_back(c);
  }
  auto job = std::make_shared<std::move_only_function<void()>>(storage::rewrite_backup_after_boot(
      boot_endpoint(clients), std::move(remaining), base::Secret<32>(app.identity.user_identity_seed->span()),
      std::move(fleet_key), keys, hp));
  (void)app.thread_starter("", [job] { (*job)(); });
}

// The vault's part of the removal, on the seal worker after the ledger write:
// the ceremony records, the friendship's chains, then the contact index.
void forget_in_vault(QorvatApp& app, const types::Contact& c) {
  std::vector<yelb::ContactListEntry> rows;
  for (const types::Contact& other : app.contacts) {
    if (!other.sibling) rows.push_back(storage::friend_list_row(other));
  }
  (void)app::post_boxed_job(app.seal_worker, [vault = app.storage, party = c.identity_key, chains = c.friendship_id,
                                              rows = std::move(rows)] {
    if (auto deleted = storage::delete_clutch_records(party, *vault); !deleted) {
      info("BOOT: contact state delete failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(deleted.error()))});
    }
    if (chains) {
      if (auto deleted = vault->delete_entry(storage::entry_key(storage::entry_names::chains, *chains)); !deleted) {
        info("BOOT: chain delete failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(deleted.error()))});
      }
    }
    if (auto written = storage::write_contact_list(*vault, rows); !written) {
      info("BOOT: index rewrite failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(written.error()))});
    }
  });
}

}  // namespace

void boot_contact(QorvatApp& app) {
  const std::optional<std::size_t> index = app::current_contact_index(app);
  if (!index || *index >= app.contacts.size() || app.contacts[*index].sibling) return;
  const types::Contact booted = app.contacts[*index];
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  if (note_in_ledger(app, booted, now)) app::peers::persist_booted_list(app);

  const zemk::DeviceSigner* keys = app.services->device_keys();
  const std::optional<network::Key32> hp = app::identity_handle_proof(app);
  const std::optional<zemk::FleetKey> fleet_key = app::sync::load_fleet_key(app);
  const auto clients = app.services->service_clients();
  const bool may_push = keys != nullptr && hp && fleet_key && clients;
  if (may_push) start_tombstone(app, booted, now, *hp, *keys, base::Secret<32>(fleet_key->span()), *clients);

  app.contacts.erase(app.contacts.begin() + static_cast<std::ptrdiff_t>(*index));
  if (booted.friendship_id) {
    std::erase_if(app.friendships, [&](const auto& entry) { return entry.first == *booted.friendship_id; });
  }
  if (app.storage) forget_in_vault(app, booted);
  info("BOOT: contact {} removed (ostracism, not erasure \u2014 their side keeps its own records)",
       {LogValue::of_text(base::to_hex(base::ByteView(booted.identity_hash).first(4)))});
  if (may_push && app.live_session && app.identity.user_identity_seed) {
    start_backup_rewrite(app, *hp, *keys, base::Secret<32>(fleet_key->span()), *clients);
  }

  switch_conversation(app, std::nullopt);
  app::rebuild_sibling_device_table(app);
  storage::friendship_progress_rows(app.friendships, app.conversations, *app.friendship_progress);
  app.screen = Screen::ready();
  app.needs_redraw = true;
}

}  // namespace qorvat::ui::devices
