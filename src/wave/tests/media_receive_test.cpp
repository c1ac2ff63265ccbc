/*
 * Runs the receive side against a sender that builds real sealed datagrams, and checks what
 * reaches the render queue, the spool, the counters and the log. A batch goes datagram by datagram
 * through open and media, and only then does the cursor walk once, so a repair late in a batch can
 * still restore a window before its turn. Keys, decoder, bridge and receiver live in the fixture
 * and carry over from pass to pass, which is why tests that loop over cases renew some of them.
 */
#include "qorvat/wave/media_receive.hpp"

#include <gtest/gtest.h>
#include <opus.h>

#include <cmath>
#include <numbers>

#include "base/testing/sandbox.hpp"
#include "captured_log.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/mod.hpp"
#include "qorvat/wave/repair_queue.hpp"
#include "wave_testing.hpp"

namespace qorvat::wave {
namespace {

using testing::CapturedLog;

// Both ends derive their keys from this one secret. The flag given to derive_call_keys differs
// between them, so what one seals for sending the other can open.
std::array<std::uint8_t, 32> rx_secret() {
  std::array<std::uint8_t, 32> s{};
  s.fill(0x31);
  return s;
}

// The peer's send side as the engine runs it: Opus frames of a sine in
// windows of one tier, each window's repair riding two windows later.
class PeerSender {
 public:
  // Frame 4000 by default, the number on which the fixture's local grid and the expected render
  // positions are built.
  explicit PeerSender(std::uint8_t tier = 0, std::uint32_t first_frame = 4000)
      : keys_(derive_call_keys(rx_secret(), true)), tier_(tier), frame_(first_frame) {
    int err = 0;
    enc_ = opus_encoder_create(48'000, 1, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &err);
    // A constant rate, so the encoder aims each frame at the tier's fixed size.
    opus_encoder_ctl(enc_, OPUS_SET_VBR(0));
    // The raw tier has no use for the encoder; tier 0's rate is set there only so that the call
    // gets a value.
    opus_encoder_ctl(enc_, OPUS_SET_BITRATE(static_cast<opus_int32>(TIER_BPS[tier < kPlaidTier ? tier : 0])));
  }
  ~PeerSender() { opus_encoder_destroy(enc_); }
  // The encoder is a raw pointer freed by the destructor, so a copy would free it twice.
  PeerSender(const PeerSender&) = delete;
  PeerSender& operator=(const PeerSender&) = delete;

  // The next window's datagram with `trailer` bytes of trailer (0, 10, 11 or
  // 13 as a sender writes them; 12 fits no layout).
  base::Bytes next(std::size_t trailer = 11) {
    // Fills the window frame by frame, attaches the repair now due, shapes the trailer, queues
    // this window's own repair and seals. Encoder, queue and numbers all advance, so datagrams
    // must be built in order even if a test leaves some out.
    base::Bytes window(window_bytes(tier_), 0);
    for (std::size_t f = 0; f < FRAMES_PER_DATAGRAM[tier_]; ++f) {
      // The sine is taken at the frame's absolute sample position, so it runs on without a jump
      // from window to window.
      const auto pcm = testing::sine(240, 600, 4000, (frame_ + f) * 240);
      std::uint8_t* at = window.data() + f * slot_size(tier_);
      std::size_t n = kPlaidFrameBytes;
      if (tier_ < kPlaidTier) {
        n = static_cast<std::size_t>(opus_encode(enc_, pcm.data(), 240, at + 2, static_cast<int>(SLOT_BYTES[tier_])));
      } else {
        const base::Bytes raw = testing::pcm_bytes(pcm);
        std::copy(raw.begin(), raw.end(), at + 2);
      }
      at[0] = static_cast<std::uint8_t>(n);
      at[1] = static_cast<std::uint8_t>(n >> 8);
    }
    MediaPayload m{.tier = tier_, .window_id = frame_, .window = window};
    // Popped before this window's own repair is pushed further down; the queue hands it out two
    // windows after it went in.
    const std::optional<RepairEntry> repair = repairs_.pop_for_send();
    // Raw windows queue an empty symbol, which keeps the queue in step but sends no repair.
    if (repair && !repair->symbol.empty()) m.repair = MediaRepair{repair->tier, repair->window_id, repair->symbol};
    base::Bytes payload = build_media_payload(m);
    // The payload is built with a full trailer of kMediaTrailerBytes, so a shorter one is cut from
    // the end and a longer one is padded with 0xFF below.
    payload.resize(payload.size() - kMediaTrailerBytes + std::min(trailer, kMediaTrailerBytes));
    if (trailer > kMediaTrailerBytes) payload.insert(payload.end(), trailer - kMediaTrailerBytes, 0xFF);
    windows_.push_back(window);
    repairs_.push(tier_ < kPlaidTier ? RepairEntry{tier_, frame_, encode_window_repair(window)}
                                     : RepairEntry{kPlaidTier, frame_, {}});
    frame_ += static_cast<std::uint32_t>(FRAMES_PER_DATAGRAM[tier_]);
    return seal(payload);
  }
  // `payload` sealed as the next media datagram.
  base::Bytes seal(base::ByteView payload) {
    // The key belongs to a step of the seq, so the chain is moved before sealing; after skip_to it
    // may have to pass over whole steps.
    advance_wave_key(keys_.media_tx, step_of_seq(seq_));
    // Malformed payloads use up a seq too, so no two datagrams from one sender share a seq unless
    // a test sets it back.
    return *seal_wave_datagram(keys_.media_tx.key.span(), seq_++, payload, kMediaKind);
  }
  std::uint32_t seq() const { return seq_; }
  // Moves the seq only; frame numbers and queued repairs go on where they were.
  void skip_to(std::uint32_t seq) { seq_ = seq; }
  std::uint32_t frame() const { return frame_; }
  // Every window built so far, by seq.
  const std::vector<base::Bytes>& windows() const { return windows_; }

 private:
  std::vector<base::Bytes> windows_;
  CallKeys keys_;
  std::uint8_t tier_;
  std::uint32_t frame_;
  std::uint32_t seq_ = 0;
  RepairQueue repairs_;
  OpusEncoder* enc_ = nullptr;
};

// The receiving end of a call, on a manual clock and with a sandbox folder for the spool.
class Receive : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    decoder = *make_opus_decoder();
  }

  // Built anew for each pass, so a spool or a draining flag set by the test takes effect from the
  // next pass. It refers to fixture members and must not outlive them.
  RxContext context() {
    return RxContext{.bridge = bridge,
                     .log = log,
                     .now_samples = now_samples,
                     .now = clock.monotonic_now(),
                     .spool = spool ? &*spool : nullptr,
                     .decoder = decoder.get(),
                     .codec_delay = 104,
                     .draining = draining};
  }

  // One engine pass over `datagrams`, then the cursor walk.
  void pass(const std::vector<base::Bytes>& datagrams) {
    RxContext ctx = context();
    for (const base::Bytes& d : datagrams) {
      const MediaArrival a{d, SocketAddr::v4({192, 168, 1, 2}, 4383), clock.monotonic_now()};
      // A datagram that fails to open is already counted by the receiver, so it is simply passed
      // over here.
      if (auto opened = rx.open(a, keys.media_rx, keys.feedback_rx); opened && opened->kind != kFeedbackKind) {
        rx.media(*opened, a.arrival, ctx);
      }
    }
    // Walking only after the whole batch gives window 4 the chance to restore 2 before the cursor
    // has to settle it.
    rx.walk(ctx);
  }

  base::ManualClock clock;
  // The local grid sits 60 ms after the sender's first window.
  std::int64_t now_samples = 4000 * 240 + 2880;
  AudioBridge bridge;
  CapturedLog log;
  CallKeys keys = derive_call_keys(rx_secret(), false);
  OpusDecoderPtr decoder;
  std::optional<SpoolWriter> spool;
  bool draining = false;
  MediaReceiver rx;
};

TEST_F(Receive, WindowsPlayedLostAndRepairedAsTheCursorWalks) {
  struct Case {
    const char* what;
    // Datagrams by seq, one list per pass; the sender builds 0 to 9 in order.
    std::vector<std::vector<std::uint32_t>> passes;
    std::uint64_t lost;
    std::vector<std::uint32_t> wanted;
    std::uint64_t played_windows;
  };
  const Case cases[] = {
      {"all arrive", {{0, 1, 2, 3, 4}}, 0, {}, 5},
      {"n restored from n + 2 in the same pass", {{0, 1, 3, 4}}, 0, {}, 5},
      {"n restored from n + 2 a pass later", {{0, 1}, {3}, {4}}, 0, {}, 5},
      // 2 and 4 lost: 3 and 5 complete first, so 2 is given up; 6 brings 4
      // back; 4 arriving late carries 2's repair, now below the cursor.
      {"n lost after two later windows complete; its late repair ignored", {{0, 1, 3}, {5}, {6}, {4}}, 1, {2}, 6},
      {"a repeated datagram is decoded once", {{0, 1, 1, 2}, {2}}, 0, {}, 3},
      {"the first part sets the cursor; its repair lies below it", {{5, 6}}, 0, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The keys are kept from case to case: each new sender starts at seq 0 again and stays within
    // the first key step, so the same receive key still opens its datagrams.
    rx = MediaReceiver();
    bridge.clear_render_frames();
    PeerSender peer;
    std::vector<base::Bytes> sent;
    // All ten are built whatever the case delivers, because the frames and the repairs each one
    // carries depend on those before it.
    for (int i = 0; i < 10; ++i) sent.push_back(peer.next());
    for (const auto& seqs : c.passes) {
      std::vector<base::Bytes> batch;
      for (std::uint32_t seq : seqs) batch.push_back(sent[seq]);
      pass(batch);
    }
    EXPECT_EQ(rx.windows().windows_lost(), c.lost);
    EXPECT_EQ(std::vector<std::uint32_t>(rx.windows().wanted().begin(), rx.windows().wanted().end()), c.wanted);
    // A tier 0 window holds eight frames. In the fourth case windows 0, 1, 3, 4, 5 and 6 play,
    // which makes 48.
    EXPECT_EQ(rx.received_frames(), 8 * c.played_windows);
    EXPECT_EQ(bridge.render_queue_stats().queued, 8 * c.played_windows);
    EXPECT_EQ(rx.tally().shape_drop, 0u);
    EXPECT_EQ(rx.windows().assembling(), 0u) << "nothing left half-assembled below the cursor";
  }
}

// The decoder carries state from frame to frame: what plays is what one
// decoder gives for every window in order, also when a window came back from
// the repair in a later datagram than the window after it.
TEST_F(Receive, ARepairedWindowIsDecodedInItsPlace) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::uint32_t>> passes;
  };
  const Case cases[] = {
      {"2 restored from 4 in the pass that brought 3", {{0, 1, 3, 4}}},
      {"2 restored from 4 a pass after 3", {{0, 1}, {3}, {4}}},
      {"2 and 5 restored, each from two later", {{0, 1, 3, 4, 6}, {7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rx = MediaReceiver();
    bridge.clear_render_frames();
    // State left by the previous case would change the first samples and spoil the exact
    // comparison below.
    decoder = *make_opus_decoder();
    PeerSender peer;
    std::vector<base::Bytes> sent;
    for (int i = 0; i < 8; ++i) sent.push_back(peer.next());
    for (const auto& seqs : c.passes) {
      std::vector<base::Bytes> batch;
      for (std::uint32_t seq : seqs) batch.push_back(sent[seq]);
      pass(batch);
    }
    // The number of windows comes from the receiver; the least is five, from the cases that end at
    // window 4.
    const std::uint64_t windows = rx.received_frames() / 8;
    ASSERT_GE(windows, 5u);
    ASSERT_EQ(rx.windows().windows_lost(), 0u);

    OpusDecoderPtr reference = *make_opus_decoder();
    std::vector<std::int16_t> want;
    for (std::size_t w = 0; w < windows; ++w) {
      for (std::size_t f = 0; f < 8; ++f) {
        // Read from the window as the sender built it, not from a datagram, so the reference has
        // no part in loss or repair.
        const auto frame = window_frame(peer.windows()[w], 0, f);
        ASSERT_TRUE(frame);
        std::array<std::int16_t, 240> pcm{};
        ASSERT_EQ(opus_decode(reference.get(), frame->data(), static_cast<opus_int32>(frame->size()), pcm.data(),
                              240, 0),
                  240);
        want.insert(want.end(), pcm.begin(), pcm.end());
      }
    }
    std::vector<std::int16_t> played(want.size());
    std::vector<RenderFrame> frames;
    // The pull begins 104 samples, the codec delay, before frame 4000, where the first decoded
    // frame is placed. Any other start would shift `played` against `want`.
    bridge.pull_render(4000 * 240 - 104, played, frames);
    ASSERT_EQ(frames.size(), windows * 8);
    // Sample for sample: the same frames decoded in the same order from a fresh decoder give equal
    // output. A window decoded out of turn would show here.
    EXPECT_EQ(played, want);
  }
}

TEST_F(Receive, FramesPlayUnderTheNamesOfTheInputTheyCarry) {
  PeerSender peer;
  pass({peer.next()});
  // Frame 4000 less the codec delay.
  EXPECT_EQ(bridge.render_start(8), std::int64_t{4000} * 240 - 104);
  std::vector<std::int16_t> out(8 * 240);
  std::vector<RenderFrame> played;
  bridge.pull_render(4000 * 240 - 104, out, played);
  ASSERT_EQ(played.size(), 8u);
  double energy = 0;
  for (std::int16_t v : out) energy += static_cast<double>(v) * v;
  EXPECT_GT(std::sqrt(energy / out.size()), 1000.0) << "the sine decoded";
}

TEST_F(Receive, EachStageCountsItsDrops) {
  PeerSender peer;
  const base::Bytes good = peer.next();
  // A good datagram with a foreign kind byte; it falls at the parse stage, before a key is tried.
  base::Bytes c9 = good;
  c9[0] = 0xC9;
  base::Bytes bad_tag = peer.next();
  bad_tag.back() ^= 1;
  // A tier 4 window claiming a repair of tier 4.
  base::Bytes plaid(window_bytes(kPlaidTier) + 1 + 8 + window_bytes(kPlaidTier) + kMediaTrailerBytes, 0);
  // The tier sits in the low bits, 0x08 says that a repair follows, and the repair's tier is
  // shifted up by four.
  plaid[0] = kPlaidTier | 0x08 | (kPlaidTier << 4);
  const base::Bytes plaid_repair = peer.seal(plaid);
  base::Bytes tier5(1 + 4 + 112 + 11, 0);
  tier5[0] = 5;
  const base::Bytes five = peer.seal(tier5);
  const base::Bytes header_only = peer.seal(base::Bytes{0});
  const base::Bytes empty = peer.seal({});
  pass({good, c9, base::Bytes(good.begin(), good.begin() + 9), bad_tag, plaid_repair, five, header_only, empty});
  // `decoded` counts what opened, before its shape is checked: the good datagram and the three
  // shape drops make 4. With 3 parse drops and 1 open drop that gives the 8 seen.
  EXPECT_EQ(rx.tally(), (RxTally{.seen = 8, .parse_drop = 3, .open_drop = 1, .shape_drop = 3, .decoded = 4}))
      << "an empty payload seals to 9 bytes, under the parse stage's 10";

  // A datagram of an older key step than the chain's: an open drop.
  peer.skip_to(250);
  const base::Bytes step2 = peer.next();
  peer.skip_to(199);
  const base::Bytes step1 = peer.next();
  // Seq 250 moves the receive chain to step 2, and it does not go back for seq 199 of step 1. Only
  // one of the two opens, which takes `decoded` to 5.
  pass({step2, step1});
  EXPECT_EQ(rx.tally().open_drop, 2u);
  EXPECT_EQ(keys.media_rx.step, 2u);
  log_rx_tally(rx.tally(), log);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "WAVE: rx tally — seen 10 → parse-drop 3, open-drop 2, shape-drop 3, decoded 5"}));
}

TEST_F(Receive, NoTallyLineForACallThatHeardNothing) {
  log_rx_tally(rx.tally(), log);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(Receive, EachOfTheFourLengthsIsAMediaDatagram) {
  PeerSender peer;
  std::vector<base::Bytes> batch;
  for (std::size_t trailer : {0, 10, 11, 13}) batch.push_back(peer.next(trailer));
  // The one that fits no layout goes last, so no later window waits on the gap it leaves.
  batch.push_back(peer.next(12));
  pass(batch);
  // All five open; the shape is judged afterwards, so the last one counts both here and as a shape
  // drop.
  EXPECT_EQ(rx.tally().decoded, 5u);
  EXPECT_EQ(rx.tally().shape_drop, 1u) << "a 12-byte trailer fits no layout";
  EXPECT_EQ(rx.received_frames(), 4u * 8);
}

// A forged datagram names the last seq of the chain with a bad tag: the key
// stays where it was and the next genuine datagram opens.
TEST_F(Receive, AForgedFarSeqLeavesTheKeyWhereItWas) {
  PeerSender peer;
  // Ten bytes is the least the parse stage lets through, so this one gets as far as the key.
  base::Bytes forged(10, 0);
  forged[0] = kMediaKind;
  forged[1] = forged[2] = forged[3] = forged[4] = 0xFF;
  base::Bytes near_forged = peer.next();
  near_forged.back() ^= 0x80;  // seq 0, bad tag
  // Seq 150 belongs to step 1, so the genuine datagram needs the key moved by exactly one step.
  peer.skip_to(150);
  const base::Bytes genuine = peer.next();
  pass({forged, near_forged, genuine});
  EXPECT_EQ(rx.tally().open_drop, 2u);
  EXPECT_EQ(rx.tally().decoded, 1u);
  // The step is taken over only once the tag has matched. Had the forged last seq moved the chain,
  // this datagram would lie behind it and be dropped.
  EXPECT_EQ(keys.media_rx.step, 1u) << "moved only by the genuine datagram";
}

TEST_F(Receive, DrainedFramesAreRecordedNotPlayed) {
  auto w = SpoolWriter::create(base::posix_file_system(), root() / "wavespool-00000000000000bb.tmp",
                               testing::test_key(3));
  ASSERT_TRUE(w);
  spool.emplace(std::move(*w));
  draining = true;
  PeerSender peer;
  // Two windows of eight frames: all 16 are received and recorded, while the render queue stays
  // empty.
  pass({peer.next(), peer.next()});
  EXPECT_EQ(bridge.render_queue_stats().queued, 0u);
  EXPECT_EQ(rx.received_frames(), 16u);
  ASSERT_EQ(spool->records(), 16u);
  auto folder = base::posix_file_system().open_folder(root());
  auto file = base::posix_file_system().open_read(folder->get(), "wavespool-00000000000000bb.tmp",
                                                  base::Access::own_file);
  const auto first = read_spool_record(base::posix_file_system(), file->get(), testing::test_key(3), 0, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->flags, 0x41);
  EXPECT_EQ(first->serial, 0u);
  EXPECT_EQ(first->position, 0);
  // The stamp turns back into the frame's own position, 4000 × 240, without the 104 samples that
  // playback takes off.
  EXPECT_EQ(ticks_to_samples(static_cast<std::int64_t>(first->stamp)), std::int64_t{4000} * 240);
}

TEST_F(Receive, RawFramesPlayAtTheirOwnPositionsAndSpoolAsRecorded) {
  auto w = SpoolWriter::create(base::posix_file_system(), root() / "wavespool-00000000000000cc.tmp",
                               testing::test_key(4));
  ASSERT_TRUE(w);
  spool.emplace(std::move(*w));
  PeerSender peer(kPlaidTier);
  pass({peer.next(), peer.next()});
  // A raw window carries one frame per datagram, so two datagrams give two.
  EXPECT_EQ(rx.raw_frames(), 2u);
  EXPECT_EQ(bridge.render_start(2), std::int64_t{4000} * 240) << "no codec delay for raw PCM";
  auto folder = base::posix_file_system().open_folder(root());
  auto file = base::posix_file_system().open_read(folder->get(), "wavespool-00000000000000cc.tmp",
                                                  base::Access::own_file);
  const auto first = read_spool_record(base::posix_file_system(), file->get(), testing::test_key(4), 0, 0);
  ASSERT_TRUE(first);
  // The flags differ from those of an Opus record, 0x41 in the draining test, by 0x80.
  EXPECT_EQ(first->flags, 0xC1) << "without a peer recording encoder the frame is spooled raw";
  // 240 samples of two bytes each, unchanged from the datagram.
  EXPECT_EQ(first->payload.size(), 480u);
}

}  // namespace
}  // namespace qorvat::wave
