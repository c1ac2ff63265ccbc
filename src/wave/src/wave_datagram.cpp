/*
 * Seals and opens wave datagrams, and builds and parses the media payload inside them. An envelope
 * is a kind byte, a four-byte seq, the ciphertext and a shortened Poly1305 tag. The seq picks both
 * the nonce and the key step, so opening first finds a candidate key, checks the tag, and only
 * then commits the key and hands out plaintext. Payload parsing works out all lengths from the
 * header's tiers.
 */
#include "qorvat/wave/wave_datagram.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "little_endian.hpp"

namespace qorvat::wave {
namespace {

using Nonce = std::array<std::uint8_t, crypto_stream_xchacha20_NONCEBYTES>;

// The nonce is the seq and zeros, nothing random, so one key must not seal two different payloads
// under the same seq.
Nonce wave_nonce(std::uint32_t seq) {
  Nonce n{};
  for (int i = 0; i < 4; ++i) n[i] = static_cast<std::uint8_t>(seq >> (8 * i));
  return n;
}

// The XChaCha20 stream of one nonce: its HChaCha20 subkey, derived once for
// the tag's block 0 and the payload's blocks, and the nonce's last 8 bytes.
struct WaveStream {
  std::array<std::uint8_t, crypto_core_hchacha20_OUTPUTBYTES> subkey{};
  std::array<std::uint8_t, crypto_stream_chacha20_NONCEBYTES> nonce{};
  WaveStream(std::span<const std::uint8_t, 32> key, const Nonce& n) {
    crypto_core_hchacha20(subkey.data(), n.data(), key.data(), nullptr);
    // HChaCha20 takes the first 16 nonce bytes, which include the seq, so each seq gets its own
    // subkey; the 8 bytes copied here remain for the ChaCha20 nonce.
    std::copy(n.begin() + crypto_core_hchacha20_INPUTBYTES, n.end(), nonce.begin());
  }
  ~WaveStream() { sodium_memzero(subkey.data(), subkey.size()); }
  // Without copies there is a single subkey, and the destructor wipes it.
  WaveStream(const WaveStream&) = delete;
  WaveStream& operator=(const WaveStream&) = delete;
  // XORs `in` with the stream from block 1 on.
  void xor_from_block1(std::uint8_t* out, const std::uint8_t* in, std::size_t n) const {
    // Starting at counter 1 keeps block 0 for the tag key; using it here would expose that key
    // through the ciphertext.
    crypto_stream_chacha20_xor_ic(out, in, n, nonce.data(), 1, subkey.data());
  }
};

// The Poly1305 tag over ciphertext, pad to 16, a zero AD length and the
// ciphertext length, keyed by block 0 of the stream.
std::array<std::uint8_t, crypto_onetimeauth_poly1305_BYTES> wave_tag(const WaveStream& stream, base::ByteView ct) {
  std::array<std::uint8_t, 64> block0{};
  crypto_stream_chacha20(block0.data(), block0.size(), stream.nonce.data(), stream.subkey.data());
  crypto_onetimeauth_poly1305_state state;
  crypto_onetimeauth_poly1305_init(&state, block0.data());
  // The Poly1305 state has taken its key by now, so the block can be wiped at once.
  sodium_memzero(block0.data(), block0.size());
  crypto_onetimeauth_poly1305_update(&state, ct.data(), ct.size());
  static constexpr std::array<std::uint8_t, 16> zeros{};
  // The outer remainder makes the padding zero for full blocks: 20 bytes get 12 more, 32 get none.
  crypto_onetimeauth_poly1305_update(&state, zeros.data(), (16 - ct.size() % 16) % 16);
  std::array<std::uint8_t, 16> lengths{};
  // The first eight bytes stay zero as the AD length; the ciphertext length fills the last eight.
  for (int i = 0; i < 8; ++i) lengths[8 + i] = static_cast<std::uint8_t>(std::uint64_t{ct.size()} >> (8 * i));
  crypto_onetimeauth_poly1305_update(&state, lengths.data(), lengths.size());
  std::array<std::uint8_t, crypto_onetimeauth_poly1305_BYTES> tag{};
  crypto_onetimeauth_poly1305_final(&state, tag.data());
  sodium_memzero(&state, sizeof state);
  return tag;
}

}  // namespace

std::optional<base::Bytes> seal_wave_datagram(std::span<const std::uint8_t, 32> key, std::uint32_t seq,
                                              base::ByteView payload, std::uint8_t kind) {
  if (payload.size() > kMaxWavePayload) return std::nullopt;
  const WaveStream stream(key, wave_nonce(seq));
  base::Bytes out;
  out.reserve(payload.size() + kEnvelopeBytes);
  out.push_back(kind);
  le::put32(out, seq);
  out.resize(5 + payload.size());
  if (!payload.empty()) {
    stream.xor_from_block1(out.data() + 5, payload.data(), payload.size());
  }
  // The tag covers the ciphertext, not the payload, so it is made after encryption and can be
  // checked before decryption.
  const auto tag = wave_tag(stream, base::ByteView(out).subspan(5));
  out.insert(out.end(), tag.begin(), tag.begin() + kWaveTagBytes);
  return out;
}

std::optional<base::Bytes> open_wave_envelope(std::span<const std::uint8_t, 32> key, base::ByteView datagram) {
  // The envelope must hold at least one byte of ciphertext; this also keeps the subtractions below
  // from wrapping.
  if (datagram.size() < kEnvelopeBytes + 1) return std::nullopt;
  const WaveStream stream(key, wave_nonce(le::get32(datagram.data() + 1)));
  const base::ByteView ct = datagram.subspan(5, datagram.size() - kEnvelopeBytes);
  const auto tag = wave_tag(stream, ct);
  // The comparison takes the same time wherever the bytes differ, and nothing is decrypted until
  // it succeeds.
  if (sodium_memcmp(tag.data(), datagram.data() + datagram.size() - kWaveTagBytes, kWaveTagBytes) != 0) {
    return std::nullopt;
  }
  base::Bytes plain(ct.size());
  stream.xor_from_block1(plain.data(), ct.data(), ct.size());
  return plain;
}

std::expected<OpenedDatagram, OpenFault> open_wave_datagram(WaveKey& chain, base::ByteView datagram) {
  if (datagram.size() < kEnvelopeBytes + 1) return std::unexpected(OpenFault::too_short);
  const std::uint32_t seq = le::get32(datagram.data() + 1);
  const std::uint32_t step = step_of_seq(seq);
  // Steps only move forward. This check must precede the next one, whose unsigned difference would
  // wrap for an older step.
  if (step < chain.step) return std::unexpected(OpenFault::old_step);
  // Limits how far ahead of the chain a received seq can ask for a key.
  if (step - chain.step > kMaxStepsAhead) return std::unexpected(OpenFault::too_far);
  const std::optional<WaveKey> candidate = trial_wave_key(chain, step);
  std::optional<base::Bytes> plain = open_wave_envelope(candidate->key.span(), datagram);
  if (!plain) return std::unexpected(OpenFault::bad_tag);
  // The seq is read before anything is authenticated, so the chain is committed only after the tag
  // matches; a datagram that fails cannot move it.
  commit_wave_key(chain, *candidate);
  return OpenedDatagram{datagram[0], seq, std::move(*plain)};
}

base::Bytes build_media_payload(const MediaPayload& m) {
  base::Bytes out;
  out.reserve(1 + 8 + m.window.size() + (m.repair ? m.repair->symbol.size() : 0) + kMediaTrailerBytes + 2);
  // Bits 0 to 2 hold the tier, bit 3 marks a repair and bits 4 to 6 hold the repair's tier: tier 2
  // with a repair of tier 1 gives 0x1A.
  std::uint8_t header = m.tier & 0x07;
  if (m.repair) header |= 0x08 | static_cast<std::uint8_t>((m.repair->tier & 0x07) << 4);
  out.push_back(header);
  le::put32(out, m.window_id);
  // The repair's window id goes before the window but its symbol after it; the parser relies on
  // this order.
  if (m.repair) le::put32(out, m.repair->window_id);
  out.insert(out.end(), m.window.begin(), m.window.end());
  if (m.repair) out.insert(out.end(), m.repair->symbol.begin(), m.repair->symbol.end());
  le::put32(out, m.sender_clock);
  le::put32(out, m.echo);
  le::put16(out, m.hold);
  out.push_back(m.lost_last_second);
  if (m.second_marker) le::put16(out, kSecondMarker);
  return out;
}

std::optional<MediaPayload> parse_media_payload(base::ByteView p) {
  if (p.size() < 5) return std::nullopt;
  MediaPayload m;
  const std::uint8_t header = p[0];
  m.tier = header & 0x07;
  // The tier is checked before it is used to look up a window length.
  if (m.tier >= kTierCount) return std::nullopt;
  m.window_id = le::get32(p.data() + 1);
  std::size_t at = 5;
  std::size_t repair_bytes = 0;
  if (header & 0x08) {
    const std::uint8_t repaired = (header >> 4) & 0x07;
    // Repairs exist only for the tiers below plaid.
    if (repaired >= kPlaidTier || p.size() < at + 4) return std::nullopt;
    m.repair = MediaRepair{repaired, le::get32(p.data() + at), {}};
    at += 4;
    repair_bytes = window_bytes(repaired);
  }
  const std::size_t w = window_bytes(m.tier);
  // Checked first because the unsigned subtraction below would wrap on a short payload.
  if (p.size() < at + w + repair_bytes) return std::nullopt;
  const std::size_t trailer = p.size() - at - w - repair_bytes;
  // The trailer may be absent, hold the clock fields only, add the loss byte, or add the second
  // marker as well. Any other length means the payload does not match its header.
  if (trailer != 0 && trailer != kMediaClockBytes && trailer != kMediaTrailerBytes &&
      trailer != kMediaTrailerBytes + 2) {
    return std::nullopt;
  }
  m.trailer_bytes = static_cast<std::uint8_t>(trailer);
  // The window and the repair symbol are views into p, so its bytes must outlive the result.
  m.window = p.subspan(at, w);
  at += w;
  if (m.repair) {
    m.repair->symbol = p.subspan(at, repair_bytes);
    at += repair_bytes;
  }
  if (trailer >= kMediaClockBytes) {
    m.sender_clock = le::get32(p.data() + at);
    m.echo = le::get32(p.data() + at + 4);
    m.hold = le::get16(p.data() + at + 8);
  }
  if (trailer >= kMediaTrailerBytes) m.lost_last_second = p[at + 10];
  m.second_marker = trailer == kMediaTrailerBytes + 2;
  return m;
}

std::optional<base::ByteView> window_frame(base::ByteView window, std::uint8_t tier, std::size_t index) {
  const std::size_t slot = slot_size(tier);
  if (tier >= kTierCount || index >= FRAMES_PER_DATAGRAM[tier] || window.size() < (index + 1) * slot) {
    return std::nullopt;
  }
  const base::ByteView s = window.subspan(index * slot, slot);
  // Each slot starts with a little-endian frame length, so 0x2C 0x01 means 300 bytes. It may not
  // exceed the tier's slot capacity; bytes after the frame are ignored.
  const std::size_t length = s[0] | std::size_t{s[1]} << 8;
  if (length > SLOT_BYTES[tier]) return std::nullopt;
  return s.subspan(2, length);
}

}  // namespace qorvat::wave
