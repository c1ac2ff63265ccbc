// Floods of announcements and DATA through the receiving half as the receive
// task calls it: what one contact (or every contact) can make the device hold is
// capped, and another contact's transfer still arrives.

#include <gtest/gtest.h>

#include <set>

#include "primitives/blake3.hpp"
#include "pt_fixture.hpp"
#include "qxd/orven_time.hpp"
#include "qorvat/network/pt/buffer.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/pt/receive.hpp"

namespace qorvat::network::pt {
namespace {

using testing::device_key_pair;
using testing::forged_spec;
using testing::frame_bytes;

SocketAddr addr_no(std::uint32_t i) {
  return SocketAddr::v4({10, static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 8),
                         static_cast<std::uint8_t>(i)},
                        static_cast<std::uint16_t>(1000 + i % 50000));
}

struct PtFlood : testing::PtTest {
  std::set<Key32> contacts;

  // Hands a document to pt_on_document with the two callbacks it needs: one runs a step on the
  // state at once, the other says whether a key is a contact. A document that does not parse fails
  // the test and yields an empty reply.
  DocumentReply offer(const base::Bytes& doc, const SocketAddr& from) {
    auto header = qxd::QxdHeader::parse(doc);
    EXPECT_TRUE(header);
    if (!header) return {};
    return pt_on_document([this](const auto& step) { step(state); },
                          [this](const Key32& k) { return contacts.contains(k); }, doc, *header, from);
  }
  // Announcements signed by `keys` of `per_hash` letters for each of `hashes`
  // one-byte transfers: the letter is not signed, so one signature serves 26.
  std::vector<base::Bytes> announcements(const primitives::Ed25519KeyPair& keys, std::uint32_t hashes,
                                         std::uint8_t salt) {
    std::vector<base::Bytes> out;
    for (std::uint32_t h = 0; h < hashes; ++h) {
      // The salt keeps the hashes of different callers apart, and h fills the next two bytes, so
      // the hashes within one call differ for up to 65536 of them.
      Hash32 hash{};
      hash[0] = salt;
      hash[1] = static_cast<std::uint8_t>(h);
      hash[2] = static_cast<std::uint8_t>(h >> 8);
      SpecInfo spec{hash, 1, 1, 1024, kFirstLetter};
      const std::int64_t created = qxd::OrvenTime::now(clock);
      // The digest is taken once, with the first letter in the spec. Changing sid in the loop
      // below leaves digest and signature as they are.
      const Hash32 digest = pt_spec_digest(spec, created);
      const auto sig = keys.sign(digest);
      for (std::uint8_t l = kFirstLetter; l <= kLastLetter; ++l) {
        spec.sid = l;
        out.push_back(forged_spec(spec, digest, keys.public_key(), sig, created));
      }
    }
    return out;
  }
  // `payload` from `keys` at `from` on stream 'q', all its packets; the transfer delivered, if any.
  std::optional<CompletedTransfer> transfer(const primitives::Ed25519KeyPair& keys, const base::Bytes& payload,
                                            const SocketAddr& from) {
    const SpecInfo spec{primitives::blake3(payload), packet_count(payload.size()),
                        static_cast<std::uint32_t>(payload.size()), 1024, 'q'};
    // No reply means that the announcement was refused, and sending its data would prove nothing.
    if (offer(pt_sign_spec(keys, spec, clock), from).replies.empty()) return std::nullopt;
    std::optional<CompletedTransfer> done;
    for (std::uint32_t i = 0; i < spec.count; ++i) {
      const std::size_t at = std::size_t{i} * 1024;
      // The last packet carries only what is left: 5000 bytes make four packets of 1024 and one of
      // 904.
      const auto part = base::ByteView(payload).subspan(at, std::min<std::size_t>(1024, payload.size() - at));
      DataReply r = pt_on_data(state, build_data_packet(part, i, 'q', data_token(spec.hash)), from);
      if (r.completed) done = std::move(r.completed);
    }
    return done;
  }
};

TEST_F(PtFlood, OneContactsAnnouncementsAreCappedPerKeyAndAnotherContactsTransferArrives) {
  const auto flooder = device_key_pair(5);
  const auto friend_keys = device_key_pair(6);
  contacts = {flooder.public_key(), friend_keys.public_key()};
  const auto docs = announcements(flooder, 8, 1);  // 208 distinct transfers
  std::uint32_t n = 0;
  // Each round repeats the same 208 documents from new addresses, so a cap counted per address
  // would let them pile up. The clock stands still, so no slot is freed by a timeout between
  // rounds.
  for (std::uint32_t round = 0; round < 24; ++round) {  // 4,992 datagrams from as many addresses
    for (const auto& d : docs) offer(d, addr_no(n++));
    ASSERT_LE(state.inbound.size(), kMaxInboundPerKey);
  }
  EXPECT_EQ(state.inbound.held_for(flooder.public_key()), kMaxInboundPerKey);
  EXPECT_GT(count_logged("inbound transfers already held for its key"), 0u);
  // Only the transfers held were written in full; the refused ones once a minute.
  EXPECT_EQ(count_logged("PT: SPEC accepted"), kMaxInboundPerKey);
  EXPECT_EQ(count_logged("PT: Received SPEC"), kMaxInboundPerKey);

  const base::Bytes payload = frame_bytes(5000, 9);
  // Address number 900000 lies far above the 4,992 used by the flood, so this transfer cannot meet
  // a held one from its own address.
  const auto done = transfer(friend_keys, payload, addr_no(900000));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->payload, payload);
}

TEST_F(PtFlood, AllContactsTogetherHoldAtMostTheOverallCap) {
  std::vector<primitives::Ed25519KeyPair> keys;
  // Two keys more than it takes to fill the overall cap when each key holds its full share, so the
  // overall limit is reached while no key exceeds its own.
  for (std::uint8_t k = 0; k < kMaxInboundTransfers / kMaxInboundPerKey + 2; ++k) {
    keys.push_back(device_key_pair(static_cast<std::uint8_t>(40 + k)));
    contacts.insert(keys.back().public_key());
  }
  std::uint32_t n = 0;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    for (const auto& d : announcements(keys[k], 3, static_cast<std::uint8_t>(k))) offer(d, addr_no(n++));
  }
  EXPECT_EQ(state.inbound.size(), kMaxInboundTransfers);
  EXPECT_GT(count_logged("inbound transfers already held"), 0u);
  // Delivering or timing out frees the slots.
  clock.advance(std::chrono::seconds(31));
  // Despite its name this tick also expires inbound transfers. 31 s without data is past their
  // limit, and the held byte count must fall back to zero with them.
  pt_outbound_tick(state);
  EXPECT_TRUE(state.inbound.empty());
  EXPECT_EQ(state.inbound.held_bytes(), 0u);
  const base::Bytes payload = frame_bytes(3000, 4);
  const auto done = transfer(keys.front(), payload, addr_no(900001));
  ASSERT_TRUE(done);
  EXPECT_EQ(done->payload, payload);
}

TEST_F(PtFlood, AnnouncementsHoldNoMemoryUntilTheirDataArrives) {
  for (std::uint8_t i = 0; i < 4; ++i) {
    // 65536 packets of 1024 bytes make 67,108,864 bytes, the cap for one transfer, and four of
    // these fill the inbound cap. held_bytes counts the announced sizes, while allocated counts
    // memory really taken.
    ASSERT_FALSE(pt_on_spec(state, addr_no(i), SpecInfo{Hash32{i}, 65536, kMaxTransferBytes, 1024,
                                                        static_cast<std::uint8_t>('a' + i)})
                     .empty());
  }
  EXPECT_EQ(state.inbound.held_bytes(), kMaxInboundBytes);
  std::size_t allocated = 0;
  for (const auto& in : state.inbound) allocated += in.buffer.allocated();
  EXPECT_EQ(allocated, 0u);
  // A packet near the end of one transfer takes one chunk, not the transfer's size.
  pt_on_data(state, build_data_packet(base::Bytes(1024, 7), 65535, 'a', data_token(Hash32{0})), addr_no(0));
  EXPECT_EQ(state.inbound.front().buffer.allocated(), ChunkedPayload::kChunkBytes);
}

TEST_F(PtFlood, OnlyPacketsThatAddDataKeepATransferAlive) {
  struct Case {
    const char* what;
    std::uint32_t index;  // of the packet sent every 20 s after packet 0
    bool alive;
  };
  // The timeline is packet 0 at 0 s, the packet under test at 20 s and the tick at 40 s. If the
  // second packet counts as progress the transfer has been idle for 20 s and stays; if not, it has
  // been idle for 40 s and is removed.
  const Case cases[] = {
      {"an index past the end", 9, false},
      {"a repeat of a packet received", 0, false},
      {"a new packet", 1, true},
  };
  for (const auto& c : cases) {
    const SocketAddr from = addr_no(77);
    ASSERT_FALSE(pt_on_spec(state, from, SpecInfo{Hash32{1}, 4, 4000, 1024, 'c'}).empty()) << c.what;
    pt_on_data(state, build_data_packet(base::Bytes(1024, 1), 0, 'c', data_token(Hash32{1})), from);
    clock.advance(std::chrono::seconds(20));
    pt_on_data(state, build_data_packet(base::Bytes(1024, 1), c.index, 'c', data_token(Hash32{1})), from);
    clock.advance(std::chrono::seconds(20));
    pt_outbound_tick(state);
    EXPECT_EQ(state.inbound.size(), c.alive ? 1u : 0u) << c.what;
    // The cases use the same address, letter and hash, so a survivor would be carried into the
    // next case.
    state.inbound.erase_if([](const InboundTransfer&) { return true; });
  }
}

TEST_F(PtFlood, AFloodOfDataForAHeldTransferLeavesItWhole) {
  const auto friend_keys = device_key_pair(6);
  contacts = {friend_keys.public_key()};
  const SocketAddr from = addr_no(5);
  const base::Bytes payload = frame_bytes(2048, 2);
  const SpecInfo spec{primitives::blake3(payload), 2, 2048, 1024, 'q'};
  ASSERT_FALSE(offer(pt_sign_spec(friend_keys, spec, clock), from).replies.empty());
  const DataToken token = data_token(spec.hash);
  pt_on_data(state, build_data_packet(base::ByteView(payload).first(1024), 0, 'q', token), from);
  // Longer packets, repeats and indexes past the end: none may overwrite packet 0.
  for (std::uint32_t i = 0; i < 20000; ++i) {
    // Of the two indexes in this transfer only 0 is used; the others start at 3, past the end.
    // Index 1 is left out on purpose, because it is the packet still missing and would complete
    // the transfer.
    const std::uint32_t index = i % 3 == 0 ? 0 : 2 + i;
    pt_on_data(state, build_data_packet(base::Bytes(2048, 0xEE), index, 'q', token), from);
  }
  ASSERT_EQ(state.inbound.size(), 1u);
  EXPECT_EQ(state.inbound.front().received, 1u);
  EXPECT_LE(state.inbound.front().buffer.allocated(), ChunkedPayload::kChunkBytes);
  // The true last packet must now complete the transfer. The payload comparison would show a
  // single 0xEE byte that had reached packet 0's place.
  const DataReply last = pt_on_data(state, build_data_packet(base::ByteView(payload).subspan(1024), 1, 'q', token), from);
  ASSERT_TRUE(last.completed);
  EXPECT_EQ(last.completed->payload, payload);
}

}  // namespace
}  // namespace qorvat::network::pt
