/*
 * Guards 32-byte secrets at rest and in transit: in slots wiped before refill, as blobs XORed with
 * a pad, and sealed under an era key for a sibling. blind_pad derives the pad from the device seed
 * and an identity key, so the same two inputs reopen with unblind_s what blind_s wrote. Both the
 * blob and the sealed form carry blind_check(s) behind the secret, and both ways back give the
 * secret out only when that hash matches. The deposit war functions are separate: they keep a
 * plain list of entries looked up by the pair of handle hash and device.
 */
#include "qorvat/app/network_events/blind_values.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "primitives/aead.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "qorvat/types/party.hpp"

namespace qorvat::app {

namespace {

constexpr primitives::Aead kSiblingAead = primitives::Aead::xchacha20_poly1305;
constexpr std::size_t kSealNonce = 24;

// BLAKE3 over a tag and up to two 32-byte values, its input wiped.
BlindKey tagged_hash(std::string_view tag, std::span<const std::uint8_t, 32> a,
                     std::optional<std::span<const std::uint8_t, 32>> b = std::nullopt) {
  // The buffer has room for 96 bytes and nothing here checks the tag's length: a tag may take up
  // to 32 bytes with two values, or 64 with one.
  std::array<std::uint8_t, 96> input{};
  std::copy(tag.begin(), tag.end(), input.begin());
  std::size_t n = tag.size();
  std::copy(a.begin(), a.end(), input.begin() + static_cast<std::ptrdiff_t>(n));
  n += 32;
  if (b) {
    std::copy(b->begin(), b->end(), input.begin() + static_cast<std::ptrdiff_t>(n));
    n += 32;
  }
  // Only the first n bytes are hashed, so a call with one value does not take in the unused zeros
  // at the end.
  BlindKey out = primitives::blake3(base::ByteView(input.data(), n));
  base::wipe(input);
  return out;
}

// Differences are gathered with OR over all 32 bytes, without an early exit, so the number of
// steps does not tell where the first mismatch stands. The view must hold at least 32 bytes.
bool same32(base::ByteView a, std::span<const std::uint8_t, 32> b) {
  std::uint8_t d = 0;
  for (std::size_t i = 0; i < 32; ++i) d |= static_cast<std::uint8_t>(a[i] ^ b[i]);
  return d == 0;
}

}  // namespace

void zeroize_key32(std::span<std::uint8_t, 32> key) noexcept { base::wipe(key); }

void zeroize_optional_key32(std::optional<base::Secret<32>>& key) noexcept {
  // The bytes are overwritten while the optional still holds them; after reset they can no longer
  // be reached.
  if (key) zeroize_key32(key->span());
  key.reset();
}

void zeroize_key_slot(SSlot& slot) noexcept {
  zeroize_key32(slot.s.span());
  slot.state = SSlotState::empty;
  slot.s_id = 0;
}

void fill_key_slot(SSlot& slot, SSlotState state, const base::Secret<32>& s, std::uint32_t s_id) {
  // Wiping comes first, so s must not be a reference to slot.s itself: it would be zeroed before
  // the copy below. An empty state stops after the wipe and ignores both s and s_id.
  zeroize_key_slot(slot);
  if (state == SSlotState::empty) return;
  slot.state = state;
  slot.s = s;
  // Only a live slot carries an id; in any other state the passed id is dropped and 0 stays.
  slot.s_id = state == SSlotState::live ? s_id : 0;
}

std::uint32_t s_id_of(const base::Secret<32>& s) { return types::s_id_tag(s.span()); }

std::string s_id_text(std::uint32_t s_id) {
  std::array<std::uint8_t, 4> bytes{};
  // Low byte first, so the id 1 reads as 01000000 and not 00000001.
  base::store_u32_le(bytes.data(), s_id);
  return base::to_hex(bytes);
}

base::Secret<32> blind_pad(std::span<const std::uint8_t, 32> device_seed, std::span<const std::uint8_t, 32> identity_key) {
  BlindKey pad = tagged_hash(kBlindPadTag, device_seed, identity_key);
  base::Secret<32> out(pad);
  base::wipe(pad);
  return out;
}

BlindKey blind_check(const base::Secret<32>& s) { return tagged_hash(kBlindCheckTag, s.span()); }

// The first half is s XOR pad, the second the hash of s before masking. A byte 0x0f under a pad
// byte 0xf0 is stored as 0xff, and the same XOR in unblind_s turns it back into 0x0f.
base::Bytes blind_s(const base::Secret<32>& s, const base::Secret<32>& pad) {
  base::Bytes blob(kBlindBlobSize);
  for (std::size_t i = 0; i < 32; ++i) blob[i] = static_cast<std::uint8_t>(s[i] ^ pad[i]);
  const BlindKey check = blind_check(s);
  std::copy(check.begin(), check.end(), blob.begin() + 32);
  return blob;
}

std::optional<base::Secret<32>> unblind_s(base::ByteView blob, const base::Secret<32>& pad) {
  // The loop and the subspan below index the blob without further checks, so the size is settled
  // first.
  if (blob.size() != kBlindBlobSize) return std::nullopt;
  base::Secret<32> s;
  for (std::size_t i = 0; i < 32; ++i) s[i] = static_cast<std::uint8_t>(blob[i] ^ pad[i]);
  const BlindKey check = blind_check(s);
  // XOR with a wrong pad also yields 32 bytes; only the hash of the result tells them from the
  // real secret.
  if (!same32(blob.subspan(32), check)) return std::nullopt;
  return s;
}

base::Bytes seal_s_for_sibling(const base::Secret<32>& s, std::span<const std::uint8_t, 32> era_key) {
  std::array<std::uint8_t, 64> plain{};
  std::copy(s.span().begin(), s.span().end(), plain.begin());
  const BlindKey check = blind_check(s);
  std::copy(check.begin(), check.end(), plain.begin() + 32);
  // The output starts as the nonce alone and the sealed bytes are appended to it: 24 of nonce, 64
  // of secret and check, 16 of tag, 104 in all. A fresh random nonce is drawn for each call, since
  // the era key may seal more than once.
  base::Bytes out(kSealNonce);
  primitives::random_bytes(out);
  auto sealed = primitives::aead_seal(kSiblingAead, era_key, out, plain);
  base::wipe(plain);
  // The nonce and the message are of the cipher's sizes: sealing cannot fail.
  out.insert(out.end(), sealed->begin(), sealed->end());
  return out;
}

std::optional<base::Secret<32>> open_sibling_s(base::ByteView sealed, std::span<const std::uint8_t, 32> era_key) {
  if (sealed.size() != kSiblingSealSize) return std::nullopt;
  auto plain = primitives::aead_open(kSiblingAead, era_key, sealed.first(kSealNonce), sealed.subspan(kSealNonce));
  if (!plain) return std::nullopt;
  std::optional<base::Secret<32>> out;
  // The length is checked before the first 32 bytes are read as a key. A wrong length or check
  // leaves out empty, and the opened bytes are wiped on either path.
  if (plain->size() == 64) {
    base::Secret<32> s(std::span<const std::uint8_t, 32>(plain->data(), 32));
    if (same32(base::ByteView(*plain).subspan(32), blind_check(s))) out = s;
  }
  base::wipe(*plain);
  return out;
}

namespace {
auto war_at(DepositWar& war, const BlindKey& handle_hash, const BlindKey& device) {
  return std::ranges::find_if(war, [&](const DepositWarEntry& e) { return e.handle_hash == handle_hash && e.device == device; });
}
}  // namespace

std::optional<DepositWarValue> deposit_war_find(const DepositWar& war, const BlindKey& handle_hash, const BlindKey& device) {
  for (const DepositWarEntry& e : war) {
    if (e.handle_hash == handle_hash && e.device == device) return DepositWarValue{e.hash, e.count};
  }
  return std::nullopt;
}

// Keeps one entry per pair: a known pair is overwritten in place and its old value returned, a new
// one is appended and gives nullopt. The count is replaced, not added: putting count 5 over count
// 3 leaves 5 and returns the 3.
std::optional<DepositWarValue> deposit_war_put(DepositWar& war, const BlindKey& handle_hash, const BlindKey& device,
                                               DepositWarValue value) {
  auto it = war_at(war, handle_hash, device);
  if (it == war.end()) {
    war.push_back(DepositWarEntry{handle_hash, device, value.hash, value.count});
    return std::nullopt;
  }
  DepositWarValue old{it->hash, it->count};
  it->hash = value.hash;
  it->count = value.count;
  return old;
}

bool deposit_war_take(DepositWar& war, const BlindKey& handle_hash, const BlindKey& device) {
  auto it = war_at(war, handle_hash, device);
  if (it == war.end()) return false;
  war.erase(it);
  return true;
}

}  // namespace qorvat::app
