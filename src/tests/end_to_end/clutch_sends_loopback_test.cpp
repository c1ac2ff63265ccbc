// The ceremony's KEM response and completion through the command loop on a
// loopback socket to a transfer-layer peer: the loop builds and signs each
// frame, the peer reassembles it and reads it with the frame parsers. The
// clock and the loop's sleeps are manual; every run is bounded.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include <boost/asio/co_spawn.hpp>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/fn_dsa.hpp"
#include "qorvat/network/pt/testing/lossy_socket.hpp"
#include "qorvat/network/pt/testing/test_peer.hpp"
#include "qorvat/network/status/command_loop.hpp"
#include "qorvat/network/status/transfer_layer.hpp"
#include "qorvat/network/udp/asio_socket.hpp"
#include "qorvat/network/wire/clutch_frames.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/signatures.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::network::status {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;

// A full key set whose Ed25519 key is the device key: a real Falcon-512 pair,
// and a SPHINCS+ pair of zeros that nothing here may sign with.
::zemk::DeviceSigner full_keys(const primitives::Ed25519KeyPair& ed) {
  auto falcon = primitives::fn_dsa_keygen(filled(0x5A));
  return ::zemk::DeviceSigner::full(
      ::zemk::DeviceKeys{std::move(falcon.secret_key), std::move(falcon.public_key), ed, {}, {}});
}

// Before each relay call: what the alternate address had received by then.
class WatchingRelay final : public network::zemk::Relay {
 public:
  explicit WatchingRelay(udp::AsioUdpSocket& alt) : alt_(alt) {}
  boost::asio::awaitable<network::zemk::RelayOutcome> relay_send(const wire::FrameSigner& keys,
                                                                 const network::zemk::Key32& to, base::Bytes frame,
                                                                 boost::asio::any_io_executor signing) override {
    std::array<std::uint8_t, 2048> buf{};
    while (auto got = alt_.try_receive(buf)) at_alt.emplace_back(buf.begin(), buf.begin() + got->size);
    at_alt_when_called.push_back(at_alt.size());
    return inner.relay_send(keys, to, std::move(frame), std::move(signing));
  }
  network::zemk::RelayDouble inner;
  std::vector<base::Bytes> at_alt;
  std::vector<std::size_t> at_alt_when_called;

 private:
  udp::AsioUdpSocket& alt_;
};

struct ClutchSendsLoopback : base::testing::SandboxTest {
  boost::asio::io_context io;
  base::ManualClock clock;
  std::shared_ptr<timer::ManualTimers> timers = std::make_shared<timer::ManualTimers>(io, clock);
  primitives::Ed25519KeyPair identity = primitives::Ed25519KeyPair::from_seed(filled(0x42));
  ::zemk::DeviceSigner installed = full_keys(identity);
  boost::asio::io_context alt_io;
  std::unique_ptr<udp::AsioUdpSocket> alt;
  std::shared_ptr<WatchingRelay> relay;
  std::unique_ptr<pt::testing::TestPeer> peer;
  std::unique_ptr<pt::testing::LossySocket> peer_in;  // watches what reaches the peer
  std::vector<base::Bytes> first_from_loop;
  std::optional<NetworkRequestSenders> requests;
  std::unique_ptr<CommandLoop> loop;
  SocketAddr loop_addr;

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    auto bound = udp::AsioUdpSocket::bind(alt_io, SocketAddr::v4({127, 0, 0, 1}, 0));
    ASSERT_TRUE(bound);
    alt = std::move(*bound);
    relay = std::make_shared<WatchingRelay>(*alt);
    peer = pt::testing::TestPeer::open(clock, {.key_seed = 7, .random_seed = 3, .tcp_listener = false});
    ASSERT_TRUE(peer);
    peer->add_contact(identity.public_key());
    peer_in = std::make_unique<pt::testing::LossySocket>(peer->udp(), 5);
    peer_in->incoming.drop_if = [this](base::ByteView bytes, const SocketAddr& from) {
      if (from.port == loop_addr.port && first_from_loop.empty()) first_from_loop.emplace_back(bytes.begin(), bytes.end());
      return false;
    };
    peer->use_socket(peer_in.get());

    auto [tx, rx] = network_request_channels();
    requests.emplace(std::move(tx));
    NetworkStart s(identity);
    auto [events_tx, events_rx] = base::channel<StatusUpdate>();
    events.emplace(std::move(events_rx));
    s.status.events.emplace(std::move(events_tx));
    auto bound_port = bind_peer_port(std::span<const std::uint16_t>());
    ASSERT_TRUE(bound_port) << bound_port.error();
    loop_addr = SocketAddr::v4({127, 0, 0, 1}, bound_port->port);
    s.socket = std::make_shared<FdPeerSocket>(std::move(bound_port->socket));
    s.tables.local_ip = std::make_shared<FixedLocalIp>();
    s.tables.contact_pubkeys->replace({peer->public_key()});
    s.transfer_seam = [](const LoopHandles& h) -> std::shared_ptr<TransferSeam> {
      return std::make_shared<PtTransferLayer>(h.transfers, h.socket, h.tables.gate_tables(), h.status);
    };
    s.relay = RelayContext{relay, io.get_executor(), {}, {}};
    s.device_keys = [this] { return static_cast<const qxd::DeviceKeys*>(&installed); };
    s.timers = [t = timers](boost::asio::io_context&) { return t; };
    s.clock = &clock;
    s.random = [n = std::uint64_t{0}]() mutable { return n += 0x9E3779B97F4A7C15ull; };
    loop = std::make_unique<CommandLoop>(io, std::move(s), std::move(rx));
    ASSERT_TRUE(loop->set_up());
  }
  void TearDown() override {
    loop.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // Cycles of the loop with the peer answering between them until the peer has
  // a frame; false when 2,000 cycles went by first.
  bool run_until_delivered() {
    for (int i = 0; i < 2000 && peer->delivered.empty(); ++i) {
      std::optional<bool> more;
      const std::size_t sleeps = timers->asked().size();
      boost::asio::co_spawn(io, loop->cycle(), [&](std::exception_ptr e, bool r) {
        if (e) std::rethrow_exception(e);
        more = r;
      });
      // Until the cycle waits (a second while nothing is in flight, its short
      // sleep while a transfer is); then the wait ends (the transfer layer's
      // clock moves with it) and the cycle runs to its end. Signing and the
      // relay sends take their time on a loaded machine.
      run_while([&] { return timers->asked().size() == sleeps; });
      if (timers->asked().size() > sleeps) timers->advance(timers->asked().back());
      run_while([&] { return !more; });
      if (!more) return false;
      while (peer->poll() > 0) {
      }
      peer->tick();
      io.restart();
      io.run_for(1ms);  // the peer's answers reach the loop's receive task
    }
    return !peer->delivered.empty();
  }
  // Runs the loop's io_context in slices of 1 ms while `pending` holds, at most 10 s.
  void run_while(const std::function<bool()>& pending) {
    for (int slice = 0; slice < 10000 && pending(); ++slice) {
      io.restart();
      io.run_for(1ms);
    }
  }

  // The eggs of a signed document and the digest they sign.
  static std::pair<qxd::EggList, primitives::Blake3Digest> eggs_of(const base::Bytes& doc) {
    auto slot = qxd::locate_signature_slot(doc).value();
    auto eggs = qxd::parse_egg_list(base::ByteView(doc).subspan(slot.offset, slot.len)).value();
    base::Bytes zeroed = doc;
    std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(slot.offset), slot.len, 0);
    return {std::move(eggs), primitives::blake3(zeroed)};
  }
  void expect_eggs_verify(const base::Bytes& doc, const primitives::Ed25519KeyPair& signer, bool with_falcon) {
    auto [eggs, digest] = eggs_of(doc);
    ASSERT_EQ(eggs.size(), with_falcon ? 2u : 1u);
    EXPECT_EQ(eggs[0].scheme, qxd::scheme_ed25519);
    EXPECT_TRUE(primitives::ed25519_verify(signer.public_key(), digest, eggs[0].signature));
    if (with_falcon) {
      EXPECT_EQ(eggs[1].scheme, 1);
      const auto bundle = installed.key_bundle();
      ASSERT_TRUE(bundle);
      EXPECT_TRUE(::zemk::verify_scheme_signature(1, *bundle->key(1), digest, eggs[1].signature));
    }
  }

  std::optional<base::Receiver<StatusUpdate>> events;
};

ClutchKemResponseRequest kem_request(const primitives::Ed25519KeyPair& signer) {
  ClutchKemResponseRequest r;
  // Ciphertext and point sizes of the algorithms' usual encodings (about 55 KB).
  const std::pair<base::Bytes*, std::size_t> sizes[] = {
      {&r.frodo976_ct, 15744}, {&r.frodo1344_ct, 21632}, {&r.ntru701_ct, 1138}, {&r.sntrup761_ct, 1039},
      {&r.mlkem1024_ct, 1568}, {&r.mceliece_ct, 156},    {&r.hqc256_ct, 14421}, {&r.p384_eph, 97},
      {&r.secp256k1_eph, 33},  {&r.p256_eph, 65},        {&r.p521_eph, 133}};
  std::uint8_t fill = 0x10;
  for (const auto& [field, n] : sizes) {
    field->resize(n);
    for (std::size_t i = 0; i < n; ++i) (*field)[i] = static_cast<std::uint8_t>(fill + i * 7);
    ++fill;
  }
  r.x25519_eph = filled(0x21);
  r.target_hqc = {8, 7, 6, 5, 4, 3, 2, 1};
  r.tok = filled(0x31);
  r.provenance = filled(0x32);
  r.signer_key = signer.public_key();
  return r;
}

TEST_F(ClutchSendsLoopback, AKemResponseTravelsAsATransferAndReadsBackWithBothEggs) {
  for (const bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "signed with the installed key set's key" : "signed with another key");
    peer->delivered.clear();
    first_from_loop.clear();
    relay->inner.clear();
    relay->at_alt.clear();
    relay->at_alt_when_called.clear();
    const auto other = primitives::Ed25519KeyPair::from_seed(filled(0x43));
    const primitives::Ed25519KeyPair& signer = ours ? identity : other;
    ClutchKemResponseRequest r = kem_request(signer);
    r.signing_seed = base::Secret<32>(std::span<const std::uint8_t, 32>(filled(ours ? 0x42 : 0x43)));
    r.addr = peer->address();
    r.alt_addr = alt->local_addr();
    r.device_key = peer->public_key();
    r.relay_keys = {filled(0xA1)};
    const ClutchKemResponseRequest sent = r;
    ASSERT_TRUE(requests->clutch_kem_response.send(std::move(r)));
    ASSERT_TRUE(run_until_delivered());
    ASSERT_EQ(peer->delivered.size(), 1u);
    const base::Bytes& doc = peer->delivered[0].payload;
    EXPECT_GT(doc.size(), 55'000u);
    auto parsed = wire::parse_clutch_kem_response(doc);
    ASSERT_TRUE(parsed) << parsed.error().text;
    EXPECT_EQ(parsed->tok, sent.tok);
    EXPECT_EQ(parsed->target_hqc, 0x0102030405060708ull);
    EXPECT_EQ(parsed->frodo976, sent.frodo976_ct);
    EXPECT_EQ(parsed->frodo1344, sent.frodo1344_ct);
    EXPECT_EQ(parsed->ntru701, sent.ntru701_ct);
    EXPECT_EQ(parsed->sntrup761, sent.sntrup761_ct);
    EXPECT_EQ(parsed->mlkem1024, sent.mlkem1024_ct);
    EXPECT_EQ(parsed->mceliece, sent.mceliece_ct);
    EXPECT_EQ(parsed->hqc256, sent.hqc256_ct);
    EXPECT_EQ(parsed->x25519, sent.x25519_eph);
    EXPECT_EQ(parsed->p384, sent.p384_eph);
    EXPECT_EQ(parsed->secp256k1, sent.secp256k1_eph);
    EXPECT_EQ(parsed->p256, sent.p256_eph);
    EXPECT_EQ(parsed->p521, sent.p521_eph);
    EXPECT_EQ(parsed->provenance, sent.provenance);
    EXPECT_EQ(parsed->sender, signer.public_key());
    expect_eggs_verify(doc, signer, ours);
    // The relay got the same document; the alternate address had the first
    // datagram, the one the peer got first, before the relay was called.
    ASSERT_EQ(relay->inner.sent().size(), 1u);
    EXPECT_EQ(relay->inner.sent()[0].frame, doc);
    ASSERT_EQ(relay->at_alt_when_called, std::vector<std::size_t>{1});
    ASSERT_EQ(first_from_loop.size(), 1u);
    EXPECT_EQ(relay->at_alt[0], first_from_loop[0]);
    EXPECT_NE(relay->at_alt[0], doc) << "a frame this large is announced, not sent whole";
  }
}

TEST_F(ClutchSendsLoopback, ACompletionReachesThePeerWithItsProofAndProvenance) {
  for (const bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "signed with the installed key set's key" : "signed with another key");
    peer->delivered.clear();
    first_from_loop.clear();
    relay->at_alt.clear();
    relay->at_alt_when_called.clear();
    const auto other = primitives::Ed25519KeyPair::from_seed(filled(0x43));
    const primitives::Ed25519KeyPair& signer = ours ? identity : other;
    ClutchCompleteRequest r;
    r.tok = filled(0x61);
    r.provenance = filled(0x62);
    r.eggs_proof = filled(0x63);
    r.signer_key = signer.public_key();
    r.signing_seed = base::Secret<32>(std::span<const std::uint8_t, 32>(filled(ours ? 0x42 : 0x43)));
    r.addr = peer->address();
    r.alt_addr = alt->local_addr();
    r.device_key = peer->public_key();
    r.relay_keys = {filled(0xA1), filled(0xA2)};
    ASSERT_TRUE(requests->clutch_complete.send(std::move(r)));
    ASSERT_TRUE(run_until_delivered());
    ASSERT_EQ(peer->delivered.size(), 1u);
    const base::Bytes& doc = peer->delivered[0].payload;
    auto parsed = wire::parse_clutch_complete(doc);
    ASSERT_TRUE(parsed) << parsed.error().text;
    EXPECT_EQ(*parsed, (wire::ClutchComplete{filled(0x61), filled(0x63), filled(0x62), signer.public_key()}));
    expect_eggs_verify(doc, signer, ours);
    EXPECT_EQ(relay->at_alt_when_called, (std::vector<std::size_t>{1, 1}));
    ASSERT_EQ(first_from_loop.size(), 1u);
    EXPECT_EQ(relay->at_alt[0], first_from_loop[0]);
  }
}

}  // namespace
}  // namespace qorvat::network::status
