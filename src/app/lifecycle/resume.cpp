// The resume: from an opened vault to the Ready screen on local state alone,
// then the identity handed to the query worker.

#include "qorvat/app/lifecycle/resume.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/storage/friendship_progress.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/session/loaders.hpp"
#include "qorvat/session/sibling_loader.hpp"
#include "qorvat/storage/clutch_records.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/lifecycle/lane_status.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/lifecycle/resume_loads.hpp"
#include "qorvat/app/lifecycle/self_display.hpp"
#include "qorvat/app/lifecycle/session_vault.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"
#include "qorvat/app/network_events/arm_stats.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using Id32 = std::array<std::uint8_t, 32>;

// The wake code a finished avatar decode posts.
constexpr std::uint32_t kWakeForAvatar = 4;

// A round younger than this survives the reload of the stored contacts.
constexpr std::int64_t kRoundKeepTicks = 300 * qxd::OrvenTime::ticks_per_second;

// Holds copies instead of pointers, because resume replaces the whole contact list between
// preserve_rounds and reapply_rounds. The party key is what ties a copy to its reloaded contact.
struct PreservedRound {
  Id32 party_key{};
  types::CeremonyRound round;
  types::ClutchState clutch_state = types::ClutchState::Pending;
};

std::string id8(std::span<const std::uint8_t> id) { return base::to_hex(id.first(4)); }

using logging::info;

// Copies out the rounds worth carrying over a reload. A round needs both its keypairs and an
// opening time. One opened 299 seconds ago is kept and one opened exactly 300 seconds ago is
// dropped, while an opening time ahead of now gives a negative age and is kept.
std::vector<PreservedRound> preserve_rounds(const std::vector<types::Contact>& contacts, std::int64_t now) {
  std::vector<PreservedRound> kept;
  for (const types::Contact& c : contacts) {
    if (!c.round.keypairs || !c.round.round_opened_at || now - *c.round.round_opened_at >= kRoundKeepTicks) continue;
    PreservedRound p{c.identity_key, c.round, c.clutch_state};
    auto same = std::find_if(kept.begin(), kept.end(), [&](const PreservedRound& k) { return k.party_key == p.party_key; });
    // Two contacts with one party key leave a single entry, the later contact's, so reapply_rounds
    // has just one candidate per key.
    if (same != kept.end()) {
      *same = std::move(p);
    } else {
      kept.push_back(std::move(p));
    }
  }
  return kept;
}

// Puts the kept rounds back by party key. A kept round whose contact is not among the reloaded
// ones is dropped without a log line.
void reapply_rounds(std::vector<types::Contact>& contacts, const std::vector<PreservedRound>& kept) {
  for (types::Contact& c : contacts) {
    auto p = std::find_if(kept.begin(), kept.end(), [&](const PreservedRound& k) { return k.party_key == c.identity_key; });
    if (p == kept.end()) continue;
    c.round = p->round;
    // The round itself is put back in either case, but a contact that storage already has as
    // Complete stays Complete. A stored Pending takes the state held in memory before the reload.
    if (c.clutch_state != types::ClutchState::Complete) c.clutch_state = p->clutch_state;
    info("CLUTCH: preserved in-flight round for {} across resume (no willy-nilly re-key)",
         {LogValue::of_text(id8(c.identity_hash))});
  }
}

// Each contact's conversation is keyed with our party id for its kind: a
// sibling's with our sibling party id, a friend's with our identity's.
void census(AppState& app) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const conversation::Conversation* conv = conversation_for_contact(app, i);
    if (conv == nullptr) continue;
    const types::Contact& c = app.contacts[i];
    std::string d = " [id " + id8(c.id) + " hash " + id8(c.identity_key) + " first-met " +
                    id8(c.pubkey.value_or(Id32{})) + " " + std::string(types::clutch_state_name(c.clutch_state));
    if (c.sibling) d += " sibling";
    if (c.ceremony_owner) {
      d += " owner " + id8(*c.ceremony_owner);
      if (c.owner_woven) d += " woven";
    }
    d += "]";
    info("STORAGE: census \u2014 {} table {} holds {} row(s) in RAM after load{}",
         {LogValue::of_text(id8(c.identity_hash)), LogValue::of_text(id8(conv->token)),
          LogValue::of_unsigned(conv->rows.size()), LogValue::of_text(std::move(d))});
  }
}

// Only logs and changes nothing. Each pair is compared once, so three friend rows with one handle
// hash and three different keys give three lines. Siblings are skipped on both sides of the pair.
void duplicate_check(const std::vector<types::Contact>& contacts) {
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    if (contacts[i].sibling) continue;
    for (std::size_t j = i + 1; j < contacts.size(); ++j) {
      const types::Contact& a = contacts[i];
      const types::Contact& b = contacts[j];
      if (b.sibling || a.identity_hash != b.identity_hash || a.identity_key == b.identity_key) continue;
      info("STORAGE: census \u2014 DUPLICATE CONTACT for {}: two rows with different conversation keys ({}\u2026 vs "
           "{}\u2026) \u2014 conversations are SPLIT across them",
           {LogValue::of_text(id8(a.identity_hash)), LogValue::of_text(id8(a.identity_key)),
            LogValue::of_text(id8(b.identity_key))});
    }
  }
}

// Self-contact stubs: our handle hash under another party key, with a
// conversation that is missing or was loaded and holds no rows.
void purge_self_stubs(AppState& app, yelb::DeviceVault& vault, const Id32& own, const Id32& own_hash) {
  // Keys are gathered first and the contacts erased afterwards, because erasing inside the loop
  // would invalidate its iterators.
  std::vector<Id32> stubs;
  for (const types::Contact& c : app.contacts) {
    if (c.sibling || c.identity_hash != own_hash || c.identity_key == own) continue;
    const conversation::Conversation* conv = conversation_for_contact(app, c, own);
    // Empty rows prove nothing until the conversation is hydrated, so a contact whose rows could
    // not be loaded is kept and not taken for a stub.
    if (conv != nullptr && !(conv->hydrated && conv->rows.empty())) continue;
    stubs.push_back(c.identity_key);
  }
  if (stubs.empty()) return;
  for (const Id32& key : stubs) {
    info("STORAGE: census \u2014 PURGING empty self-contact stub (key {}\u2026) \u2014 its ceremony queue dies with it",
         {LogValue::of_text(id8(key))});
    (void)storage::delete_clutch_records(key, vault);
  }
  std::erase_if(app.contacts, [&](const types::Contact& c) {
    return std::find(stubs.begin(), stubs.end(), c.identity_key) != stubs.end();
  });
  // The stored list is rewritten from what is left in memory. A failed write is logged and the
  // purge stands in memory for this run.
  if (auto written = storage::write_contact_list(vault, storage::friend_list_rows(app.contacts)); !written) {
    info("STORAGE: census \u2014 stub-purge index rewrite failed: {}",
         {LogValue::of_text(yelb::yelb_error_fmt(written.error()))});
  }
}

// True when anything is left to scrub. A contact that is Complete with no round fields set gives
// false, which spares scrub_parked_rounds a vault write for it on each resume.
bool round_present(const types::Contact& c) {
  const types::CeremonyRound& r = c.round;
  return c.clutch_state != types::ClutchState::Complete || r.keypairs || !r.slots.empty() || r.ceremony_id ||
         r.offer_sent || r.round_opened_at;
}

// A conversation with no remote participant has nobody to finish a ceremony with, so a round on it
// could never settle by itself. A contact for which we have no party id is left as it is, since
// its participants can't be counted.
void scrub_parked_rounds(AppState& app) {
  for (types::Contact& c : app.contacts) {
    auto pid = types::party_id(app.identity, c.sibling);
    if (!pid || types::remote_participant_count(c, *pid) != 0 || !round_present(c)) continue;
    info("CLUTCH: scrubbed a parked round off zero-remote conversation {} \u2014 settled Complete",
         {LogValue::of_text(id8(c.identity_hash))});
    // The state is set after the reset, so Complete is what gets saved whatever the reset leaves
    // behind.
    reset_round(app, c);
    c.clutch_state = types::ClutchState::Complete;
    (void)app::era::save_contact_now(app, c);
  }
}

// A stored avatar is opened off the UI thread and reported to the drain, the
// loop woken for it; without one (or when it cannot be read) the avatar pin is
// published, or left for the protocol pump to retry when no publish starts.
void own_avatar(AppState& app, yelb::DeviceVault& vault, const base::Secret<32>& seed) {
  // A read error and a missing entry take the same path. The seed is parked in
  // pending_avatar_pin_seed only when spawn_avatar_pin_publish returns false.
  auto stored = vault.get(storage::entry_key(storage::entry_names::avatar, seed.span()));
  if (!stored || !*stored) {
    if (!spawn_avatar_pin_publish(app, seed)) app.pending_avatar_pin_seed = seed;
    return;
  }
  if (!app.worker_channels) return;
  // The closure owns all it uses and holds no reference to app, so it can run on another thread
  // after this function has returned.
  std::function<void()> open = [tx = app.worker_channels->avatars.tx, document = std::move(**stored), seed,
                                decoder = app.avatar_decoder, wake = app.event_wake]() mutable {
    // The report is sent before the wake is posted, so the loop finds it in the channel when it
    // wakes. A failed decode is sent as well.
    auto opened = avatar::open_and_decode_avatar(document, seed.span(), decoder ? *decoder : avatar::system_av1_decoder());
    (void)tx.send(AvatarReport{std::move(opened)});
    base::post_event(wake, kWakeForAvatar);
  };
  // The closure is passed as a copy, which leaves this one callable when no thread starts. The
  // decode then runs right here on the calling thread.
  if (!app.thread_starter("avatar-decode", open)) open();
}

}  // namespace

// Runs on the thread that owns app, since it rewrites contacts, conversations and friendships in
// place. A vault that failed to open only sets storage_lost_data, and both branches then reach the
// Ready screen through the common tail.
void resume(AppState& app, const SessionRoots& roots, VaultOpenResult opened, base::Clock::Monotonic load_start) {
  base::Clock& c = app.clock();
  const auto entry = c.monotonic_now();
  // Counts from the start of the load to this call, so it includes the time a finished result sat
  // waiting to be picked up: an 80 ms open collected 20 ms later shows as 100 ms.
  const std::uint64_t vault_ms = whole_ms(load_start, entry);
  if (!opened) {
    info("STORAGE: init failed on resume: {}", {LogValue::of_text(yelb::yelb_error_fmt(opened.error()))});
    app.storage_lost_data = true;
  } else {
    std::shared_ptr<yelb::DeviceVault> vault = std::move(*opened);
    const base::Secret<32>& seed = roots.parts[kIdentitySeedPart];
    const Id32 own_hash = [&] {
      Id32 h{};
      std::copy_n(roots.parts[kHandleHashPart].span().begin(), 32, h.begin());
      return h;
    }();
    // A seed already held is left alone. This comes before the party id below, which is worked out
    // from app.identity.
    if (!app.identity.user_identity_seed) app.identity.user_identity_seed = seed;
    const Id32 own = types::party_id(app.identity, false).value_or(Id32{});

    // Contacts and siblings, with young rounds carried across the reload.
    std::vector<PreservedRound> kept = preserve_rounds(app.contacts, qxd::OrvenTime::now(c));
    const auto t_contacts = c.monotonic_now();
    // Replaces every contact in memory, which is why the rounds were copied out first. References
    // and iterators into the old list are dead from here on.
    app.contacts = session::load_contacts(*vault, c);
    apply_fleet_lock_state(app);
    reapply_rounds(app.contacts, kept);
    const std::uint64_t contacts_ms = whole_ms(t_contacts, c.monotonic_now());
    std::vector<types::Contact> siblings = session::load_siblings_and_contact_states(*vault, own_hash, c);
    if (!siblings.empty()) {
      info("SIBLING: loaded {} sibling(s) from local vault on resume", {LogValue::of_unsigned(siblings.size())});
    }
    // Siblings join before the conversations are loaded, so the steps below treat both kinds in
    // one list and tell them apart by the sibling flag.
    app.contacts.insert(app.contacts.end(), std::make_move_iterator(siblings.begin()), std::make_move_iterator(siblings.end()));

    // Conversations, the census and our own stubs purged.
    const auto t_messages = c.monotonic_now();
    load_contact_conversations(app, vault);
    const std::uint64_t messages_ms = whole_ms(t_messages, c.monotonic_now());
    info("UI: loaded {} contact(s) from local vault on resume", {LogValue::of_unsigned(app.contacts.size())});
    census(app);
    if (app.live_session && app.services->device_keys() != nullptr) {
      auto sibling_pid = types::party_id(app.identity, true);
      info("STORAGE: census \u2014 OUR ids: identity pid {}, this device's sibling pid {}",
           {LogValue::of_text(id8(own)), LogValue::of_text(sibling_pid ? id8(*sibling_pid) : std::string("none"))});
    }
    duplicate_check(app.contacts);
    // Must follow the conversation load, because a stub is recognised by its rows. It also comes
    // before the friendship ids are collected, so a purged stub's chains are not loaded.
    if (app.live_session) purge_self_stubs(app, *vault, own, own_hash);

    // Chains, stored groups and the fleet refresh.
    const auto t_chains = c.monotonic_now();
    std::vector<types::Id32> ids;
    for (const types::Contact& contact : app.contacts) {
      if (contact.friendship_id) ids.push_back(*contact.friendship_id);
    }
    for (auto& [id, chains] : session::load_friendships(ids, *vault, c)) {
      auto have = std::find_if(app.friendships.begin(), app.friendships.end(), [&](const auto& e) { return e.first == id; });
      // Chains already in memory win over the stored ones, so a resume does not set a running
      // friendship back to its last saved state.
      if (have == app.friendships.end()) app.friendships.emplace_back(id, std::move(chains));
    }
    merge_stored_groups(app, vault);
    annotate_lane_status(app, "resume load");
    storage::friendship_progress_rows(app.friendships, app.conversations, *app.friendship_progress);
    rebuild_sibling_device_table(app);
    std::vector<Id32> refresh;
    for (const types::Contact& contact : app.contacts) {
      if (!contact.sibling) refresh.push_back(contact.identity_hash);
    }
    refresh.push_back(own_hash);
    // std::unique removes only neighbouring duplicates, hence the sort. Friend hashes B, A, B with
    // our own C end as A, B, C, one refresh for each handle.
    std::sort(refresh.begin(), refresh.end());
    refresh.erase(std::unique(refresh.begin(), refresh.end()), refresh.end());
    if (app.fleet_refresh) app.fleet_refresh(std::move(refresh));
    const std::uint64_t chains_ms = whole_ms(t_chains, c.monotonic_now());

    // The storage handle, settings, avatar, the scrub.
    app.storage = vault;
    hold_identity_store(app, vault, roots);
    // The fleet epoch this device held: the sibling pong keys hang on it.
    if (sync::restore_fleet_epoch(app)) refresh_pong_seal_keys(app);
    const auto t_rounds = c.monotonic_now();
    const std::size_t rounds = reload_rounds(app, *vault);
    const std::uint64_t rounds_ms = whole_ms(t_rounds, c.monotonic_now());
    const auto t_settings = c.monotonic_now();
    (void)ensure_settings_loaded(app);
    const std::uint64_t settings_ms = whole_ms(t_settings, c.monotonic_now());
    // Needs app.storage, set above: without it spawn_avatar_pin_publish returns false and the pin
    // would always be put off.
    own_avatar(app, *vault, seed);
    // Comes after the settings load, since it takes the name from app.settings and returns at once
    // when there are none.
    settle_self_display(app);
    // Placed after reload_rounds so that a round restored from the vault is cleared too, and
    // before the keygen pickup looks at the contacts' states.
    scrub_parked_rounds(app);
    // Starts one key generation at most. Other pending contacts wait for later calls.
    spawn_next_pending_keygen(app);

    // The parts need not add up to the total. The census, the purge, the avatar and the scrub have
    // no figure of their own, while the total runs from load_start and so contains the vault time.
    info("PERF: resume load \u2014 vault {}ms, contacts {}ms, messages {}ms, chains {}ms, keypairs {}ms ({} "
         "rehydrated), settings {}ms \u2192 local Ready in {}ms (UI thread)",
         {LogValue::of_unsigned(vault_ms), LogValue::of_unsigned(contacts_ms), LogValue::of_unsigned(messages_ms),
          LogValue::of_unsigned(chains_ms), LogValue::of_unsigned(rounds_ms), LogValue::of_unsigned(rounds),
          LogValue::of_unsigned(settings_ms), LogValue::of_unsigned(whole_ms(load_start, c.monotonic_now()))});
  }

  // The common tail.
  app.screen = Screen::ready();
  // Reached after a failed vault open as well, so the query worker still gets the roots and the
  // identity can come online without local storage.
  if (app.lookup.query) {
    info("UI: resumed to Ready from local session roots (pemv) \u2014 ZEMK announce + presence run in background");
    (void)app.lookup.query->query_tx().send(network::ResumeRoots{to_network_roots(roots)});
  }
  run_network_tick(app, std::nullopt);
  logging::flush_log();
}

}  // namespace qorvat::app
