#pragma once
// The fleet's spine of numbered epochs as this device holds it: the current
// epoch and the one before, their 80-byte state (the vault entry
// "fleet_epoch" and the plaintext a sibling hands over), the checkpoint root
// over our conversations, and the one way the epoch changes here: stored at
// once, then the pong seal keys that hang on it recomputed.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "qorvat/app/chain_sync/ckpt_root.hpp"
#include "zemk/epoch_seal.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

inline constexpr std::size_t kEpochStateSize = 80;

struct EpochState {
  ::zemk::FleetEpochSeal current;
  std::optional<::zemk::FleetEpochSeal> previous;
};

// k, the value, the previous k (0 without one) and the previous value (zeros
// without one), integers little-endian.
base::Secret<kEpochStateSize> encode_epoch_state(std::uint64_t k, std::span<const std::uint8_t, 32> value,
                                                 const std::optional<::zemk::FleetEpochSeal>& previous);
// None unless exactly 80 bytes with a k above 0 and a value not all zero; the
// previous epoch is present when its k is not 0 and its value not all zero.
std::optional<EpochState> decode_epoch_state(base::ByteView bytes);

// Seals and opens with XChaCha20-Poly1305, a fresh nonce in front.
std::optional<base::Bytes> seal_under(const base::Secret<32>& key, base::ByteView plaintext);
std::optional<base::SecretBytes> open_under(const base::Secret<32>& key, base::ByteView sealed);

// The 80-byte state sealed under the custody key of `fleet_key` (120 bytes),
// and opened again. Only a device holding the same fleet key opens it; a
// payload that does not open, or opens to anything but a state record with a
// k above 0 and a value not all zero, is refused.
std::expected<base::Bytes, std::string> seal_epoch_custody(std::span<const std::uint8_t, 32> fleet_key,
                                                           base::ByteView state);
enum class CustodyRefusal : std::uint8_t { unopened, malformed };
std::expected<EpochState, CustodyRefusal> open_epoch_custody(std::span<const std::uint8_t, 32> fleet_key,
                                                             base::ByteView sealed);

// Stores the current and previous epoch as the vault entry "fleet_epoch"; a
// failure is logged ("CKPT: epoch spine store failed: {}"). Nothing without a
// current epoch or a vault.
void persist_fleet_epoch(AppState& app);
// Reads the entry back into the application (the run's one try at it); false
// when there is none that decodes.
bool restore_fleet_epoch(AppState& app);

// Installs `state`, persists it and recomputes the pong seal keys.
void set_fleet_epoch(AppState& app, EpochState state);

}  // namespace qorvat::app::sync
