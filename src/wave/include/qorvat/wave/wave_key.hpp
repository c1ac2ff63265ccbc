#pragma once
// A call's datagram keys: one chain per direction and datagram kind, each a
// 32-byte key and the step it belongs to. A chain only moves forward; every
// key it leaves behind is wiped. Datagram seq uses the key of step seq / 100.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/secret.hpp"

namespace qorvat::wave {

struct WaveKey {
  base::Secret<32> key;
  std::uint32_t step = 0;
};

inline constexpr std::uint32_t kDatagramsPerStep = 100;
// How far past its step a chain follows a datagram it has not verified yet.
inline constexpr std::uint32_t kMaxStepsAhead = 64;

constexpr std::uint32_t step_of_seq(std::uint32_t seq) { return seq / kDatagramsPerStep; }

// Moves `chain` to `target`: one derivation per step, each superseded key
// wiped. True at or after the move; false (nothing changed) for a target
// below the current step. For steps this device chose (its own sends); a step
// a datagram names goes through the trial form below.
bool advance_wave_key(WaveKey& chain, std::uint32_t target);

// The trial form: the chain at `target` worked out on a copy, for a datagram
// whose tag is not checked yet. None for a target below the chain's step or
// more than kMaxStepsAhead past it; `chain` is left as it was.
std::optional<WaveKey> trial_wave_key(const WaveKey& chain, std::uint32_t target);
// Takes a candidate once its datagram verified: the chain's key is wiped and
// replaced. False (nothing changed) for a candidate behind the chain.
bool commit_wave_key(WaveKey& chain, const WaveKey& candidate);

// The four chains of one call at step 0, seen from this device.
struct CallKeys {
  WaveKey media_tx;
  WaveKey media_rx;
  WaveKey feedback_tx;
  WaveKey feedback_rx;
};

// The call's chains from its 32-byte secret: the device that placed the call
// sends with the label "o>a" and receives with "a>o"; the answerer the reverse.
CallKeys derive_call_keys(std::span<const std::uint8_t, 32> call_secret, bool offerer);

// The chain a call's video arrives on, at step 0: from the beam key of the
// call secret, with the label of what the peer sends ("a>o" for the device
// that placed the call, "o>a" for the answerer).
WaveKey beam_receive_key(std::span<const std::uint8_t, 32> call_secret, bool offerer);

}  // namespace qorvat::wave
