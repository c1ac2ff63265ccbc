#pragma once
// What the launch flow keeps between the user's presses and the query worker's
// answers: the last probe, the join by pairing words, the fleet operations the
// Fleet page armed, and what an attestation installs besides the session.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/event_wake.hpp"
#include "base/channel.hpp"
#include "base/secret.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"
#include "qorvat/storage/booted_ledger.hpp"
#include "qorvat/app/state/screen.hpp"
#include "qorvat/app/state/session_state.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/fleet_sync.hpp"

namespace qorvat::app {

struct AppState;

// A revoke or reinstate of a fleet device, armed on the Fleet page and waiting
// for the user to type the handle again: the device, the handle hash of the
// identity that armed it, the device's label.
struct ArmedDeviceOp {
  network::Key32 device{};
  network::Key32 handle_hash{};
  std::string label;
};

// A notice the service pushes ("fstate", "fleet", "friendship", "release")
// about the identity it names.
struct FleetEvent {
  std::string notice;
  network::Key32 identity{};
};

// One message of the join worker or its confirmation waiter: the pairing
// words to show (kind 0); the join bound, with the roots to attest with and
// the joined identity, confirmed by the sponsor or not yet (1), and the fleet
// key when the join unwrapped it; the failure (2). Any other kind ends the
// batch it arrives in.
struct JoinResult {
  static constexpr std::uint8_t kWords = 0;
  static constexpr std::uint8_t kBound = 1;
  static constexpr std::uint8_t kFailed = 2;
  std::uint8_t kind = kWords;
  std::string text;  // the words, or the failure's text
  network::SessionRoots roots;
  network::Key32 identity{};
  bool confirmed = false;
  std::optional<base::Secret<32>> fleet_key;
};

// Where a roster pull whose slot did not open stands: nothing waits; the
// fleet-key sync it asked for runs; the sync ended, and the next failure to
// open the slot is the fleet's, not a stale key of ours.
enum class RosterPullResync : std::uint8_t { none, syncing, synced };

// The session's three parts as the query worker names them, and back.
network::SessionRoots to_network_roots(const SessionRoots& roots);
SessionRoots from_network_roots(const network::SessionRoots& roots);

// Work the launch flow and an attestation start in the background. Each is a
// seam the program fills once that work exists; an empty one starts nothing.
struct LaunchStarters {
  // Joins this device to the handle's existing fleet by pairing words: the
  // join worker reports on `results` until it ends or `cancel` is set; the
  // hint is the probe's roots when the user claimed the fleet as theirs.
  std::function<void(base::Sender<JoinResult> results, std::shared_ptr<std::atomic<bool>> cancel, std::string handle,
                     std::optional<network::SessionRoots> hint)>
      join_by_pairing;
  // Waits for the sponsor's confirmation of a bound join and then reports it
  // confirmed on `results`; gives up (the channel closes unanswered) after its
  // checks.
  std::function<void(base::Sender<JoinResult> results, JoinResult bound)> join_confirmation;
  // Applies the result of a roster pull (the fleet's state, or why not).
  std::function<void(AppState&, ::zemk::FleetStatePull)> roster_pull_result;
  // Report "device_lock" / "device_unlock" of a device to the service and the fleet chain.
  std::function<void(const network::Key32& handle_hash, const network::Key32& device)> fleet_lock_push;
  std::function<void(const network::Key32& handle_hash, const network::Key32& device)> fleet_unlock_push;
  // Settles the stored lock markers with the fleet (the locked device ids).
  std::function<void(std::vector<network::Key32> locked)> settle_lock_markers;
  // Fetches, folds and checks the identity's fleet.
  std::function<void(const network::Key32& handle_hash)> fleet_fetch;
  // The fleet key from the fan-out, and the shrink heal.
  std::function<void()> fleet_key_sync;
  // Compares the own avatar with the service's copy and drains the inbox.
  std::function<void()> avatar_sync;
  // Declares this device's key bundle on the fleet chain.
  std::function<void(std::shared_ptr<const zemk::DeviceSigner> keys, const network::Key32& handle_hash)> declare_key_bundle;
  // Subscribes to the service's pushed notices until `stop` is set.
  std::function<void(base::Sender<FleetEvent> events, std::shared_ptr<std::atomic<bool>> stop,
                     base::EventWake wake)>
      fleet_subscription;
};

struct LaunchFields {
  // How a typed handle is hashed (the memory-hard hash unless a test sets another).
  network::HandleHasher handle_hasher = network::memory_hard_handle_hash();
  // The handle text the shown probe result belongs to.
  std::optional<std::string> probed_handle;
  // The last probe's roots, taken by the confirming press or the "That's me" choice.
  bool probe_ready = false;
  network::SessionRoots probe_result;
  // "That's me — add this device" was chosen: the join by pairing words runs and
  // the next confirm continues it.
  bool handle_claimed = false;
  // The handle the join by pairing words was last started for.
  std::optional<std::string> pending_handle;
  // The join's status line on the Launch screen.
  std::optional<std::string> join_status;
  // The pairing words the join shows the user, once it has them; while they are
  // shown with `handle_claimed`, the Launch screen's field steps aside.
  std::optional<std::string> pairing_words;
  // This device's binding party as the device vault last answered (none: no
  // binding, or no answer yet), the read in flight, the Launch screen value the
  // last read was started for, and the reader (the device vault's by default).
  std::optional<network::BindingParty> binding_party;
  std::optional<base::Receiver<std::optional<network::BindingParty>>> binding_party_rx;
  std::optional<Screen> binding_party_read_for;
  std::function<std::optional<network::BindingParty>()> binding_party_reader;
  // The secret of the off-grid add-friend flow.
  std::optional<base::Secret<32>> add_secret_slot;

  std::optional<ArmedDeviceOp> armed_lockout;
  std::optional<ArmedDeviceOp> armed_unlock;

  // The service's pushed notices, while the subscription runs, and its stop flag.
  std::optional<base::Receiver<FleetEvent>> fleet_events;
  std::shared_ptr<std::atomic<bool>> fleet_events_stop;
  // A fleet key recovered during pairing, waiting to be stored.
  std::optional<base::Secret<32>> pending_fleet_key;
  bool fleet_key_recovered = false;
  // The initial roster pull: due on the pump's next pass, attempts left; the
  // outstanding pull's result (none when no pull runs).
  bool roster_pull_due = false;
  std::uint8_t roster_pull_attempts = 0;
  std::optional<base::Receiver<::zemk::FleetStatePull>> roster_pull_rx;
  // A failed pull parked until the fleet key changes, with the key as it stood
  // then (none inside: there was no key); the round's attempts ran out (the
  // refold edge arms a new round); a slot that did not open waits on a
  // fleet-key sync before it is pulled again.
  std::optional<std::optional<base::Secret<32>>> roster_pull_parked;
  bool roster_pull_exhausted = false;
  RosterPullResync roster_pull_resync = RosterPullResync::none;
  // The running join's results (none when no join runs) and its cancel flag;
  // set while a bound join waits for the sponsor; the identity it joined.
  std::optional<base::Receiver<JoinResult>> join_results;
  std::shared_ptr<std::atomic<bool>> join_cancel;
  // How the join worker waits for the service's notices (empty: the real wait).
  ::zemk::WakeWaiter join_wait;
  bool joining = false;
  std::optional<network::Key32> joined_identity;
  // Our public address as the service or a peer saw it.
  std::optional<network::SocketAddr> reflexive_address;
  // How many peers the service knew when it acknowledged us.
  std::uint32_t attested_peer_count = 0;
  // Contacts booted from the fleet, one row per party id.
  std::vector<storage::BootedRow> booted_contacts;

  // The unattended-reboot switch: the handle proof's answer and the value asked
  // for, the Security page's prompt (2: closed) and whether the last proof failed.
  std::optional<base::Receiver<bool>> proof_channel;
  bool proof_wanted = false;
  std::uint8_t proof_prompt = 2;
  bool proof_failed = false;

  LaunchStarters launch_starters;
};

}  // namespace qorvat::app
