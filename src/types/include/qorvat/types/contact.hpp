#pragma once
// Contact: one friend, or one sibling device of our own fleet: who it is (the
// keys and ids the contact and sibling lists and its stored record are keyed
// by), how far the ceremony with it has come, the friendship's era bookkeeping,
// where its devices were last heard, its Wi-Fi Direct credentials, the blind
// deposits it left with us, what we know of its fleet, and its profile.
//
// Invariants: `clutch_state` holds a defined state and `trust_level` 0 to 3;
// `devices` holds one entry per device key; `refused_devices` has no
// duplicates. A copy is deep, and key material is wiped when it is dropped.

#include <array>
#include <chrono>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wfd/wfd_credentials.hpp"
#include "qorvat/types/clutch_keys.hpp"
#include "qorvat/types/era_keys.hpp"

namespace qorvat::types {

enum class ClutchState : std::uint8_t { Pending = 0, AwaitingProof = 1, Complete = 2 };

// "Pending", "AwaitingProof" or "Complete".
std::string_view clutch_state_name(ClutchState state);

// One device of a contact heard from.
struct ContactDevice {
  std::optional<network::SocketAddr> public_addr;  // last address that is not private or LAN-scoped
  std::optional<network::SocketAddr> lan_addr;     // last private or LAN-scoped address
  std::array<std::uint8_t, 32> device_key{};        // Ed25519; unique within a contact's devices
  bool flag_a = false;                              // the device is up (the presence verdict keeps it)
  bool flag_b = true;                               // the per-device flag of its pongs' sealed tail
  std::uint8_t braid = 1;                           // the braid level the device reports; 1 until one is

  friend bool operator==(const ContactDevice&, const ContactDevice&) = default;
};

// A deposit a contact's device left with this device, as received.
struct BlindDeposit {
  std::array<std::uint8_t, 32> device_key{};  // the depositing device
  base::Bytes data;
  std::int64_t time = 0;  // Orven ticks

  friend bool operator==(const BlindDeposit&, const BlindDeposit&) = default;
};

// The slot of a blind deposit this device makes with a contact.
struct BlindSlot {
  std::array<std::uint8_t, 32> token{};
  std::uint64_t value = 0;

  friend bool operator==(const BlindSlot&, const BlindSlot&) = default;
};

// One party's share of a round. A fresh slot holds only its party.
struct ClutchSlot {
  Id32 party{};
  std::optional<ClutchPublicKeys> offer;
  std::optional<Id32> offer_device;                        // the device that sent the stored offer
  std::optional<ClutchSecrets> decap_secrets;              // their slot: from the peer's KEM response
  std::optional<ClutchSecrets> encap_secrets;              // our slot: from our encapsulation
  std::optional<ClutchKemResponseBody> sent_kem_response;  // our slot: kept for re-sending

  friend bool operator==(const ClutchSlot&, const ClutchSlot&) = default;
};

// The ceremony round with the contact: our key pairs, both parties' slots, the
// offers' provenances and the round's id, its proofs and its worker flags.
// Runtime only: never stored with the contact; a resume carries a young round
// across the reload of the stored contacts. The key pair generation's flag and
// progress cell are the contact's `keygen_in_flight` and `keygen_handle`.
struct CeremonyRound {
  std::optional<std::int64_t> round_opened_at;  // Orven ticks; stamped on every offer of the round
  std::optional<ClutchKeypairs> keypairs;       // wiped when dropped or replaced
  std::vector<ClutchSlot> slots;                // empty, or the low party's then the high party's
  std::vector<Id32> offer_provenances;          // distinct, in insertion order
  std::optional<Id32> our_offer_provenance;
  std::optional<Id32> their_offer_provenance;
  std::optional<Id32> ceremony_id;
  std::optional<ClutchKemResponseBody> queued_kem_response;  // arrived before our key pairs
  bool offer_sent = false;
  bool eggs_produced = false;
  Id32 our_proof{};  // meaningful while `eggs_produced`
  bool early_proof_held = false;
  Id32 early_proof{};  // meaningful while `early_proof_held`
  std::optional<Id32> early_proof_round;
  std::uint8_t proof_resends_left = 0;
  std::optional<std::chrono::steady_clock::time_point> completion_done_at;
  bool encap_in_flight = false;
  bool decap_in_flight = false;
  bool completion_running = false;
  std::uint8_t id_mismatch_count = 0;      // saturates at 255
  std::uint8_t offerless_ping_cycles = 0;  // saturates at 255
  std::optional<std::chrono::steady_clock::time_point> claim_deferred_since;

  friend bool operator==(const CeremonyRound&, const CeremonyRound&) = default;
};

// A direct path to a contact that answered a probe.
struct ValidatedPath {
  network::SocketAddr addr;
  std::optional<std::chrono::steady_clock::time_point> at;  // none once it aged out

  friend bool operator==(const ValidatedPath&, const ValidatedPath&) = default;
};

// The chain-weave probe's marks on a contact.
struct WeaveProbe {
  bool heard = false;  // a frame of the peer landed on the chain
  // The contact's ceremony id when it landed (none: the round had none).
  std::optional<Id32> heard_ceremony;
  bool receive_proven = false;  // the peer showed it decrypts our frames
  bool probe_sent = false;      // our probe was handed off since it was last armed
  std::uint8_t rearms = 3;      // how many more times our probe may be re-armed
  friend bool operator==(const WeaveProbe&, const WeaveProbe&) = default;
};

// What the receive path keeps about a contact's frames while the program runs.
inline constexpr std::uint32_t kNoRepairRequest = 0xFFFF'FFFF;
struct InboundMarks {
  std::uint8_t garbage_streak = 0;    // frames in a row that opened and did not parse; saturates
  std::uint64_t gap_fingerprint = 0;  // of the last hash-chain gap
  std::uint16_t gap_count = 0;        // saturates
  // The era repair's back-off, which the periodic network tick reads.
  std::uint8_t repair_attempts = 0;
  std::uint32_t repair_pending = kNoRepairRequest;
  // When a fork last started a chain reset or a re-key.
  std::optional<std::chrono::steady_clock::time_point> last_fork_action;
  friend bool operator==(const InboundMarks&, const InboundMarks&) = default;
};

struct Contact {
  // Identity.
  std::array<std::uint8_t, 32> id{};                   // fixed when the contact is created
  std::array<std::uint8_t, 32> identity_key{};         // names the contact as a party; keys its record
  std::array<std::uint8_t, 32> identity_hash{};        // the contact's handle proof (`hP`)
  std::array<std::uint8_t, 64> identity_signature{};   // the avatar pin kept with the key (`ge`)
  std::optional<std::array<std::uint8_t, 32>> pubkey;  // the contact's device key; a sibling's own key
  bool sibling = false;
  // A stored conversation token of a sibling, used instead of the derived one.
  std::optional<std::array<std::uint8_t, 32>> sibling_conversation_id;
  // The participant count of that sibling conversation. Runtime only: never stored.
  std::uint32_t sibling_participant_count = 0;

  // Ceremony and friendship.
  ClutchState clutch_state = ClutchState::Pending;  // chat is sent only in Complete
  std::uint8_t trust_level = 0;                     // 0 to 3
  bool consent = true;  // the era machinery renews the friendship's keys only while set
  bool era_cap = false;
  std::uint64_t era_weave_due = 0;
  std::optional<EraPrior> era_prior;  // the prior era still being retired
  // Runtime only: our light-ratchet Init waiting for its Resp (wiped when
  // dropped), and the Resp we sent for the last Init we accepted.
  std::optional<EraEphemeral> ratchet_in_flight;
  std::optional<EraRespCache> cached_resp;
  std::optional<base::Secret<32>> seed;  // wiped before it is replaced or freed
  std::optional<std::array<std::uint8_t, 32>> friendship_id;
  // The first 8 bytes of the peer's HQC-256 public key at the last completed ceremony.
  std::optional<std::array<std::uint8_t, 8>> completed_their_hqc_prefix;
  std::optional<std::array<std::uint8_t, 32>> ceremony_owner;  // our device that owns the ceremony
  bool owner_woven = false;
  bool chain_woven = false;  // the chain has been verified end to end
  // Runtime only: a consent knock to the friend is out.
  bool knock_sent = false;
  // A sibling: the nonce of the last chain reset applied from it.
  std::optional<std::array<std::uint8_t, 32>> last_reset_nonce;
  // A sibling: the nonces of the chain resets applied from it, oldest first, at
  // most kResetNonceMemory; stored, so a replay after a restart finds its nonce.
  std::vector<std::array<std::uint8_t, 32>> reset_nonces;
  // The chain-weave probe's marks; runtime only, except that a stored record
  // loading with `chain_woven` sets the three flags.
  WeaveProbe weave_probe;

  // Times, Orven ticks.
  std::int64_t added = 0;
  std::optional<std::int64_t> last_seen;
  std::int64_t roster_updated = 0;    // equals `added` until the roster entry changes
  std::int64_t fleet_members_ts = 0;  // 0: never refreshed

  // Addresses.
  std::optional<network::SocketAddr> ip;  // last known address
  std::vector<ContactDevice> devices;     // in first-heard order
  bool online = false;
  // Runtime only: a first presence report of the contact arrived.
  bool presence_heard = false;
  // Runtime only, kept by the presence verdict: the device whose public
  // address `ip` is; the LAN address and port of that device; online without
  // a direct address (reached through the relay); the unanswered marker.
  std::optional<std::array<std::uint8_t, 32>> active_device;
  std::optional<network::Ipv4Octets> lan_ip;
  std::optional<std::uint16_t> lan_port;
  bool relay_only = false;
  std::uint8_t unanswered = 0;
  // Runtime only: pairs {reporting device, reported device} of the friend's
  // devices that reported one of its devices locked.
  std::vector<std::pair<std::array<std::uint8_t, 32>, std::array<std::uint8_t, 32>>> refusal_reports;
  std::optional<network::WfdCredentials> wfd;

  // Profile and blind deposits.
  std::string published_name;
  // Runtime only: the published name or the avatar pin changed since their
  // last save; a sibling's build description as its pongs carry it.
  bool name_changed = false;
  bool pin_changed = false;
  std::optional<base::Bytes> sibling_value;
  // The decoded avatar as RGB bytes. Runtime only: never stored.
  std::optional<base::Bytes> avatar;
  std::vector<BlindDeposit> blind;  // in arrival order
  bool blind_deposited = false;
  // The deposit this device leaves with the contact: its token and value;
  // `blind_deposited` tells whether the contact confirmed it. Kept in memory
  // until the depositing code stores it.
  std::optional<BlindSlot> blind_slot;

  // Fleet view of the contact's identity.
  std::vector<std::array<std::uint8_t, 32>> fleet_members;
  bool fleet_folded_once = false;
  std::array<std::uint8_t, 32> pin_genesis{};  // all zero: none pinned
  bool identity_ended = false;
  bool identity_superseded = false;
  bool locked_out = false;
  std::vector<std::array<std::uint8_t, 32>> refused_devices;  // no duplicates

  // Bookkeeping: the next batch save must write this contact.
  bool persist_pending = false;

  // Runtime only: the round in flight, whether its key generation runs, and
  // when the last pong from the contact arrived.
  CeremonyRound round;
  bool keygen_in_flight = false;
  // The progress cell of the running key generation, shared with its worker.
  std::shared_ptr<KeygenProgress> keygen_handle;
  // Runtime only: no key generation starts within 300 s after this stamp
  // (Orven ticks); and whether we yield to a competing ceremony of the peer's
  // until its next offer.
  std::optional<std::int64_t> round_hold;
  bool yielded = false;
  // Runtime only: when we last adopted the peer's fresh keys mid-round; the
  // same-round proof mismatches; how often a re-sent proof re-armed ours over
  // the contact's life, and whether re-arming is retired for good; whether
  // another device of our fleet answers the ceremony (our offer waits).
  std::optional<std::chrono::steady_clock::time_point> last_key_adoption;
  std::uint16_t proof_mismatches = 0;
  std::uint16_t proof_rearms = 0;
  bool proof_rearm_retired = false;
  bool ceremony_parked = false;
  // Runtime only: network-tick cycles that refilled our proof's re-sends while
  // the peer's proof is awaited (at most 40), and whether that budget is spent.
  std::uint16_t proof_cycles = 0;
  bool proof_given_up = false;
  std::optional<std::chrono::steady_clock::time_point> last_pong;
  // Runtime only: when a full history walk was last started for a digest
  // mismatch (Orven ticks, 0: never).
  std::int64_t last_full_resync = 0;
  // Runtime only: when the network tick last pinged the contact, and its back-off step (0 to 6).
  std::optional<std::chrono::steady_clock::time_point> last_ping_at;
  std::uint8_t ping_backoff = 0;
  // Runtime only: since when the network tick probes whether the contact is reachable.
  std::optional<std::chrono::steady_clock::time_point> reachability_probe_at;
  // Runtime only: the direct path a probe answer validated and when (the network
  // tick clears the instant 120 s later), and whether that path is on our LAN.
  std::optional<ValidatedPath> validated_path;
  bool same_lan = false;
  // Runtime only: the contact's address on a Wi-Fi Direct group (cleared when
  // the group goes down); network-tick runs in a row with the contact online
  // and no validated path (saturates at 255).
  std::optional<network::SocketAddr> wfd_addr;
  std::uint8_t traverse_cycles = 0;
  // Runtime only: the receive path's marks.
  InboundMarks inbound;

  friend bool operator==(const Contact&, const Contact&) = default;
};

// The contact's entry for `device_key`, appended (no addresses, flag_a clear,
// flag_b set) when there is none yet. The reference lives until `devices` changes.
ContactDevice& contact_device_entry(Contact& contact, std::span<const std::uint8_t, 32> device_key);

// Ends the round: `clutch_state` back to Pending, the HQC prefix of the last
// completion, our key pairs (wiped), the slots, the provenances and the id, the
// queued response, the offer, eggs and early-proof flags, both KEM flags and
// both counters cleared. The key generation, a running completion, the deferred
// claim, the proofs, the re-send count, the ownership fields and the friendship
// id stay.
void reset_ceremony_state(Contact& contact);

// The round opened again around our own offer: as `reset_ceremony_state`, but
// our key pairs, the round's opening time and our offer's provenance stay, so
// the same offer (same provenance) goes out again.
void reopen_round_keeping_our_offer(Contact& contact);

// The chain resets a sibling's record remembers.
inline constexpr std::size_t kResetNonceMemory = 64;

// `nonce` recorded as applied from the sibling: it becomes the last one, and
// the oldest goes past kResetNonceMemory.
void remember_reset_nonce(Contact& contact, const std::array<std::uint8_t, 32>& nonce);
// Whether a chain reset of `nonce` was applied from the sibling.
bool reset_nonce_applied(const Contact& contact, const std::array<std::uint8_t, 32>& nonce);

// The deep copy a save job takes; its key material is wiped when it is dropped.
Contact clone_contact(const Contact& contact);

}  // namespace qorvat::types
