#pragma once
// Finished key generations taken back on the UI thread: each result that still
// belongs to a live round opens it (key pairs adopted, slots, our offer stored
// and sent once), and the round moves as far as it can in one pass: the
// ceremony id once two offer provenances are known, the KEM workers, the
// completion once every slot is complete. In a fleet a device offered to while
// another device owns the friend's ceremony parks its round, or claims the
// ceremony once the owner has been silent past the round's time to live. A
// re-key throws a round away and starts a fresh key generation.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/types/clutch_keys.hpp"
#include "qorvat/types/contact.hpp"

namespace qorvat::app {

struct AppState;

// A round's time to live: 300 s in Orven ticks. A claim deferred on the
// monotonic clock runs out after 301 whole seconds.
inline constexpr std::int64_t kRoundTtlTicks = 426'122'347'800;
inline constexpr std::chrono::seconds kClaimDeferral{301};

// The worker starts one pass collects, made once the results are all taken.
struct RoundWork {
  struct Encap {
    types::ClutchPublicKeys peer;
    types::ClutchEncapCaller caller;
  };
  struct Decap {
    types::Id32 contact_id{};
    types::ClutchKemResponseBody response;
    types::ClutchKeypairs ours;
  };
  std::vector<Encap> encaps;
  std::vector<Decap> decaps;
  std::vector<std::size_t> completions;
  bool roster_changed = false;  // we claimed a friend's ceremony or refreshed our claim
};

// The peer address as the encapsulation's caller value carries it: its length,
// then its document form (network::encode_socket_addr), zero-filled; and back.
types::Id32 encap_address_record(const network::SocketAddr& addr);
std::optional<network::SocketAddr> address_of_record(const types::Id32& record);

// Every slot of the round holds its party's offer and at least one
// encapsulation's secrets (no slots: false).
bool round_slots_full(const types::CeremonyRound& round);
// Why a contact's full round must not complete now (it did, it is closed, our
// encapsulation or a completion is running); null when it may.
const char* completion_refusal(const types::Contact& contact);

// The pump's keygen step: takes every waiting key generation result, then
// starts the collected encapsulations, decapsulations and completions in that
// order, and pushes the fleet state once when the roster changed. Nothing (the
// results wait) without our identity seed. True when a result was adopted,
// parked or deferred, or a completion started.
bool check_clutch_keygens(AppState& app);

// The part of a round's pass that follows adopted key pairs: slots, our offer
// stored and sent once, the ceremony id, the KEM jobs and the completion, into
// `work`. `our_party` is our party in the round. Whether a completion was queued.
bool advance_round(AppState& app, std::size_t contact, const types::Id32& our_party, RoundWork& work);

// Starts what `work` collected, in order, then the fleet push when the roster changed.
void start_round_work(AppState& app, RoundWork& work);

// A round read back at resume goes on from where the process left it, with
// its opening time kept: our offer, the ceremony id, the KEM jobs that died
// with the process, the completion. Nothing without our keys.
void resume_round(AppState& app, std::size_t contact);

// Throws the contact's round away (its friendship unlinked), opens fresh slots
// with our identity key and starts a new key generation; the contact is saved
// when a vault is open ("CLUTCH: re-key contact save failed: {}" otherwise
// logged). Nothing without our identity seed. `contact` must be a valid position.
void start_rekey(AppState& app, std::size_t contact);

}  // namespace qorvat::app
