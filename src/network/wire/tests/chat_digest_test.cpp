/*
 * Pins the digests of chat frames, acks and pushed pongs to exact bytes. For each, the test
 * assembles the expected message by hand, hashes it with BLAKE3 and compares the result with the
 * function's. The chat digest is also run over inputs with one field changed, to show that no
 * field is left out. Both ends must hash the same bytes, so a failure here means that digests no
 * longer match those made with the earlier layout.
 */
#include <gtest/gtest.h>

#include <set>

#include "primitives/blake3.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire {
namespace {

using testing::filled;

// tok, lane and prev get different fills, so a digest that took them in another order would not
// match the fixed layout.
struct Input {
  Key32 tok = filled(1), lane = filled(2), prev = filled(3);
  std::optional<std::uint32_t> era = 4;
  std::int64_t time = 5;
  base::Bytes data = {6, 7};
  Key32 digest() const { return chat_frame_digest(tok, lane, prev, era, time, data); }
};

// Every field the receiver reads is bound: changing any one changes the digest.
TEST(ChatFrameDigest, EveryFieldChangesTheDigest) {
  const Input base;
  std::vector<std::pair<const char*, Input>> changed;
  // Each entry starts from a fresh copy of base, so changes do not pile up and an entry differs
  // from base in one field only.
  auto add = [&](const char* what, auto change) {
    Input i = base;
    change(i);
    changed.emplace_back(what, i);
  };
  add("data", [](Input& i) { i.data[1] ^= 1; });
  add("data length", [](Input& i) { i.data.push_back(0); });
  add("lane", [](Input& i) { i.lane[0] ^= 1; });
  add("era absent", [](Input& i) { i.era.reset(); });
  add("era 0", [](Input& i) { i.era = 0; });
  add("era value", [](Input& i) { i.era = 5; });
  add("time", [](Input& i) { i.time = 6; });
  add("time sign", [](Input& i) { i.time = -5; });
  add("tok", [](Input& i) { i.tok[31] ^= 1; });
  add("prev", [](Input& i) { i.prev[15] ^= 1; });
  std::set<Key32> seen = {base.digest()};
  // insert reports false for a digest already in the set, so each input is compared with base and
  // with all the earlier changes too.
  for (const auto& [what, i] : changed) EXPECT_TRUE(seen.insert(i.digest()).second) << what;
  // An absent era and era 0 differ from each other too (both are in `seen`).
}

TEST(ChatFrameDigest, FixedLayout) {
  const Input in;
  base::Bytes msg = base::testing::text("QORVAT_CHAT_FRAME_v");
  msg.push_back(0x01);
  for (const Key32* k : {&in.tok, &in.lane, &in.prev}) msg.insert(msg.end(), k->begin(), k->end());
  // Thirteen bytes: 1 marks the era as present, then come era 4 in four bytes and time 5 in eight,
  // both low byte first.
  msg.insert(msg.end(), {1, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0});
  // The data goes in as its 32-byte hash, so the message keeps one length however long the data
  // is.
  const auto data_hash = primitives::blake3(in.data);
  msg.insert(msg.end(), data_hash.begin(), data_hash.end());
  EXPECT_EQ(in.digest(), primitives::blake3(msg));
}

// The ack message is tok, the time in eight bytes, the hash, and the letters "ack" at the end. A
// time of -1 is written as its two's complement, eight bytes of 0xFF.
TEST(AckDigest, Layout) {
  base::Bytes msg;
  const Key32 tok = filled(1), hash = filled(2);
  msg.insert(msg.end(), tok.begin(), tok.end());
  msg.insert(msg.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  msg.insert(msg.end(), hash.begin(), hash.end());
  msg.insert(msg.end(), {'a', 'c', 'k'});
  EXPECT_EQ(ack_digest(tok, -1, hash), primitives::blake3(msg));
}

// The pushed pong's digest: its fixed layout, and no sealed tail hashes as the
// hash of no bytes (not as 32 zero bytes).
TEST(PushedPongDigest, LayoutWithAndWithoutATail) {
  const Key32 key = filled(7);
  for (const base::Bytes& sealed : {base::Bytes{}, base::Bytes{1, 2, 3}}) {
    base::Bytes msg = base::testing::text("QORVAT_PUSHED_PONG_v");
    msg.push_back(0x01);
    msg.insert(msg.end(), key.begin(), key.end());
    // The time 0x8000000000000102 low byte first: 02 and 01 lead, and the sign bit lands in the
    // last byte as 0x80.
    msg.insert(msg.end(), {0x02, 0x01, 0, 0, 0, 0, 0, 0x80});
    const auto tail = primitives::blake3(sealed);
    msg.insert(msg.end(), tail.begin(), tail.end());
    EXPECT_EQ(pushed_pong_digest(key, static_cast<std::int64_t>(0x8000000000000102ull), sealed),
              primitives::blake3(msg));
  }
}

}  // namespace
}  // namespace qorvat::network::wire
