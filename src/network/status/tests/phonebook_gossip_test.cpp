// Phonebook requests, gossip and address pushes as the receive task handles
// them, on the manual clock, the recording socket and the recording relay.

#include <gtest/gtest.h>

#include "peer_messages_fixture.hpp"

namespace qorvat::network::status::testing {
namespace {

using namespace std::chrono_literals;

// Ticks are not nanoseconds: stamps and message times are moved by multiples of this value, while
// the clock itself is advanced with chrono durations such as 5s.
constexpr std::int64_t kSecond = 1'420'407'826;  // OrvenTime ticks

// Builds the form of an address push: the provenance is BLAKE3 of the sender's own key, where an
// answer repeats the digest of its request. The head signature covers that digest and not the
// record list, so a test can pass a list of its choice, and a record is judged by its own
// signature.
wire::PbResp pb_resp(const primitives::Ed25519KeyPair& sender, std::vector<wire::PeerRecord> peers) {
  wire::PbResp m;
  m.head.signer = sender.public_key();
  m.head.provenance = primitives::blake3(sender.public_key());
  m.head.signature = sender.sign(m.head.provenance);
  m.peers = std::move(peers);
  return m;
}

struct GossipTest : PeerMessagesTest {
  const SocketAddr own_public = SocketAddr::v4({198, 51, 100, 50}, 4383);
  wire::PeerRecord own_record;

  // The phonebook starts with our own record, 60 s old, so row counts in the tests begin at 1. Its
  // 0x10 sorts below the 0x20 to 0x23 used for other devices, which puts it at index 0 and merged
  // records from index 1 on.
  void SetUp() override {
    PeerMessagesTest::SetUp();
    own_record = peer_record(own, 0x10, own_public, now() - 60 * kSecond);
    store(own_record);
  }
  // The lock lasts until the end of this expression and the rows are returned by value, so a test
  // may send more messages while it holds them.
  std::vector<zemk::StoredPeer> rows() { return state.peers->lock().rows(); }
  std::vector<std::string> gossip_lines() {
    std::vector<std::string> out;
    for (std::string& l : lines()) {
      if (l.starts_with("GOSSIP:") || l.starts_with("PHONEBOOK:") || l.starts_with("WAVE:")) out.push_back(l);
    }
    return out;
  }
};

TEST_F(GossipTest, AContactsRequestGetsTheRecentRecordsSignedOverItsOwnDigest) {
  const auto other = peer_record(contact2, 0x22, SocketAddr::v4({203, 0, 113, 2}, 4000), now() - 10 * kSecond);
  store(other);
  const auto req = signed_request<wire::PbReq>(contact, now());
  send_in(req);
  const auto sent = sent_messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].second, kPeerAddr);
  const auto& resp = std::get<wire::PbResp>(sent[0].first);
  // The answer carries the request's digest and signs it with our key, which ties it to this one
  // request.
  EXPECT_EQ(resp.head.provenance, req.head.provenance);
  EXPECT_TRUE(ed25519_verify32(resp.head.provenance, own.public_key(), resp.head.signature));
  EXPECT_EQ(resp.peers, (std::vector<wire::PeerRecord>{own_record, other}));  // store order: by handle hash
  EXPECT_TRUE(lines().empty());
}

TEST_F(GossipTest, RequestsThatGetNoAnswer) {
  const std::int64_t t = now();
  auto bad = signed_request<wire::PbReq>(contact, t);
  // One flipped bit spoils the signature and leaves signer, time and digest right, so this case
  // fails for the signature alone.
  bad.head.signature[0] ^= 1;
  struct Case {
    const char* what;
    wire::PbReq req;
  } cases[] = {
      {"stranger", signed_request<wire::PbReq>(stranger, t)},
      {"bad signature", bad},
      {"a digest the contact chose", signed_request<wire::PbReq>(contact, t, filled(0x99))},
      {"another moment's digest", signed_request<wire::PbReq>(contact, t, wire::key_time_digest(contact.public_key(), t - 1))},
  };
  // The socket is not cleared between cases: an answer to an early case would fail the later ones
  // too, so the first failure names the cause.
  for (const Case& c : cases) {
    send_in(c.req);
    EXPECT_TRUE(socket->sent().empty()) << c.what;
  }
}

TEST_F(GossipTest, APushIsMergedAndAnsweredThroughTheRelayOnce) {
  const auto record = peer_record(contact, 0x20, SocketAddr::v4({203, 0, 113, 7}, 4383), now() - kSecond);
  send_in(pb_resp(contact, {record}));
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[1].record, record);
  const auto relayed = relay->sent();
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(relayed[0].recipient, contact.public_key());
  const auto answer = std::get<wire::PbResp>(*wire::from_qxd_bytes(relayed[0].frame));
  EXPECT_EQ(answer.peers, std::vector<wire::PeerRecord>{own_record});
  EXPECT_EQ(answer.head.provenance, primitives::blake3(own.public_key()));
  EXPECT_TRUE(ed25519_verify32(answer.head.provenance, own.public_key(), answer.head.signature));
  EXPECT_EQ(gossip_lines(), (std::vector<std::string>{
                                "GOSSIP: merged 1 peer record(s) from 10.0.0.5:4383",
                                "PHONEBOOK: answering " + short_key(contact.public_key()) +
                                    "'s address push with our own record"}));
  EXPECT_TRUE(socket->sent().empty());

  // The same push again: nothing merged, nothing logged, no answer.
  logging::clear_log();
  // The answer above is itself a one-record message with a push's provenance, so if repeats were
  // answered two devices could keep answering each other.
  clock.advance(5s);
  send_in(pb_resp(contact, {record}));
  EXPECT_EQ(relay->sent().size(), 1u);
  EXPECT_TRUE(gossip_lines().empty());
}

TEST_F(GossipTest, RecordsAreMergedOneByOne) {
  const std::int64_t t = now();
  auto forged = peer_record(contact2, 0x22, SocketAddr::v4({203, 0, 113, 2}, 4000), t - kSecond);
  forged.addr.port = 4001;  // changed after signing
  const auto future = peer_record(contact2, 0x23, SocketAddr::v4({203, 0, 113, 3}, 4000), t + 3600 * kSecond);
  const auto sender_own = peer_record(contact, 0x20, SocketAddr::v4({203, 0, 113, 7}, 4383), t - kSecond);
  send_in(pb_resp(contact, {forged, future, sender_own}));
  // Two records of three, and a message of two or more records is no push.
  EXPECT_EQ(gossip_lines(), std::vector<std::string>{"GOSSIP: merged 2 peer record(s) from 10.0.0.5:4383"});
  EXPECT_TRUE(relay->sent().empty());
  const auto all = rows();
  // Our own row plus two. The forged record's 0x22 would sort between 0x20 and 0x23, so the
  // indexes below also show that it was left out.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].record, sender_own);
  EXPECT_EQ(all[2].record, future);
  EXPECT_EQ(all[2].seen, time.now_ticks());  // a future stamp is stored as now
}

TEST_F(GossipTest, NothingIsMergedUnderAKeyThatDidNotSignTheMessage) {
  // A stranger's own record, in a message naming a contact's key it cannot sign for.
  auto m = pb_resp(stranger, {peer_record(stranger, 0x20, SocketAddr::v4({203, 0, 113, 66}, 4383), now())});
  // The signature stays the stranger's while the signer now names a contact, so the check must run
  // against the named key.
  m.head.signer = contact.public_key();
  send_in(m);
  auto unsigned_m = m;
  unsigned_m.head.signature = {};
  send_in(unsigned_m);
  send_in(pb_resp(stranger, m.peers));  // and under its own key, no contact
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_TRUE(gossip_lines().empty());
}

TEST_F(GossipTest, TheCallPeersNewPublicAddressReaimsMedia) {
  const SocketAddr live = SocketAddr::v4({198, 51, 100, 2}, 4383);
  // The two results are independent: a private address is answered but leaves media alone, while
  // the address media already uses draws neither, also when written as IPv4-mapped IPv6.
  struct Case {
    const char* what;
    SocketAddr pushed;
    bool reaimed;
    bool answered;
  } cases[] = {
      {"public", SocketAddr::v4({203, 0, 113, 5}, 4383), true, true},
      {"private", SocketAddr::v4({192, 168, 1, 9}, 4383), false, true},
      {"the live address", live, false, false},
      {"the live address, mapped",
       SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 198, 51, 100, 2}, 4383), false, false},
  };
  state.media->set_peer_key(contact.public_key());
  state.media->set_live_addr(live);
  for (const Case& c : cases) {
    logging::clear_log();
    relay->clear();
    // A later stamp for each case makes its record newer than the one the same device pushed
    // before.
    clock.advance(1s);
    send_in(pb_resp(contact, {peer_record(contact, 0x20, c.pushed, now())}));
    // Taking empties both slots, so a case that expects nothing is not misled by the re-aim of the
    // one before.
    EXPECT_EQ(state.media->take_reaim_addr(), c.reaimed ? std::optional(c.pushed) : std::nullopt) << c.what;
    EXPECT_EQ(state.reaimed_peer->take(), c.reaimed ? std::optional(contact.public_key()) : std::nullopt) << c.what;
    EXPECT_EQ(relay->sent().size(), c.answered ? 1u : 0u) << c.what;
    const auto l = gossip_lines();
    // Counted rather than compared as a whole, since the merge and answer lines fall into the same
    // list.
    EXPECT_EQ(std::count(l.begin(), l.end(), "WAVE: the wave's peer pushed a new address — media re-aimed at " +
                                                 c.pushed.to_text()),
              c.reaimed ? 1 : 0)
        << c.what;
  }
  // Another device's record never moves the call.
  send_in(pb_resp(contact2, {peer_record(contact2, 0x22, SocketAddr::v4({203, 0, 113, 8}, 4383), now())}));
  EXPECT_FALSE(state.media->take_reaim_addr());
}

}  // namespace
}  // namespace qorvat::network::status::testing
