#pragma once
// The fleet state at the discovery service: one slot per identity (named by its
// handle proof) holding the fleet state document sealed under the fleet key.
// The pull, the sealed upload of a given document, the pull-merge-upload every
// ordinary change goes through, and the one-shot push of a contact's removal.
// Every call blocks for its network round trips.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/signer.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/fanout.hpp"
#include "zemk/fstate.hpp"

namespace zemk {

// "{roster rows} roster, globals [{keys}], {maps} device map(s), key {fp}" parts of
// the FSTATE log lines: the key is named by the first 4 bytes of its fingerprint,
// never by its own bytes.
std::string fleet_key_log_name(std::span<const std::uint8_t, 32> fleet_key);

// Why a pull failed. `wrong_key`: the slot holds sealed bytes that do not open
// under the key ("decrypt failed under both XChaCha and legacy ChaCha formats");
// `other`: anything else.
struct FleetStateError {
  enum class Kind : std::uint8_t { wrong_key, other };
  Kind kind = Kind::other;
  std::string message;
};

// The slot's document; nothing when the slot is empty or its reply carries no
// usable "bl". Other errors: "zemk request build: {}", the transport's text, "zemk
// fstate_get {}: {}", "ZEMK transport {}", the verifier's, "ciphertext too short:
// ..." and the decoder's texts.
std::expected<std::optional<FleetStateDocument>, FleetStateError> pull_fleet_state(
    const ZemkEndpoint& endpoint, const Key32& hp, std::span<const std::uint8_t, 32> fleet_key,
    base::Clock& clock = base::system_clock());

// Seals `doc` under the key and uploads it in a request signed by the device
// (Ed25519, and Falcon-512 with the full key set). Does not merge. Errors:
// "aead::Error", "fstate_put build: {}", "fstate_put sign: {}", the transport's
// text, "zemk fstate_put {}: {}", "ZEMK transport {}".
std::expected<void, std::string> push_fleet_state_sealed(
    const ZemkEndpoint& endpoint, const Key32& hp, const primitives::Ed25519KeyPair& signing_key,
    std::span<const std::uint8_t, 32> fleet_key, const FleetStateDocument& doc,
    base::Clock& clock = base::system_clock(), const qxd::DeviceKeys* installed = nullptr);

struct LocalSettings {
  std::vector<GlobalsRow> globals;
  std::vector<DeviceMap> devices;
};

// Why a push did not land. `pull`: the pull failed, so the merge base is
// unknown; `foreign_key`: the slot is sealed under a key this device does not
// hold and the held key is not the published one; `upload`: the sealed upload
// failed. `cause` is the failing step's own text.
struct FleetPushError {
  enum class Stage : std::uint8_t { pull, foreign_key, upload };
  Stage stage = Stage::upload;
  std::string cause;

  // The whole reason, as the log tells it.
  std::string text() const;
};

// Pulls, merges the local rows (and settings, when given) into what was pulled and
// uploads the result. Nothing is uploaded when the merge base is unknown: a failed
// pull, or a slot sealed under another key while the held key is not the one the
// fan-out publishes (only then may an unreadable slot be re-sealed from local state).
std::expected<void, FleetPushError> push_fleet_state(const ZemkEndpoint& endpoint, const Key32& hp,
                                                  const primitives::Ed25519KeyPair& signing_key,
                                                  std::span<const std::uint8_t, 32> fleet_key,
                                                  std::span<const RosterRow> roster,
                                                  std::optional<LocalSettings> settings,
                                                  base::Clock& clock = base::system_clock(),
                                                  const qxd::DeviceKeys* installed = nullptr);

// What the contact-removal path hands the one-shot tombstone thread.
struct RosterTombstoneJob {
  ZemkEndpoint endpoint;
  RosterRow tombstone;
  Key32 hp{};
  primitives::Ed25519KeyPair signing_key;
  FleetKey fleet_key;
  std::optional<LocalSettings> settings;
  base::Clock* clock = &base::system_clock();
};

// The thread's body: pushes the tombstone row and logs the outcome; the local
// removal stands either way.
void push_roster_tombstone(RosterTombstoneJob job);

}  // namespace zemk
