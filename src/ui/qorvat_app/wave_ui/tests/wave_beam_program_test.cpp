// A call's video receive side through the program's own start-up: two
// friends on 127.0.0.1; B answers A's call and its media start runs the beam
// threads; a test sender seals fountain-coded video frames on the beam chain
// A would send on and puts them on B's network socket, whose receiver hands
// them to the call's video inbox. The beam button logs why no camera starts
// and changes nothing on the call; the hang-up stops both threads.

#include <gtest/gtest.h>

#include "call_friends.hpp"

#include "base/testing/eventually.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "src/tests/support/beam_sender.hpp"

namespace qorvat::testing {
namespace {

namespace conv = conversation;
namespace calls = ui::wave_ui;
using wave::WavePhase;
using wave::testing::BeamSender;
using wave::testing::frame_bytes;
using wave::testing::UdpTo;

class BeamProgram : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start_friends(a, b);
    for (Peer* p : {&a, &b}) {
      ready_for_calls(*p, [this, p]() -> std::expected<std::filesystem::path, std::string> {
        return root() / ("run-" + std::to_string(p->tag));
      });
    }
    calls::dial_wave(*a.app, 0);
    ASSERT_TRUE(until([&] { return b.app->call && b.app->call->phase == WavePhase::Ringing; }));
    calls::answer_wave(*b.app);
    ASSERT_TRUE(until([&] { return a.app->call && a.app->call->phase == WavePhase::Active; }));
    ASSERT_TRUE(b.app->call->wave_secret);
  }

  bool until(const std::function<bool()>& done) { return tick_until({&a, &b}, done); }
  static std::size_t lines(std::string_view prefix) { return log_lines_starting(std::string(prefix)).size(); }

  // What A would send B: sealed on the chain B receives on (A placed the call).
  BeamSender to_b() { return BeamSender(wave::beam_receive_key(b.app->call->wave_secret->span(), false)); }

  Peer a, b;
};

TEST_F(BeamProgram, EachCallSideRunsABeamReceiveSessionFromItsMediaStart) {
  for (Peer* p : {&a, &b}) {
    SCOPED_TRACE(int(p->tag));
    ASSERT_TRUE(p->app->call->beam_receive);
    const wave::BeamReceiveSession& s = *p->app->call->beam_receive;
    EXPECT_TRUE(s.rx_thread && s.rx_thread->joinable());
    EXPECT_TRUE(s.decode_thread && s.decode_thread->joinable());
    EXPECT_FALSE(p->app->call->beam_send) << "no camera: the send slot stays empty";
  }
  ASSERT_TRUE(a.app->call->peer_device);
  EXPECT_EQ(a.app->services->network_tables().media->peer_key(), a.app->call->peer_device)
      << "media start published the call's peer device";
}

TEST_F(BeamProgram, FramesSentToTheNetworkThreadArriveWholeAndWhatABadPeerSendsIsCountedOrDropped) {
  BeamSender peer = to_b();
  const UdpTo socket(b.app->peer_port);
  ASSERT_TRUE(socket.send(base::Bytes{0xCA}));  // too short for the video inbox
  const auto send_all = [&](const std::vector<base::Bytes>& datagrams) {
    for (const base::Bytes& d : datagrams) socket.send(d);
  };
  const base::Bytes first = frame_bytes(30'000, 1);
  const std::vector<base::Bytes> first_packets = peer.frame(1, first, 77);
  send_all(first_packets);
  ASSERT_TRUE(base::testing::eventually([] { return lines("BEAM: H264: no desktop codec") >= 1; }))
      << "frame 1 was rebuilt and handed to the decode thread";
  socket.send(first_packets[0]);  // a late copy of a finished frame: silent
  // Frame 2 never completes; frames 3 to 11 do, the last nine ids past it.
  socket.send(peer.frame(2, frame_bytes(30'000, 2), 78)[0]);
  for (std::uint32_t id = 3; id <= 11; ++id) send_all(peer.frame(id, frame_bytes(2'000 + id, id), 78 + id));
  socket.send(peer.seal(BeamSender::data_head(12, 100, 0)));      // 17 bytes: dropped, not counted
  base::Bytes empty_frame = BeamSender::data_head(13, 0, 0);      // a zero transfer length: bad
  empty_frame.insert(empty_frame.end(), {0, 0, 0, 0});
  socket.send(peer.seal(empty_frame));
  ASSERT_TRUE(base::testing::eventually([] { return lines("BEAM: H264: no desktop codec") >= 10; }));

  calls::hangup_wave(*b.app);
  ASSERT_TRUE(base::testing::eventually([] { return lines("BEAM: rx thread down") >= 1; }));
  EXPECT_EQ(log_lines_starting("BEAM: rx thread down"),
            std::vector<std::string>{"BEAM: rx thread down \u2014 10 frames done, 1 lost, 1 bad packets"});
  EXPECT_EQ(lines("BEAM: H264: no desktop codec"), 10u) << "every whole frame once, in order";
}

TEST_F(BeamProgram, TheBeamButtonSaysWhyNoCameraStartsAndChangesNothing) {
  const bool running = b.app->call->beam_running;
  ASSERT_TRUE(b.app->call_seams.toggle_beam) << "the program's start-up filled it";
  b.app->call_seams.toggle_beam(*b.app);
  EXPECT_EQ(log_lines_starting("BEAM: "),
            std::vector<std::string>{"BEAM: BEAM: no camera path on this platform yet (docs/beams.md stage 5)"});
  ASSERT_TRUE(b.app->call);
  EXPECT_EQ(b.app->call->beam_running, running);
  EXPECT_FALSE(b.app->call->beam_send);
  EXPECT_TRUE(b.app->call->beam_receive) << "the receive side runs on";
}

TEST_F(BeamProgram, HangingUpStopsBothBeamThreadsAndClearsThePeerDevice) {
  const std::weak_ptr<wave::BeamReceiveSession> session = a.app->call->beam_receive;
  calls::hangup_wave(*a.app);
  EXPECT_TRUE(session.expired()) << "the call's end dropped its session";
  EXPECT_EQ(lines("BEAM: rx thread down"), 1u) << "joined before the hang-up returned";
  EXPECT_EQ(lines("BEAM: decode thread down"), 1u);
  EXPECT_EQ(a.app->services->network_tables().media->peer_key(), std::nullopt);
  EXPECT_FALSE(a.app->services->network_tables().media->forward_video(base::Bytes(10, 0xCA)))
      << "no video inbox is left open";
}

}  // namespace
}  // namespace qorvat::testing
