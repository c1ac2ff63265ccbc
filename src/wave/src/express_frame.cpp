/*
 * Seals and opens single-datagram frames laid out as a lead byte, the nonce and the sealed box.
 * The key comes from express_key, and the same key must be given to seal and to open. The box
 * starts at offset 1 on both sides.
 */
#include "qorvat/wave/express_frame.hpp"

#include <algorithm>

#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "primitives/seal_box.hpp"

namespace qorvat::wave {
namespace {

static_assert(primitives::kSealNonceSize == kExpressNonceSize);
static_assert(primitives::aead_tag_size == kExpressTagSize);

}  // namespace

// The root fills bytes 0 to 31 and the id bytes 32 to 63; swapping them yields a different key.
// The joined copy is wiped once the key is derived.
ExpressKey express_key(std::span<const std::uint8_t, 32> era_root, std::span<const std::uint8_t, 32> friendship_id) {
  static const primitives::Blake3DeriveContext context("QORVAT_WAVE_v1 express signal");
  std::array<std::uint8_t, 64> material{};
  std::ranges::copy(era_root, material.begin());
  std::ranges::copy(friendship_id, material.begin() + 32);
  ExpressKey key = primitives::blake3_derive_key(context, material);
  base::wipe(material);
  return key;
}

bool is_express_frame(base::ByteView datagram) {
  return datagram.size() >= kExpressMinSize && datagram[0] == kExpressLead;
}

// Precondition: the datagram holds the lead byte and a whole nonce, as the copy checks no length.
ExpressNonce express_nonce(base::ByteView datagram) {
  ExpressNonce n{};
  std::copy_n(datagram.begin() + 1, n.size(), n.begin());
  return n;
}

// A caller that picks the nonce must not repeat it under one key; the other overload draws a
// random one.
base::Bytes seal_express_frame(const ExpressKey& key, const ExpressNonce& nonce, base::ByteView plaintext) {
  base::Bytes frame(1 + primitives::kSealOverhead + plaintext.size());
  frame[0] = kExpressLead;
  // Only a wrong output size fails, and the size is ours.
  (void)primitives::seal_box_into(key.span(), nonce, plaintext, {}, std::span<std::uint8_t>(frame).subspan(1));
  return frame;
}

base::Bytes seal_express_frame(const ExpressKey& key, base::ByteView plaintext) {
  ExpressNonce nonce{};
  primitives::random_bytes(nonce);
  return seal_express_frame(key, nonce, plaintext);
}

std::optional<base::Bytes> open_express_frame(const ExpressKey& key, base::ByteView datagram) {
  if (!is_express_frame(datagram)) return std::nullopt;
  auto opened = primitives::open_box(key.span(), datagram.subspan(1), {});
  if (!opened) return std::nullopt;
  return std::move(*opened);
}

}  // namespace qorvat::wave
