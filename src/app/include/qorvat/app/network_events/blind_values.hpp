#pragma once
// The values of the blind deposits: the fleet secret S and the slot that holds
// it, the pad only this device can compute for a friend, the check value that
// tells a recovered S from noise, the 64-byte deposit a friend keeps, and the
// 104-byte seal a sibling gets. Every temporary copy is wiped after use.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"

namespace qorvat::app {

using BlindKey = std::array<std::uint8_t, 32>;

inline constexpr std::string_view kBlindPadTag = "QORVAT_BLIND_PAD_v0";
inline constexpr std::string_view kBlindCheckTag = "QORVAT_BLIND_CHECK_v0";
inline constexpr std::size_t kBlindBlobSize = 64;
inline constexpr std::size_t kSiblingSealSize = 104;  // nonce, S and its check value, tag

enum class SSlotState : std::uint8_t { empty, provisional, live };

// This device's copy of S: nothing, a provisional S no friend confirmed yet,
// or a live S with its id.
struct SSlot {
  SSlotState state = SSlotState::empty;
  std::uint32_t s_id = 0;  // meaningful while live
  base::Secret<32> s;      // all zero while empty
};

// Overwrites the slot's key with zeros and empties it.
void zeroize_key_slot(SSlot& slot) noexcept;
// Overwrites 32 key bytes with zeros.
void zeroize_key32(std::span<std::uint8_t, 32> key) noexcept;
void zeroize_optional_key32(std::optional<base::Secret<32>>& key) noexcept;
// Wipes the slot, then holds `s` in `state` (with `s_id` when live).
void fill_key_slot(SSlot& slot, SSlotState state, const base::Secret<32>& s, std::uint32_t s_id = 0);

// s_id_tag of S.
std::uint32_t s_id_of(const base::Secret<32>& s);
// The id as the logs print it: its four little-endian bytes in hex.
std::string s_id_text(std::uint32_t s_id);

// BLAKE3 of the pad tag, this device's signing seed and the contact's identity key.
base::Secret<32> blind_pad(std::span<const std::uint8_t, 32> device_seed, std::span<const std::uint8_t, 32> identity_key);
// BLAKE3 of the check tag and S.
BlindKey blind_check(const base::Secret<32>& s);
// S XOR the pad, then the check value of S.
base::Bytes blind_s(const base::Secret<32>& s, const base::Secret<32>& pad);
// S from a friend's deposit: none unless it is 64 bytes whose second half is
// the check value of the first half XOR the pad.
std::optional<base::Secret<32>> unblind_s(base::ByteView blob, const base::Secret<32>& pad);

// XChaCha20-Poly1305 of S and its check value under `era_key`, a fresh nonce in front.
base::Bytes seal_s_for_sibling(const base::Secret<32>& s, std::span<const std::uint8_t, 32> era_key);
// S from a sibling's seal: none unless it opens to 64 bytes whose second half
// is the check value of the first.
std::optional<base::Secret<32>> open_sibling_s(base::ByteView sealed, std::span<const std::uint8_t, 32> era_key);

// The friend-side record of a depositing device flipping between two values:
// key (the contact's handle hash, the device), the hash last replaced and how
// often in a row the device went back to it. In insertion order.
struct DepositWarEntry {
  BlindKey handle_hash{};
  BlindKey device{};
  BlindKey hash{};
  std::uint32_t count = 0;
};
struct DepositWarValue {
  BlindKey hash{};
  std::uint32_t count = 0;
};
using DepositWar = std::vector<DepositWarEntry>;

std::optional<DepositWarValue> deposit_war_find(const DepositWar& war, const BlindKey& handle_hash, const BlindKey& device);
// Replaces the value in place or appends it; the old value.
std::optional<DepositWarValue> deposit_war_put(DepositWar& war, const BlindKey& handle_hash, const BlindKey& device,
                                               DepositWarValue value);
// Removes the entry (the rest close up); whether there was one.
bool deposit_war_take(DepositWar& war, const BlindKey& handle_hash, const BlindKey& device);

}  // namespace qorvat::app
