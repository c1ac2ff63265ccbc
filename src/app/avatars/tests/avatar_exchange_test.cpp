// Avatars between mutual peers on one application: a friend (device 0xF1)
// asks for ours and sends its own; the one "avatar-open" worker opens what
// comes, holding at most one waiting document per friend.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "conversation_app_testing.hpp"
#include "base/testing/eventually.hpp"
#include "qorvat/avatar/avatar.hpp"
#include "qorvat/avatar/avatar_cache.hpp"
#include "qorvat/avatar/avatar_wall.hpp"
#include "qxd/header_checks.hpp"
#include "qxd/verified.hpp"
#include "qorvat/network/status/network_start.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/sealed_values.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/avatars/avatar_exchange.hpp"
#include "qorvat/app/avatars/avatar_results.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

namespace ns = network::status;

constexpr std::uint8_t kAvatarPeerDevice = 0xF1;

// Decodes every frame to a flat 2 x 2 picture; while held, the first call waits.
class HeldDecoder final : public avatar::Av1Decoder {
 public:
  // Counts the call before waiting, so wait_entered can return while the decode is still held. The
  // wait gives up the mutex, which lets the other methods run meanwhile. The input is ignored: the
  // picture has four luma bytes and one byte for each chroma plane.
  std::expected<avatar::YuvPicture, avatar::DecodeFailure> decode(base::ByteView) override {
    std::unique_lock lock(mu);
    ++calls;
    entered.notify_all();
    released.wait(lock, [&] { return !held; });
    return avatar::YuvPicture{2, 2, base::Bytes(4, 100), base::Bytes(1, 128), base::Bytes(1, 128)};
  }
  // Lasting: held stays false, so later decodes pass straight through.
  void release() {
    std::lock_guard lock(mu);
    held = false;
    released.notify_all();
  }
  // Tests the count and not just the signal, so it also returns if the decode began before this
  // call.
  void wait_entered() {
    std::unique_lock lock(mu);
    entered.wait(lock, [&] { return calls > 0; });
  }
  int count() {
    std::lock_guard lock(mu);
    return calls;
  }
  std::mutex mu;
  std::condition_variable entered, released;
  bool held = true;
  int calls = 0;
};

// Makes kFriend a Complete contact with a known device, and gives the app a vault, settings,
// channels and the held decoder.
class AvatarExchange : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->storage = h.vault;
    app->worker_channels.emplace();
    auto [senders, receivers] = ns::network_request_channels();
    app->network_requests.emplace(std::move(senders));
    // The receiving ends stay with the fixture, so a test can read what the app would have sent to
    // the network.
    requests.emplace(std::move(receivers));
    app->settings.emplace(app->services->device_keys()->ed25519_public_key());
    app->avatar_decoder = &decoder;
    types::Contact& f = app->contacts[kFriend];
    f.pubkey = filled(kAvatarPeerDevice);
    f.clutch_state = types::ClutchState::Complete;
    // Its first 32 bytes equal pin_key(), so documents sealed by friend_document open under the
    // key taken from the contact.
    f.identity_signature.fill(0x5A);
  }
  void TearDown() override {
    // Comes before the worker is dropped: a decode still waiting would keep its thread from
    // finishing. The worker in turn has to go before the decoder, which it reaches through a bare
    // pointer.
    decoder.release();
    app->avatar_open_worker.reset();
    ConversationAppTest::TearDown();
  }
  std::array<std::uint8_t, 32> pin_key() const { return filled(0x5A); }
  // The three bytes are no real AV1 frame, which is enough because HeldDecoder never looks at
  // them.
  base::Bytes friend_document() {
    return avatar::build_signed_avatar_doc(base::Bytes{1, 2, 3}, pin_key(), filled(0x07), "Ana").value();
  }
  ns::AvatarRequestReceived request() { return {network::SocketAddr::v4({127, 0, 0, 1}, 5001), filled(kAvatarPeerDevice)}; }

  HeldDecoder decoder;
  std::optional<ns::NetworkRequestReceivers> requests;
  ui::StatusCall call;
};

// Each step supplies the one thing the last refusal lacked: mutual state, then the pin, then the
// stored avatar.
TEST_F(AvatarExchange, ARequestIsServedOnlyToAMutualPeerWithAPinAndAStoredAvatar) {
  app->contacts[kFriend].clutch_state = types::ClutchState::AwaitingProof;
  ui::on_avatar_request(*app, call, request());
  EXPECT_EQ(log_lines_starting("Avatar: ignoring avatar request from a non-mutual peer").size(), 1u);
  app->contacts[kFriend].clutch_state = types::ClutchState::Complete;

  ui::on_avatar_request(*app, call, request());
  EXPECT_EQ(log_lines_starting("Avatar: mutual peer requested avatar \u2014 not serving: no avatar pin yet").size(), 1u);

  std::array<std::uint8_t, 64> pin{};
  pin.fill(0x5A);
  app->settings->set("profile.avatar_pin", qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(pin.begin(), pin.end())), 1);
  ui::on_avatar_request(*app, call, request());
  EXPECT_EQ(log_lines_starting("Avatar: mutual peer requested avatar \u2014 not serving: No local avatar to serve").size(), 1u);
  // Covers all three refusals above, as the channel has not been read until now.
  EXPECT_FALSE(requests->avatar_response.try_recv());

  // Our vault copy as the picker caches it (sealed under our own seed's avatar
  // key), served re-sealed under the pin's key; an empty name goes as none.
  app->settings->set("profile.name", qxd::QxdType::x(""), 1);
  const auto seed = *app->identity.user_identity_seed;
  // Serving opens and seals the bytes without decoding them, so {9, 9} must come back unchanged.
  ASSERT_TRUE(avatar::cache_avatar_in_vault(base::Bytes{9, 9}, seed.span(), *h.vault));
  ui::on_avatar_request(*app, call, request());
  auto sent = requests->avatar_response.try_recv();
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->device_key, filled(kAvatarPeerDevice));
  EXPECT_FALSE(avatar::open_avatar_name(sent->avatar, pin_key())) << "no name";
  auto av1 = storage::open_avatar_wrapper(avatar::avatar_pixels_field(sent->avatar).value(), pin_key());
  ASSERT_TRUE(av1);
  EXPECT_EQ(*av1, (base::Bytes{9, 9}));
  // Signed by this device's handle-avatar key.
  const auto header = qxd::parse_verified_header(sent->avatar);
  ASSERT_TRUE(header);
  // The same derivation as in serve_own_avatar, from the device's Ed25519 seed and the identity
  // seed.
  const base::Secret<32> handle = avatar::handle_avatar_seed(app->services->device_keys()->ed25519().seed(), seed.span());
  EXPECT_EQ(qxd::header_signer_pubkey(*header).value(), avatar::public_key_of_seed(handle.span()));
  EXPECT_EQ(log_lines_starting("Avatar: sending our avatar to mutual peer (").size(), 1u);
}

TEST_F(AvatarExchange, AFriendsAvatarIsOpenedCachedAndInstalled) {
  decoder.release();
  ui::on_avatar_received(*app, call, ns::AvatarReceived{friend_document(), {}, filled(kAvatarPeerDevice)});
  // The worker reports from its own thread, so the test keeps draining the channel until the
  // picture lands.
  ASSERT_TRUE(base::testing::eventually([&] {
    ui::take_avatar_results(*app, call);
    return app->contacts[kFriend].avatar.has_value();
  }));
  EXPECT_EQ(app->contacts[kFriend].published_name, "Ana");
  // The cache entry is keyed by the friend's identity key, which the job carries as its storage
  // seed.
  EXPECT_TRUE(h.vault->get(storage::entry_key(storage::entry_names::avatar, app->contacts[kFriend].identity_key)).value());
  EXPECT_EQ(log_lines_starting("Avatar: Cached locally in vault").size(), 1u);
  // No contact holds device 0x99, so this document is dropped before it reaches the queue.
  ui::on_avatar_received(*app, call, ns::AvatarReceived{friend_document(), {}, filled(0x99)});
  EXPECT_EQ(log_lines_starting("Avatar: ignoring avatar from a non-mutual peer").size(), 1u);
}

// Mend: a thread per document lets a peer exhaust the process's threads; one
// worker holds at most one waiting document per friend, the newest.
TEST_F(AvatarExchange, AThousandAvatarsFromOneFriendRunOnOneWorkerWithOneWaiting) {
  ui::on_avatar_received(*app, call, ns::AvatarReceived{friend_document(), {}, filled(kAvatarPeerDevice)});
  // Ensures the first document has left the queue. Were it still waiting, the loop would overwrite
  // it and posted would stay at 1.
  decoder.wait_entered();
  for (int i = 0; i < 1000; ++i) {
    ui::on_avatar_received(*app, call, ns::AvatarReceived{friend_document(), {}, filled(kAvatarPeerDevice)});
    // Released at the end of each pass, as on_avatar_received locks the same mutex in the next
    // one.
    std::lock_guard lock(app->avatar_open_queue->mu);
    ASSERT_LE(app->avatar_open_queue->waiting.size(), 1u);
  }
  // The first document posts one job and the loop's first posts another; the remaining 999 only
  // replace the waiting entry.
  EXPECT_EQ(app->avatar_open_queue->posted, 2u) << "the one running, then the newest waiting";
  decoder.release();
  int reports = 0;
  ASSERT_TRUE(base::testing::eventually([&] {
    while (app->worker_channels->avatars.rx.try_recv()) ++reports;
    // Reports are counted across polls, because each one leaves the channel when it is read.
    return reports == 2;
  }));
  EXPECT_EQ(decoder.count(), 2);
}

}  // namespace
}  // namespace qorvat::testing
