// One chat message from the braid to the friend's braid: the sender's chain
// encryption makes the package's ciphertext, the network thread signs the frame
// and sends it over loopback, and the friend's device verifies the frame and
// decrypts it under its copy of the sender's lane.

#include <chrono>
#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "base/testing/eventually.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "qorvat/crypto/braid/chain_jobs.hpp"
#include "qorvat/network/pt/testing/test_peer.hpp"
#include "qorvat/network/status/command_loop.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qorvat/types/lanes.hpp"

namespace qorvat::network::status {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;

// The test runs the chain workers directly on its own thread and puts a real network thread
// between them, once for each package size. Both ends build their chains from the same friendship
// values and open a lane under the same label, so the receiver can decrypt with nothing but what
// the frame carries. The peer must know the sender as a contact before the request goes out. After
// delivery the network thread is ended and joined, and only then are the signature and the
// plaintext checked.
types::FriendshipChains friendship() {
  auto c = types::make_friendship_chains(filled(0xF1), {filled(0xA), filled(0xB)}, {}, {}, {}, {}, {});
  c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
  c.era_index = 1;
  return c;
}

base::UniqueFd loopback_socket() {
  // Only the socket is handed on, not the port, since the test never addresses the network thread
  // itself.
  auto fd = bind_peer_port(std::span<const std::uint16_t>());
  EXPECT_TRUE(fd) << fd.error();
  return std::move(fd->socket);
}

struct ChatSendEndToEnd : base::testing::SandboxTest {
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
};

// A package small enough for one datagram, and one whose frame goes as a transfer.
TEST_F(ChatSendEndToEnd, APackageTheBraidEncryptedIsDecryptedByTheFriendsBraid) {
  const auto identity = primitives::Ed25519KeyPair::from_seed(filled(0x42));
  const types::Id32 label = filled(0x10);
  const std::int64_t time = 1'000'000;
  for (const std::size_t size : {std::size_t{400}, std::size_t{3072}}) {
    SCOPED_TRACE(size);
    base::Bytes package(size);
    for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<std::uint8_t>(i * 13 + 1);

    auto sender = friendship();
    // The label is set by hand and its lane opened before the job is built, because the worker
    // encrypts on the lane these chains hold.
    sender.our_label = label;
    ASSERT_TRUE(types::open_lane(sender, label, types::kCurrentEra));
    auto [enc_tx, enc_rx] = base::channel<crypto::ChainEncryptResult>();
    crypto::chain_encrypt_worker(crypto::ChainEncryptJob{sender, base::SecretBytes(package.begin(), package.end()),
                                                         time, std::move(enc_tx), nullptr, {}});
    // The worker was called as a plain function, so its result is already in the channel and no
    // wait is needed; the null wake has nobody to tell.
    auto encrypted = enc_rx.try_recv();
    ASSERT_TRUE(encrypted && encrypted->ciphertext);

    base::ManualClock peer_clock;
    auto peer = pt::testing::TestPeer::open(peer_clock);
    ASSERT_TRUE(peer);
    peer->add_contact(identity.public_key());  // a transfer's announcement is taken only from a contact
    NetworkStart start(identity);
    NetworkThread t = start_network_thread(std::move(start), loopback_socket());
    ChatSendRequest r;
    r.data = *encrypted->ciphertext;
    r.era = encrypted->era_tag;
    r.addr = SocketAddr::v4({127, 0, 0, 1}, peer->address().port);
    r.recipient_key = peer->public_key();
    r.tok = filled(0xF1);
    // Lane, predecessor hash and time must be the ones the encryption used: the receiver takes
    // them from the frame to rebuild the same decryption inputs.
    r.lane = encrypted->lane_id;
    r.prev = encrypted->prev_msg_hp;
    r.orven_time = static_cast<std::uint64_t>(time);
    ASSERT_TRUE(t.requests.chat.send(r));
    // One deadline covers both the delivery and the shutdown of the network thread below.
    const auto deadline = std::chrono::steady_clock::now() + base::testing::kEventBound;
    while (peer->delivered.empty() && std::chrono::steady_clock::now() < deadline) {
      // Sleeps only when the poll handled nothing, so the several datagrams of a transfer are
      // taken without pauses.
      if (peer->poll() == 0) std::this_thread::sleep_for(2ms);
    }
    { auto drop = std::move(t.requests.ping); }
    while (true) {
      auto e = t.events.recv_until(deadline);
      // Status updates are read and discarded until the channel closes, which is the sign that the
      // thread has let go of its sender. A timeout is not a close, so it falls through to the
      // deadline check.
      if (!e && e.error() == base::RecvError::closed) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the network thread did not end";
    }
    t.thread.join();

    ASSERT_EQ(peer->delivered.size(), 1u);
    auto m = wire::from_qxd_bytes(peer->delivered[0].payload);
    ASSERT_TRUE(m);
    // std::get throws if the frame parsed as another kind of message, which fails the test.
    const auto& msg = std::get<wire::Msg>(*m);
    EXPECT_TRUE(primitives::ed25519_verify(
        identity.public_key(),
        wire::chat_frame_digest(msg.tok, msg.lane, msg.prev, msg.era, msg.head.timestamp, msg.data),
        msg.head.signature));

    auto receiver = friendship();
    // The receiver never sets a label of its own; it opens the sender's lane from the label in the
    // frame, as its first message there.
    ASSERT_TRUE(types::open_lane(receiver, msg.lane, types::kCurrentEra));
    const auto ident = types::last_ident_of(receiver, msg.lane);
    auto [dec_tx, dec_rx] = base::channel<crypto::ChainDecryptResult>();
    crypto::chain_decrypt_worker(crypto::ChainDecryptJob{std::move(dec_tx), *types::lane_of(receiver, msg.lane),
                                                         msg.lane, msg.prev, {},
                                                         base::Bytes(ident.begin(), ident.end()), msg.data,
                                                         msg.head.timestamp, nullptr});
    auto decrypted = dec_rx.try_recv();
    ASSERT_TRUE(decrypted);
    EXPECT_EQ(base::Bytes(decrypted->plaintext.begin(), decrypted->plaintext.end()), package);
  }
}

}  // namespace
}  // namespace qorvat::network::status
