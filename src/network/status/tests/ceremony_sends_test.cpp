// The ceremony frames through the command loop on an in-memory socket with the
// relay double: every path, the relay lines, the documents built and signed here.

#include <gtest/gtest.h>

#include <algorithm>

#include "loop_fixture.hpp"
#include "qorvat/network/status/ceremony_sends.hpp"
#include "qorvat/network/wire/clutch_frames.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"
#include "qxd/signing.hpp"

namespace qorvat::network::status::testing {
namespace {

// Counts the datagrams already sent when each relay call comes, then answers as
// the relay double does.
class OrderedRelay final : public zemk::Relay {
 public:
  OrderedRelay(std::shared_ptr<zemk::RelayDouble> inner, std::shared_ptr<udp::MemorySocket> socket)
      : inner_(std::move(inner)), socket_(std::move(socket)) {}
  boost::asio::awaitable<zemk::RelayOutcome> relay_send(const wire::FrameSigner& keys, const zemk::Key32& to,
                                                        base::Bytes frame,
                                                        boost::asio::any_io_executor signing) override {
    datagrams_before.push_back(socket_->sent().size());
    return inner_->relay_send(keys, to, std::move(frame), std::move(signing));
  }
  std::vector<std::size_t> datagrams_before;

 private:
  std::shared_ptr<zemk::RelayDouble> inner_;
  std::shared_ptr<udp::MemorySocket> socket_;
};

// A key set whose bundle names `ed` (and Falcon-512, and SPHINCS+ when asked)
// and which signs with Ed25519 alone: a document reserved for both of its
// schemes cannot be signed by it.
class EggShortKeySet final : public qxd::DeviceKeys {
 public:
  EggShortKeySet(const primitives::Ed25519KeyPair& ed, bool full, bool sphincs)
      : ed_(ed), full_(full), sphincs_(sphincs) {}
  bool has_post_quantum_keys() const override { return full_; }
  std::array<std::uint8_t, 32> ed25519_public_key() const override { return ed_.public_key(); }
  std::vector<qxd::KeyBundleEntry> device_key_bundle() const override {
    const auto pub = ed_.public_key();
    std::vector<qxd::KeyBundleEntry> out = {{0, base::Bytes(pub.begin(), pub.end())}, {1, base::Bytes(897, 9)}};
    if (sphincs_) out.push_back({2, base::Bytes(32, 7)});
    return out;
  }
  qxd::EggList sign_ed25519_egg(base::ByteView message) const override {
    const auto sig = ed_.sign(message);
    return {qxd::Egg{qxd::scheme_ed25519, base::Bytes(sig.begin(), sig.end())}};
  }
  qxd::EggList sign_with_device_keys(base::ByteView message, std::uint16_t) const override {
    return sign_ed25519_egg(message);
  }

 private:
  const primitives::Ed25519KeyPair& ed_;
  bool full_;
  bool sphincs_;
};

const SocketAddr kPeer = SocketAddr::v4({10, 0, 0, 7}, 4383);
const SocketAddr kAlt = SocketAddr::v4({192, 168, 1, 7}, 4383);

// Signed by `signer` (whose seed is filled(0x42)) for the device at kPeer.
template <class Request>
Request signed_for_peer(Request r, const primitives::Ed25519KeyPair& signer) {
  r.signer_key = signer.public_key();
  r.signing_seed = base::Secret<32>(std::span<const std::uint8_t, 32>(filled(0x42)));
  r.addr = kPeer;
  r.device_key = filled(0xB0);
  return r;
}

ClutchKemResponseRequest kem_request(const primitives::Ed25519KeyPair& signer) {
  ClutchKemResponseRequest r;
  r.frodo976_ct = base::Bytes(15744, 0x11);
  r.frodo1344_ct = base::Bytes(21632, 0x12);
  r.ntru701_ct = base::Bytes(1138, 0x13);
  r.sntrup761_ct = base::Bytes(1039, 0x14);
  r.mlkem1024_ct = base::Bytes(1568, 0x15);
  r.mceliece_ct = base::Bytes(156, 0x16);
  r.hqc256_ct = base::Bytes(14421, 0x17);
  r.x25519_eph = filled(0x21);
  r.p384_eph = base::Bytes(97, 0x22);
  r.secp256k1_eph = base::Bytes(33, 0x23);
  r.p256_eph = base::Bytes(65, 0x24);
  r.p521_eph = base::Bytes(133, 0x25);
  r.target_hqc = {1, 2, 3, 4, 5, 6, 7, 8};
  r.tok = filled(0x31);
  r.provenance = filled(0x32);
  return signed_for_peer(std::move(r), signer);
}

ClutchCompleteRequest complete_request(const primitives::Ed25519KeyPair& signer) {
  ClutchCompleteRequest r;
  r.tok = filled(0x41);
  r.provenance = filled(0x43);
  r.eggs_proof = filled(0x44);
  return signed_for_peer(std::move(r), signer);
}

struct CeremonyLoopTest : LoopTest {
  std::shared_ptr<OrderedRelay> ordered = std::make_shared<OrderedRelay>(relay, socket);
  const qxd::DeviceKeys* installed = nullptr;

  bool set_up_ceremonies() {
    auto [tx, rx] = network_request_channels();
    requests.emplace(std::move(tx));
    NetworkStart s = start_record();
    s.relay.relay = ordered;
    s.device_keys = [this] { return installed; };
    loop = std::make_unique<CommandLoop>(io, std::move(s), std::move(rx));
    return loop->set_up();
  }
  // The lines of the ceremony sends (the transfer layer's own are left out).
  static std::vector<std::string> ceremony_lines() {
    std::vector<std::string> out;
    for (std::string& l : lines()) {
      for (std::string_view p : {"Status: Sending Clutch", "Status: Failed to build Clutch", "RELAY: Clutch", "CLUTCH:"}) {
        if (l.starts_with(p)) {
          out.push_back(std::move(l));
          break;
        }
      }
    }
    return out;
  }
};

TEST_F(CeremonyLoopTest, AnOfferNobodyTookSaysSoOnceAfterItsRelayLines) {
  ASSERT_TRUE(set_up_ceremonies());
  const std::string nobody = "CLUTCH: offer reached NOBODY";
  struct Case {
    const char* what;
    std::vector<Key32> keys;
    std::vector<zemk::RelayOutcome> answers;
    std::vector<std::string> relay_lines;
    bool nobody_line;
  };
  const auto down = [](const char* why) { return zemk::RelayOutcome(zemk::relay_failure(why)); };
  const Case cases[] = {
      {"three devices, none reached",
       {filled(0xA1), filled(0xA2), filled(0xA3)},
       {zemk::relay_offline(), down("a"), down("b")},
       {"RELAY: ClutchOffer to a1a1a1a1 did not land: relay: recipient offline (frame discarded)",
        "RELAY: ClutchOffer to a2a2a2a2 did not land: a", "RELAY: ClutchOffer to a3a3a3a3 did not land: b"},
       true},
      {"one of three reached",
       {filled(0xA1), filled(0xA2), filled(0xA3)},
       {down("a"), {}, down("b")},
       {"RELAY: ClutchOffer to a1a1a1a1 did not land: a", "RELAY: ClutchOffer delivered to a2a2a2a2",
        "RELAY: ClutchOffer to a3a3a3a3 did not land: b"},
       false},
      {"no relay keys", {}, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    socket->clear_sent();
    relay->clear();
    for (const auto& a : c.answers) relay->answer(a);
    ClutchOfferRequest r;
    r.offer = base::Bytes(6000, 0x5A);
    r.relay_keys = c.keys;
    r.addr = kPeer;
    r.device_key = filled(0xB0);
    ASSERT_TRUE(requests->clutch_offer.send(std::move(r)));
    ASSERT_TRUE(cycle());
    std::vector<std::string> want = {"Status: Sending ClutchOffer to 10.0.0.7:4383 (6000 bytes QXD) via PT/UDP"};
    want.insert(want.end(), c.relay_lines.begin(), c.relay_lines.end());
    if (c.nobody_line) {
      want.push_back("CLUTCH: offer reached NOBODY — 3 device(s) all offline; waiting for the peer to wake (doorbell) "
                     "rather than re-blasting 5KB");
    }
    EXPECT_EQ(ceremony_lines(), want);
    ASSERT_EQ(socket->sent().size(), 1u) << "the transfer's announcement";
    EXPECT_EQ(socket->sent()[0].to, kPeer);
    ASSERT_EQ(relay->sent().size(), c.keys.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(relay->sent()[i].recipient, c.keys[i]);
      EXPECT_EQ(relay->sent()[i].sender, identity.public_key());
      EXPECT_EQ(relay->sent()[i].frame, base::Bytes(6000, 0x5A));
    }
  }
}

TEST_F(CeremonyLoopTest, TheFirstDatagramGoesToBothAddressesBeforeAnyRelaySend) {
  ASSERT_TRUE(set_up_ceremonies());
  ClutchKemResponseRequest r = kem_request(identity);
  r.alt_addr = kAlt;
  r.relay_keys = {filled(0xA1), filled(0xA2)};
  relay->answer(zemk::relay_failure("down"));
  relay->answer({});
  ASSERT_TRUE(requests->clutch_kem_response.send(std::move(r)));
  ASSERT_TRUE(cycle());
  const auto sent = socket->sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].to, kPeer);
  EXPECT_EQ(sent[1].to, kAlt);
  EXPECT_EQ(sent[0].bytes, sent[1].bytes);
  EXPECT_EQ(ordered->datagrams_before, (std::vector<std::size_t>{2, 2}));
  // The relay carries the whole signed frame; the datagram is the transfer's announcement.
  ASSERT_EQ(relay->sent().size(), 2u);
  EXPECT_EQ(relay->sent()[0].frame, relay->sent()[1].frame);
  EXPECT_NE(sent[0].bytes, relay->sent()[0].frame);
  auto parsed = wire::parse_clutch_kem_response(relay->sent()[0].frame);
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->sender, identity.public_key());
  const auto size = std::to_string(relay->sent()[0].frame.size());
  EXPECT_EQ(ceremony_lines(), (std::vector<std::string>{"Status: Sending ClutchKemResponse to 10.0.0.7:4383 (" + size + " bytes)",
                                               "RELAY: ClutchKemResponse did not land: down",
                                               "RELAY: ClutchKemResponse relayed to a2a2a2a2"}));
  // The transfer toward the peer knows the second address as its other path.
  loop->handles().transfers->with([&](pt::PtState& s) {
    ASSERT_EQ(s.outbound.size(), 1u);
    EXPECT_EQ(s.outbound[0].peer, kPeer);
    EXPECT_EQ(s.outbound[0].path, kAlt);
  });
}

TEST_F(CeremonyLoopTest, WithoutADirectAddressOnlyTheRelaySendsGoOut) {
  ASSERT_TRUE(set_up_ceremonies());
  ClutchCompleteRequest r = complete_request(identity);
  r.addr = SocketAddr::v4({0, 0, 0, 0}, 4383);
  r.alt_addr = kAlt;
  r.relay_keys = {filled(0xA1)};
  ASSERT_TRUE(requests->clutch_complete.send(std::move(r)));
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(socket->sent().empty());
  ASSERT_EQ(relay->sent().size(), 1u);
  auto parsed = wire::parse_clutch_complete(relay->sent()[0].frame);
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(*parsed, (wire::ClutchComplete{filled(0x41), filled(0x44), filled(0x43), identity.public_key()}));
  EXPECT_TRUE(logged("RELAY: ClutchComplete relayed to a1a1a1a1"));
}

TEST_F(CeremonyLoopTest, AFrameThatCannotBeSignedGoesNowhere) {
  EggShortKeySet short_set(identity, true, false);
  installed = &short_set;
  ASSERT_TRUE(set_up_ceremonies());
  ClutchCompleteRequest done = complete_request(identity);
  done.alt_addr = kAlt;
  done.relay_keys = {filled(0xA1), filled(0xA2)};
  ClutchKemResponseRequest kem = kem_request(identity);
  kem.relay_keys = {filled(0xA1)};
  ASSERT_TRUE(requests->clutch_complete.send(std::move(done)));
  ASSERT_TRUE(requests->clutch_kem_response.send(std::move(kem)));
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(socket->sent().empty());
  EXPECT_TRUE(relay->sent().empty());
  EXPECT_EQ(loop->handles().transfers->with([](pt::PtState& s) { return s.outbound.size() + s.queue.size(); }), 0u);
  EXPECT_EQ(ceremony_lines(), (std::vector<std::string>{
                         "Status: Failed to build ClutchKemResponse: signer returned 1 eggs for 2 reserved slots",
                         "Status: Failed to build ClutchComplete: signer returned 1 eggs for 2 reserved slots"}));
}

TEST_F(CeremonyLoopTest, OffersThenKemResponsesThenCompletionsBeforeTheOtherDuties) {
  ASSERT_TRUE(set_up_ceremonies());
  auto at = [](std::uint8_t n) { return SocketAddr::v4({10, 0, 1, n}, 4383); };
  ClutchCompleteRequest done = complete_request(identity);
  done.addr = at(3);
  ClutchKemResponseRequest kem = kem_request(identity);
  kem.addr = at(2);
  ClutchOfferRequest offer{{1, 2, 3}, {}, at(1), std::nullopt, filled(0xB0)};
  ClutchOfferRequest second_offer{{4, 5, 6}, {}, at(4), std::nullopt, filled(0xB0)};
  ASSERT_TRUE(requests->clutch_complete.send(std::move(done)));
  ASSERT_TRUE(requests->clutch_kem_response.send(std::move(kem)));
  ASSERT_TRUE(requests->clutch_offer.send(std::move(offer)));
  ASSERT_TRUE(requests->clutch_offer.send(std::move(second_offer)));
  ASSERT_TRUE(requests->pt_transfer.send(PtTransferRequest{{9, 9}, at(9)}));
  ASSERT_TRUE(requests->lan_beacons.send(LanBeaconRequest{at(7), filled(0xB0), 4383}));
  ASSERT_TRUE(cycle());
  EXPECT_EQ(sent_to(), (std::vector<SocketAddr>{at(9), at(1), at(4), at(2), at(3)}));
  ASSERT_EQ(beacon_sockets->sent.size(), 1u);  // the beacons come after, on their own sockets
  EXPECT_EQ(beacon_sockets->sent[0].to, at(7));
}

// The documents built here, read field by field.
TEST(CeremonyDocuments, TheKemResponseHasItsFourFieldsInOrderAndEveryNameBeforeItsValue) {
  const auto signer = primitives::Ed25519KeyPair::from_seed(filled(0x42));
  const ClutchKemResponseRequest r = kem_request(signer);
  auto doc = build_clutch_kem_response(r, 7'000'000, nullptr);
  ASSERT_TRUE(doc) << doc.error();
  auto header = qxd::QxdHeader::parse(*doc);
  ASSERT_TRUE(header);
  auto section = qxd::QxdSection::parse_at(header->toc, *doc, header->header_length);
  ASSERT_TRUE(section);
  EXPECT_EQ(section->name, "clutch_kem_response");
  std::vector<std::string> names;
  for (const auto& f : section->fields) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"tok", "target_hqc", "ciphertexts", "ephemerals"}));
  ASSERT_EQ(section->fields[1].values.size(), 1u);
  EXPECT_EQ(section->fields[1].values[0].kind(), qxd::Kind::hb);
  struct Pair {
    const char* name;
    qxd::Kind kind;
    int letter;  // the encoding letter of a wrapped value, else 0
    base::Bytes data;
  };
  const std::vector<Pair> ciphertexts = {
      {"frodo976", qxd::Kind::v, 'f', r.frodo976_ct},   {"frodo1344", qxd::Kind::v, 'f', r.frodo1344_ct},
      {"ntru701", qxd::Kind::v, 'n', r.ntru701_ct},     {"sntrup761", qxd::Kind::v, 'n', r.sntrup761_ct},
      {"mlkem1024", qxd::Kind::v, 'n', r.mlkem1024_ct}, {"mceliece", qxd::Kind::v, 'l', r.mceliece_ct},
      {"hqc256", qxd::Kind::v, 'c', r.hqc256_ct}};
  const std::vector<Pair> ephemerals = {{"x25519", qxd::Kind::kx, 0, base::Bytes(32, 0x21)},
                                        {"p384", qxd::Kind::kp, 0, r.p384_eph},
                                        {"secp256k1", qxd::Kind::kk, 0, r.secp256k1_eph},
                                        {"p256", qxd::Kind::kp, 0, r.p256_eph},
                                        {"p521", qxd::Kind::kp, 0, r.p521_eph}};
  for (const auto& [field, want] : {std::pair{2, &ciphertexts}, std::pair{3, &ephemerals}}) {
    const auto& values = section->fields[static_cast<std::size_t>(field)].values;
    ASSERT_EQ(values.size(), want->size() * 2) << section->fields[static_cast<std::size_t>(field)].name;
    for (std::size_t i = 0; i < want->size(); ++i) {
      const Pair& p = (*want)[i];
      ASSERT_EQ(values[2 * i].kind(), qxd::Kind::d) << p.name;
      EXPECT_EQ(*values[2 * i].text_payload(), p.name);
      const qxd::QxdType& v = values[2 * i + 1];
      ASSERT_EQ(v.kind(), p.kind) << p.name;
      if (p.letter) {
        const auto* w = v.get_if<qxd::Wrapped>();
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->algorithm, p.letter) << p.name;
        EXPECT_EQ(w->bytes, p.data) << p.name;
      }
    }
  }
  EXPECT_EQ(wire::header_ticks(*header), 7'000'000);
  auto parsed = wire::parse_clutch_kem_response(*doc);
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->target_hqc, 0x0807060504030201ull);
  EXPECT_EQ(parsed->provenance, r.provenance);
  EXPECT_EQ(parsed->mceliece, r.mceliece_ct);
  EXPECT_EQ(parsed->p521, r.p521_eph);
}

TEST(CeremonyDocuments, TheEggPlanTakesFalconOnlyFromAFullSetOfTheSigner) {
  const auto ours = primitives::Ed25519KeyPair::from_seed(filled(0x42));
  const auto other = primitives::Ed25519KeyPair::from_seed(filled(0x43));
  const EggShortKeySet full(ours, true, true), without_sphincs(ours, true, false), ed_only(ours, false, false);
  EXPECT_EQ(wire::ceremony_egg_mask(nullptr, ours.public_key()), 1);
  EXPECT_EQ(wire::ceremony_egg_mask(&ed_only, ours.public_key()), 1);
  EXPECT_EQ(wire::ceremony_egg_mask(&full, other.public_key()), 1);
  EXPECT_EQ(wire::ceremony_egg_mask(&full, ours.public_key()), 3) << "never SPHINCS+";
  EXPECT_EQ(wire::ceremony_egg_mask(&without_sphincs, ours.public_key()), 3);
  // Another signer key: the frame is signed with the request's seed, Ed25519 alone.
  ClutchCompleteRequest r = complete_request(other);
  r.signing_seed = base::Secret<32>(std::span<const std::uint8_t, 32>(filled(0x43)));
  auto doc = build_clutch_complete(r, 1, &full);
  ASSERT_TRUE(doc) << doc.error();
  auto parsed = wire::parse_clutch_complete(*doc);
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(parsed->sender, other.public_key());
}

// A seed whose key is not the signer key would make a frame that names one key
// and carries another's signature: refused before anything is sent.
TEST_F(CeremonyLoopTest, ASeedThatIsNotTheSignersSendsNothing) {
  ASSERT_TRUE(set_up_ceremonies());
  const auto other = primitives::Ed25519KeyPair::from_seed(filled(0x43));
  ClutchCompleteRequest r = complete_request(other);  // the seed stays filled(0x42)
  r.relay_keys = {filled(0xA1)};
  ASSERT_TRUE(requests->clutch_complete.send(std::move(r)));
  ASSERT_TRUE(cycle());
  EXPECT_TRUE(socket->sent().empty());
  EXPECT_TRUE(relay->sent().empty());
  EXPECT_EQ(ceremony_lines(), (std::vector<std::string>{"Status: Failed to build ClutchComplete: signing seed does "
                                                        "not belong to the signer key"}));
  // With the installed key set of the signer the seed is not used.
  const EggShortKeySet full(other, false, false);
  ClutchCompleteRequest by_set = complete_request(other);
  EXPECT_TRUE(build_clutch_complete(by_set, 1, &full));
  EXPECT_FALSE(build_clutch_complete(by_set, 1, nullptr));
}

}  // namespace
}  // namespace qorvat::network::status::testing
