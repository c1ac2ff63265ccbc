/*
 * Pins the call keys, the sealed datagram and the media payload layout to known bytes, and checks
 * how a receiving chain moves. derive_call_keys gives each role its starting chains,
 * advance_wave_key steps a chain forward, and seal_wave_datagram seals a payload under the key of
 * one step. open_wave_datagram works out the step from the datagram's seq and moves the receiver's
 * chain there only after the tag verifies. build_media_payload makes what goes inside the
 * envelope, and parse_media_payload tells the layouts apart by the header byte and the length.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "primitives/aead.hpp"
#include "qorvat/wave/wave_datagram.hpp"
#include "qorvat/wave/wave_key.hpp"

namespace qorvat::wave {
namespace {

// The pinned hex strings for the keys, the chain and the golden datagrams all start from these
// bytes, so a change here invalidates every one of them.
std::array<std::uint8_t, 32> counting_secret() {
  std::array<std::uint8_t, 32> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i + 1);
  return s;
}

std::string datagram_hex(std::span<const std::uint8_t> b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t v : b) {
    out.push_back(kDigits[v >> 4]);
    out.push_back(kDigits[v & 15]);
  }
  return out;
}

// Pinned with b3sum --derive-key over the secret 01..20 and its labels.
TEST(WaveKeys, TheFourStepZeroKeysAndTheRolesSwapTheLabels) {
  const auto secret = counting_secret();
  const CallKeys offerer = derive_call_keys(secret, true);
  EXPECT_EQ(datagram_hex(offerer.media_tx.key.span()), "a796c83c29199a08505fa4ad05ba38c66ea537b6976a1fd8343fe706f460996f");
  EXPECT_EQ(datagram_hex(offerer.media_rx.key.span()), "3f5c23701cbef9f83adf108d60d875a4cdfd5b1bafbcaf2bacec739b30ec1552");
  EXPECT_EQ(datagram_hex(offerer.feedback_tx.key.span()),
            "daec19fba18bf612a92a8e6121d5f208227cd0a4ba7c2d65341352e316ad88d8");
  EXPECT_EQ(datagram_hex(offerer.feedback_rx.key.span()),
            "d059200dee6be8b0654e9e98e7f08244be5d23a433fde083e0982d380da7ac43");
  const CallKeys answerer = derive_call_keys(secret, false);
  // What one side sends with, the other receives with. If the labels did not swap, each side would
  // try to open with a key its peer never sealed with.
  EXPECT_TRUE(answerer.media_rx.key == offerer.media_tx.key);
  EXPECT_TRUE(answerer.media_tx.key == offerer.media_rx.key);
  EXPECT_TRUE(answerer.feedback_rx.key == offerer.feedback_tx.key);
  EXPECT_TRUE(answerer.feedback_tx.key == offerer.feedback_rx.key);
  EXPECT_EQ(offerer.media_tx.step, 0u);
}

TEST(WaveKeys, AChainMovesOnlyForward) {
  WaveKey chain{base::Secret<32>(std::span<const std::uint8_t, 32>(counting_secret())), 0};
  const WaveKey start = chain;
  // Asking for the step the chain is already on succeeds and leaves the key alone, which is the
  // usual case for datagrams within one step.
  EXPECT_TRUE(advance_wave_key(chain, 0));
  EXPECT_TRUE(chain.key == start.key);
  EXPECT_TRUE(advance_wave_key(chain, 1));
  EXPECT_EQ(datagram_hex(chain.key.span()), "7b8f52ce36d5f81ea3262d05509b1dc264c8431dea8fb70153d8c684562857c5");
  EXPECT_TRUE(advance_wave_key(chain, 3));
  const WaveKey at3 = chain;
  // A target behind the chain is refused, and neither the key nor the step changes.
  EXPECT_FALSE(advance_wave_key(chain, 2));
  EXPECT_TRUE(chain.key == at3.key);
  EXPECT_EQ(chain.step, 3u);

  WaveKey jump = start;
  EXPECT_TRUE(advance_wave_key(jump, 3));
  EXPECT_TRUE(jump.key == at3.key) << "one jump of three steps lands where three single steps do";
}

// The envelope's tag is the IETF XChaCha20-Poly1305 tag cut to 4 bytes, and
// its ciphertext that construction's, under the nonce seq ‖ 20 zeros.
TEST(WaveDatagram, TheEnvelopeIsTheStandardConstructionWithItsTagCut) {
  const auto key = counting_secret();
  // The sizes cover a single byte, a part of a 64-byte cipher block, two whole blocks, and 504,
  // which is seven blocks and 56 bytes and also the plain tier 4 payload (513 - 9).
  for (const std::size_t n : {std::size_t{1}, std::size_t{16}, std::size_t{128}, std::size_t{504}}) {
    base::Bytes payload(n);
    for (std::size_t i = 0; i < n; ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
    // The four bytes of seq differ from each other for each size used, so a wrong byte order in
    // the header or the nonce would show.
    const std::uint32_t seq = 0x01020304u + static_cast<std::uint32_t>(n);
    const auto sealed = seal_wave_datagram(key, seq, payload, kMediaKind);
    ASSERT_TRUE(sealed);
    // The layout is 1 byte of kind, 4 of seq with the low byte first, the ciphertext from offset
    // 5, and 4 of tag at the end.
    ASSERT_EQ(sealed->size(), n + kEnvelopeBytes);
    EXPECT_EQ((*sealed)[0], kMediaKind);
    EXPECT_EQ((*sealed)[1], static_cast<std::uint8_t>(seq));
    EXPECT_EQ((*sealed)[4], static_cast<std::uint8_t>(seq >> 24));

    std::array<std::uint8_t, 24> nonce{};
    for (int i = 0; i < 4; ++i) nonce[i] = static_cast<std::uint8_t>(seq >> (8 * i));
    base::Bytes ct(n);
    // Computes the reference with empty associated data, so the comparison also pins that the kind
    // byte does not enter the tag.
    const auto tag = primitives::aead_seal_detached(primitives::Aead::xchacha20_poly1305, key, nonce, payload, {}, ct);
    ASSERT_TRUE(tag);
    EXPECT_TRUE(std::equal(ct.begin(), ct.end(), sealed->begin() + 5)) << n;
    EXPECT_TRUE(std::equal(tag->begin(), tag->begin() + 4, sealed->end() - 4)) << n;
    EXPECT_EQ(open_wave_envelope(key, *sealed), payload);
  }
}

TEST(WaveDatagram, AnyChangedByteOrAnotherKeyFailsToOpen) {
  const auto key = counting_secret();
  const base::Bytes payload(40, 0x5A);
  const base::Bytes sealed = *seal_wave_datagram(key, 7, payload, kFeedbackKind);
  // Starts at 1 because byte 0 is the kind, which is in neither the nonce, the ciphertext nor the
  // associated data. Bytes 1 to 4 are caught because they change the nonce.
  for (std::size_t i = 1; i < sealed.size(); ++i) {
    base::Bytes bad = sealed;
    bad[i] ^= 0x01;
    EXPECT_FALSE(open_wave_envelope(key, bad)) << "byte " << i;
  }
  auto other = key;
  other[0] ^= 1;
  EXPECT_FALSE(open_wave_envelope(other, sealed));
  // Nine bytes are the envelope alone, with no payload byte between seq and tag.
  EXPECT_FALSE(open_wave_envelope(key, base::ByteView(sealed).first(9)));
}

WaveKey chain_at(std::uint32_t step) {
  WaveKey c{base::Secret<32>(std::span<const std::uint8_t, 32>(counting_secret())), 0};
  advance_wave_key(c, step);
  return c;
}

// Plays the sender: it moves a fresh chain to the step seq belongs to and seals there. A step
// spans 100 datagrams, so seq 199 is sealed on step 1 and seq 6500 on step 65.
base::Bytes sealed_on(std::uint32_t seq) {
  WaveKey c = chain_at(0);
  advance_wave_key(c, step_of_seq(seq));
  return *seal_wave_datagram(c.key.span(), seq, base::Bytes{1, 2, 3}, kMediaKind);
}

TEST(WaveDatagram, OpeningOnAChainCommitsTheStepOnlyWhenTheTagVerifies) {
  struct Case {
    const char* what;
    std::uint32_t chain_step;
    base::Bytes datagram;
    std::optional<OpenFault> fault;
    std::uint32_t step_after;
  };
  base::Bytes forged = sealed_on(150);
  // Byte 6 is the second ciphertext byte. The seq still names step 1, so the receiver has to
  // derive that key to check the tag and must then drop it.
  forged[6] ^= 0x80;
  base::Bytes max_seq = sealed_on(99);
  // Only the seq bytes change. The distance check has to come before any stepping, or one datagram
  // would cost the receiver nearly 43 million key derivations.
  max_seq[1] = max_seq[2] = max_seq[3] = max_seq[4] = 0xFF;  // seq 0xFFFFFFFF, step 42,949,672
  // A jump of 64 steps is the longest one taken and 65 is refused. Seq 199 against a chain on step
  // 2 is old because that chain cannot go back to step 1.
  const Case cases[] = {
      {"same step", 0, sealed_on(42), std::nullopt, 0},
      {"datagram 100 opens on step 1", 0, sealed_on(100), std::nullopt, 1},
      {"64 steps ahead", 0, sealed_on(6499), std::nullopt, 64},
      {"65 steps ahead", 0, sealed_on(6500), OpenFault::too_far, 0},
      {"an older step", 2, sealed_on(199), OpenFault::old_step, 2},
      {"forged one step ahead", 0, forged, OpenFault::bad_tag, 0},
      {"forged seq 0xFFFFFFFF", 0, max_seq, OpenFault::too_far, 0},
      {"too short", 0, base::Bytes(9, 0xC7), OpenFault::too_short, 0},
  };
  for (const Case& c : cases) {
    WaveKey chain = chain_at(c.chain_step);
    const WaveKey before = chain;
    const auto opened = open_wave_datagram(chain, c.datagram);
    if (c.fault) {
      ASSERT_FALSE(opened) << c.what;
      EXPECT_EQ(opened.error(), *c.fault) << c.what;
      EXPECT_TRUE(chain.key == before.key) << c.what << ": a refused datagram never moves the key";
    } else {
      ASSERT_TRUE(opened) << c.what;
      EXPECT_EQ(opened->payload, (base::Bytes{1, 2, 3})) << c.what;
    }
    EXPECT_EQ(chain.step, c.step_after) << c.what;
  }
}

TEST(MediaPayload, SizesPerTierAndTheSecondMarkerByLength) {
  struct Case {
    std::uint8_t tier;
    std::optional<std::uint8_t> repaired;
    bool marker;
    std::size_t datagram_bytes;
  };
  // A plain datagram is the window plus 25 bytes: 9 of envelope and 16 of payload fields, so tier
  // 0 is 112 + 25 = 137. A repair adds a 4-byte window id and a symbol as long as the repaired
  // tier's window, 112 + 4 more for tier 0, and the second marker adds 2.
  const Case cases[] = {
      {0, std::nullopt, false, 137}, {1, std::nullopt, false, 121}, {2, std::nullopt, false, 113},
      {3, std::nullopt, false, 193}, {4, std::nullopt, false, 513}, {0, 0, false, 253},
      {1, 1, false, 221},            {2, 2, false, 205},            {3, 3, false, 365},
      {0, 3, false, 137 + 4 + 168},  {0, std::nullopt, true, 139},  {4, 1, true, 513 + 4 + 96 + 2},
  };
  for (const Case& c : cases) {
    const base::Bytes window(window_bytes(c.tier), 0);
    const base::Bytes symbol(c.repaired ? window_bytes(*c.repaired) : 0, 0xAB);
    // Each number is different, so two fields swapped between building and parsing would fail the
    // checks below.
    MediaPayload m{.tier = c.tier, .window_id = 0x11223344u, .window = window, .sender_clock = 9, .echo = 8,
                   .hold = 7, .lost_last_second = 6, .second_marker = c.marker};
    if (c.repaired) m.repair = MediaRepair{*c.repaired, 0x55667788u, symbol};
    const base::Bytes payload = build_media_payload(m);
    EXPECT_EQ(payload.size() + kEnvelopeBytes, c.datagram_bytes) << int(c.tier);
    const auto back = parse_media_payload(payload);
    ASSERT_TRUE(back) << int(c.tier);
    EXPECT_EQ(back->tier, c.tier);
    EXPECT_EQ(back->window_id, 0x11223344u);
    EXPECT_EQ(back->second_marker, c.marker);
    EXPECT_EQ(back->sender_clock, 9u);
    EXPECT_EQ(back->echo, 8u);
    EXPECT_EQ(back->hold, 7u);
    EXPECT_EQ(back->lost_last_second, 6u);
    EXPECT_EQ(back->repair.has_value(), c.repaired.has_value());
    if (c.repaired) {
      EXPECT_EQ(back->repair->window_id, 0x55667788u);
      EXPECT_EQ(back->repair->symbol.size(), symbol.size());
    }
  }
}

TEST(MediaPayload, HeadersNamingNoLayoutAreRefused) {
  MediaPayload m{.tier = 0};
  const base::Bytes window(window_bytes(0), 0);
  m.window = window;
  base::Bytes good = build_media_payload(m);
  ASSERT_TRUE(parse_media_payload(good));
  base::Bytes tier5 = good;
  // The length stays that of a plain tier 0 payload, here and in the next case; only the header
  // byte changes. Tiers run from 0 to 4.
  tier5[0] = 5;
  EXPECT_FALSE(parse_media_payload(tier5));
  base::Bytes plaid_repair = good;
  plaid_repair[0] = 0x08 | 0x40;
  EXPECT_FALSE(parse_media_payload(plaid_repair));
  // After the 5 leading bytes and the 112-byte window come 11 trailer bytes, or 13 with the second
  // marker, so one extra byte matches neither.
  good.push_back(0);
  EXPECT_FALSE(parse_media_payload(good)) << "12 trailer bytes fit no layout";
  EXPECT_FALSE(parse_media_payload(base::Bytes{0, 1, 2}));
}

TEST(MediaPayload, FramesAreReadWithinTheirSlots) {
  // The 112 bytes hold eight slots of 14: a length field of 2 bytes, low byte first, then room for
  // 12 bytes of frame. Slot 1 therefore starts at 14, and index 8 is past the last slot.
  base::Bytes window(window_bytes(0), 0);
  window[0] = 3;
  window[2] = 0xAA;
  window[14] = 13;  // slot 1 claims more than its 12 bytes
  EXPECT_EQ(window_frame(window, 0, 0)->size(), 3u);
  EXPECT_EQ((*window_frame(window, 0, 0))[0], 0xAA);
  EXPECT_FALSE(window_frame(window, 0, 1));
  EXPECT_FALSE(window_frame(window, 0, 8));
}

}  // namespace
}  // namespace qorvat::wave

namespace qorvat::wave {
namespace {

// One sealed media datagram per tier under the offerer's step-0 key, pinned
// by its length, its first 16 bytes and its last 4 (the tag).
TEST(WaveDatagram, GoldenMediaDatagramPerTier) {
  struct Case {
    std::uint8_t tier;
    std::size_t size;
    const char* head;
    const char* tag;
  };
  const Case cases[] = {
      {0, 137, "c72a000000f2dd524f2b2aec2c2a5444", "591bc7c4"},
      {1, 121, "c72b000000878b05fa55b1c00ef6590d", "1bb12ac4"},
      {2, 113, "c72c000000f8888007a379c9b4ec46c3", "74e40234"},
      {3, 193, "c72d000000b1477440b46d696d0e8958", "95ae3749"},
      {4, 513, "c72e000000a58f0cbddb1ecac94a751f", "5663f78d"},
  };
  // Seqs 42 to 46 all lie on step 0, so the freshly derived media_tx key serves without advancing.
  const CallKeys keys = derive_call_keys(counting_secret(), true);
  for (const Case& c : cases) {
    base::Bytes window(window_bytes(c.tier));
    // The pattern wraps after 255, which only the 488-byte window of tier 4 reaches.
    for (std::size_t i = 0; i < window.size(); ++i) window[i] = static_cast<std::uint8_t>(i);
    const MediaPayload m{.tier = c.tier, .window_id = 1000u + c.tier, .window = window, .sender_clock = 123456,
                         .echo = 654321, .hold = 99, .lost_last_second = 2};
    // Each tier gets its own seq, visible in the pinned heads as c7 followed by 2a to 2e, so no
    // two datagrams share a nonce under this key.
    const base::Bytes d = *seal_wave_datagram(keys.media_tx.key.span(), 42u + c.tier, build_media_payload(m), kMediaKind);
    EXPECT_EQ(d.size(), c.size);
    EXPECT_EQ(datagram_hex(base::ByteView(d).first(16)), c.head) << int(c.tier);
    EXPECT_EQ(datagram_hex(base::ByteView(d).last(4)), c.tag) << int(c.tier);
  }
}

}  // namespace
}  // namespace qorvat::wave
