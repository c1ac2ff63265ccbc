#pragma once
// Finding contacts again whose address went stale: which contacts need an
// address, the peer-store harvest into their device entries, the hunt that
// gossips our reachable peers and resolves contacts' devices from the seed
// registry (with its exponential back-off), and the one rule that folds a
// phonebook entry into the contacts.

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/network/zemk/phonebook_client/seed_tasks.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/types/id32_hash.hpp"

namespace qorvat::app {

struct AppState;

using AdoptKey = std::array<std::uint8_t, 32>;

// The device keys one seed pick asks for at most.
inline constexpr std::size_t kSeedResolveKeyBudget = 16;

// Where a phonebook entry's device key comes from. A peer-store record is
// signed by that device alone, so it may name any identity; a registry
// lookup checked the device against the identity's fleet.
enum class EntrySource : std::uint8_t { peer_store, registry };

// Where an entry may fold, found by key: friends by handle proof, siblings by
// each of their device keys, and the devices never adopted. Made once for a
// batch of entries; the contact list must not change while it is used
// (adopting changes only the contacts' device entries).
class AdoptionIndex {
 public:
  explicit AdoptionIndex(std::span<const types::Contact> contacts);
  bool excluded(const AdoptKey& device) const { return excluded_.contains(device); }
  // The positions of the contacts the entry may fold into, in contact order.
  std::vector<std::size_t> candidates(const network::PhonebookEntry& entry) const;

 private:
  using Positions = std::unordered_map<AdoptKey, std::vector<std::size_t>, types::Id32Hash>;
  Positions friends_;
  Positions siblings_;
  std::unordered_set<AdoptKey, types::Id32Hash> excluded_;
};

// Folds one entry (its device's address and LAN address) into the contacts
// the index names:
// a sibling whose device keys hold the entry's device, or a friend whose
// handle proof is the entry's identity. A friend takes a peer-store entry
// only for its `pubkey` or a device of its fleet members. Excluded devices
// and unspecified addresses change nothing; with `pathless_only` contacts
// holding a validated path are passed over. The number of contacts whose
// device entry changed.
std::uint32_t adopt_phonebook_entries(std::vector<types::Contact>& contacts, const AdoptionIndex& index,
                                      const network::PhonebookEntry& entry, EntrySource source, bool pathless_only);

// The `pubkey` of every locked-out sibling: their devices are never adopted.
std::vector<AdoptKey> adoption_exclusions(std::span<const types::Contact> contacts);

// A contact with someone else in its conversation that either has no address
// and no ceremony yet, or is online as a friend without a direct path.
bool contact_needs_address(AppState& app, const types::Contact& contact);

// The wait after `n` hunts: 15 s × 2^min(n, 7).
std::chrono::seconds address_backoff(std::uint32_t n);

// Any contact needs an address (the test above).
bool any_contact_needs_address(AppState& app);

// Whether the address hunt runs this pump pass: a contact needs an address
// and the back-off since the last hunt has passed.
bool address_hunt_due(const AppState& app, bool needed, base::Clock::Monotonic now);

// At most once a second while a contact needs an address: the recent peers of
// the peer store adopted into the contacts without a validated path. A
// productive harvest resets the back-off and runs the network tick; a change
// in the number of recent peers marks the peer store for its save.
void harvest_peer_store(AppState& app, bool needed, base::Clock::Monotonic now);

// The hunt: backs off one step, gossips the validated paths of our contacts
// to the handle lookup service (a full queue drops an address; the UI thread
// never waits) and starts a seed resolve.
void address_hunt(AppState& app, base::Clock::Monotonic now);

// One seed lookup of at most 16 device keys of the contacts without a direct
// path, starting at the cursor; nothing while one is outstanding.
void spawn_seed_resolve(AppState& app);

// The outstanding seed lookup's answer, adopted; true when an endpoint was
// adopted (the network tick ran and a redraw is due).
bool take_seed_resolve(AppState& app);

}  // namespace qorvat::app
