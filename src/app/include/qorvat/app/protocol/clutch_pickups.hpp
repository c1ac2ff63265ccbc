#pragma once
// The ceremony's pickup steps of the protocol pump: the KEM encapsulation and
// decapsulation results taken from their workers into the contact's round
// (sending our KEM response, starting our encapsulation after theirs arrived),
// the completion started once every slot is full, and the two retries that
// share the ceremony's time slot (our own avatar's recovery, avatar reader
// grants). The keygen start of the same steps is spawn_next_pending_keygen
// (spawners.hpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/secret.hpp"
#include "qorvat/network/status/ceremony_requests.hpp"
#include "qorvat/types/clutch_keys.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app {

struct AppState;

// What the pickup steps start; the program's are the ceremony workers, tests
// put recorders in their place.
struct ClutchStarters {
  std::function<void(AppState&, types::ClutchPublicKeys peer, const types::ClutchEncapCaller&)> kem_encap;
  std::function<void(AppState&, std::size_t contact)> completion;
  std::function<void(AppState&, const types::Id32& contact_id, types::ClutchKemResponseBody,
                     const types::ClutchKeypairs& ours)>
      kem_decap;
  // Fetches our own avatar again (given the vault, the parked value and the
  // stored avatar pin) on a thread of its own; empty until the avatar code has it.
  std::function<void(std::shared_ptr<yelb::DeviceVault>, std::array<std::uint8_t, 32> parked,
                     std::array<std::uint8_t, 64> pin)>
      own_avatar_recovery;
  // Grants the readers access to our published avatar, on a thread of its
  // own (start_avatar_grant).
  std::function<void(AppState&, std::vector<std::array<std::uint8_t, 32>> readers)> avatar_readers;
};

// The ceremony workers.
ClutchStarters program_clutch_starters();

// Our KEM response's key material as the network thread's request carries it;
// the caller fills in where it goes and who signs it.
network::status::ClutchKemResponseRequest kem_response_request(const types::ClutchKemResponseBody& body);

// Timed as "check_clutch_kem_encaps": every waiting encapsulation result; true
// when any was taken. Nothing while this device's keys are not loaded.
bool check_clutch_kem_encaps(AppState& app);

// Timed as "check_clutch_kem_decaps": every waiting decapsulation result, at
// most one new encapsulation started; true when any was taken.
bool check_clutch_kem_decaps(AppState& app);

// The retries of the ceremony's time slot: a parked recovery of our own
// avatar, then the pending avatar readers' grant.
void clutch_drains(AppState& app);

}  // namespace qorvat::app
