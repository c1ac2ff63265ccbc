/*
 * Gets this device the fleet key, by adopting the published one or, when the service says there is
 * none, by minting a new one. Adopting checks the publisher against the unlocked members and the
 * revision against the stored floor, then unwraps. Minting first makes sure that fleet state
 * sealed under an unknown key is not orphaned, then publishes, records key, floor and exclusions
 * in the store, and seals the state again. An empty result means that no key can be had yet, which
 * is not an error.
 */
#include "base/format.hpp"
#include "logging/log.hpp"
#include "zemk/fleet_key.hpp"
#include "zemk/fstate_sync.hpp"

namespace zemk {
namespace {

bool is_solo(const FleetFold& fold, const Key32& own) { return fold.members.size() == 1 && fold.members[0] == own; }

// The published key for this device, after the fan-out's source has been checked.
std::expected<std::optional<FleetKey>, std::string> adopt(const ZemkEndpoint& endpoint, const EstablishRequest& r,
                                                          const Fanout& fanout, FleetKeyStore& store,
                                                          base::Clock& clock) {
  auto chain = fetch_folded_fleet_chain(endpoint, r.hp, clock);
  if (!chain) return std::unexpected(chain.error().message);
  // Without a stored chain the member list stays empty, and the source check runs against that
  // empty list.
  FanoutTrust trust{{}, store.revision_floor()};
  if (*chain) trust.members = unlocked_members((*chain)->fold, r.locked_out);
  if (auto source = check_fanout_source(fanout.revision, fanout.publisher, trust); !source) {
    return std::unexpected(source.error());
  }
  auto key = unwrap_fanout_key(r.hp, fanout.fingerprint, fanout.wraps, *r.own, r.handle_seed);
  // Failing to unwrap is not treated as an error: the device reports no key and leaves the floor
  // as it was.
  if (!key) return std::optional<FleetKey>();
  // The floor rises only after both the source check and the unwrap have passed, so a refused or
  // unusable fan-out cannot push it up.
  store.raise_revision_floor(fanout.revision);
  // A new key wrapped for exactly the current members was minted for them: what it
  // leaves out needs no further mint from this device.
  auto before = store.key();
  // A stored key that is missing or cannot be read counts as different, so the published one is
  // then new to this device.
  const bool new_key = !before || !*before || fleet_key_fingerprint((*before)->span()) != fanout.fingerprint;
  // With three unlocked members, three wraps let the exclusions be recorded; four wraps mean that
  // the key also went to someone outside the list, and the record is left alone.
  if (new_key && *chain && fanout.wraps.size() == trust.members.size()) {
    (void)store.set_minted_exclusions(fleet_exclusions(**chain, r.locked_out));
  }

  // The pull serves only to detect a slot sealed under another key. Other failures are passed
  // over, and the key is returned whatever comes of the repair below.
  auto pulled = pull_fleet_state(endpoint, r.hp, key->span(), clock);
  if (!pulled && pulled.error().kind == FleetStateError::Kind::wrong_key && *chain &&
      is_solo((*chain)->fold, r.own->public_key())) {
    // The only member holds the published key: the slot's bytes are lost to everyone.
    auto pushed = push_fleet_state_sealed(endpoint, r.hp, *r.own, key->span(), r.local_state, clock);
    if (pushed) {
      logging::log_info("FLEET: solo re-seed \xE2\x80\x94 orphaned slot re-sealed under the recovered key");
    } else {
      logging::log_record(logging::Level::info, "FLEET: solo re-seed push failed ({}); the next sync retries", {logging::LogValue::of_text(pushed.error())});
    }
  }
  return key;
}

}  // namespace

std::expected<std::optional<FleetKey>, std::string> establish_fleet_mint(const ZemkEndpoint& endpoint,
                                                                         const EstablishRequest& r,
                                                                         base::Clock& clock) {
  FleetKeyStore store(*r.vault, r.entry_name);
  auto published = fetch_fanout(endpoint, r.hp, clock);
  if (!published) return std::unexpected(std::move(published.error().message));
  if (published->fanout) return adopt(endpoint, r, *published->fanout, store, clock);
  // A reply with neither a fan-out nor "not_found" leaves open whether a key exists. Minting then
  // could replace one that the other members use.
  if (!published->not_found) {
    return std::unexpected(
        std::string("fanout: the service's reply carries no fan-out and no not_found — not minting over it"));
  }

  auto chain = fetch_folded_fleet_chain(endpoint, r.hp, clock);
  if (!chain) return std::unexpected(chain.error().message);
  if (!*chain) return std::optional<FleetKey>();
  const std::vector<Key32> members = unlocked_members((*chain)->fold, r.locked_out);
  if (members.empty()) return std::optional<FleetKey>();

  // A store that cannot be read is treated like one without a key. The held key matters here only
  // for reading the old state before the new key replaces it.
  std::optional<FleetKey> held;
  if (auto stored = store.key(); stored) held = std::move(*stored);
  std::optional<FleetStateDocument> carried;
  if (held) {
    auto pulled = pull_fleet_state(endpoint, r.hp, held->span(), clock);
    if (pulled && *pulled) carried = std::move(**pulled);
  }
  const bool solo = is_solo((*chain)->fold, r.own->public_key());
  // State is sealed again when this device is the only member, when the caller asks for it, or
  // when the old state was just read with the held key. In each case there is something to write
  // under the new key.
  const bool reseal = solo || r.carry || carried.has_value();
  if (!reseal) {
    const FleetKey probe_key = held ? *held : FleetKey();
    auto probe = pull_fleet_state(endpoint, r.hp, probe_key.span(), clock);
    // Any failed pull stops the mint, a passing network error included, because it cannot be told
    // here that nothing would be lost. For example, one of two members without a key finds sealed
    // state, gets an error and waits. A pull that succeeds lets the mint go ahead.
    if (!probe) {
      logging::log_info(
          "FLEET: fan-out unreadable and the fleet's state is sealed under a key this device does not hold \xE2\x80\x94 "
          "waiting for a keyholder to cross (no orphaning mint)");
      return std::optional<FleetKey>();
    }
  }

  // The stored floor goes in as min_revision, so the new revision lies above every one this device
  // has accepted. Key, floor and exclusions are recorded only once the mint is published.
  auto minted = mint_fleet_key(endpoint, r.hp, *r.own, members, r.handle_seed, store.revision_floor(), clock);
  if (!minted) return std::unexpected(minted.error());
  (void)store.put_key(minted->key);
  store.raise_revision_floor(minted->revision);
  (void)store.set_minted_exclusions(fleet_exclusions(**chain, r.locked_out));

  if (reseal) {
    // The carried state, or an empty document, is merged with the local state and sealed under the
    // new key. A failed push is only logged, since the key is already published and stored and
    // cannot be taken back.
    FleetStateDocument merged = merge_fstate(carried ? std::move(*carried) : FleetStateDocument{}, r.local_state);
    auto pushed = push_fleet_state_sealed(endpoint, r.hp, *r.own, minted->key.span(), merged, clock);
    if (pushed) {
      logging::log_record(logging::Level::info, "FLEET: establish mint at revision {} \xE2\x80\x94 {}",
               {logging::LogValue::of_unsigned(minted->revision),
                logging::LogValue::of_text(r.carry || carried ? "fleet state carried across the key boundary"
                                                              : "solo slot re-seeded")});
    } else {
      logging::log_record(logging::Level::info, "FLEET: establish mint at revision {} but the re-seal push failed ({}); the next roster/settings write "
               "re-seals",
               {logging::LogValue::of_unsigned(minted->revision), logging::LogValue::of_text(pushed.error())});
    }
  } else {
    logging::log_record(logging::Level::info, "FLEET: establish mint at revision {} (nothing to carry)", {logging::LogValue::of_unsigned(minted->revision)});
  }
  // The key is moved out last because the push above still reads it through its span.
  return std::optional<FleetKey>(std::move(minted->key));
}

}  // namespace zemk
