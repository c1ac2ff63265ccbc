// The decode thread's ordering: frames shown by number, gaps waited for until
// a frame six past them is pending, the peer's parameters followed, and the
// loop's end within one wait of its stop flag.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/thread.hpp"
#include "src/tests/support/beam_sender.hpp"
#include "captured_log.hpp"
#include "qorvat/wave/beam.hpp"
#include "qorvat/wave/beam_decode.hpp"

namespace qorvat::wave {
namespace {

// Without a decoder this line is logged once per frame shown, so the tests count these lines to
// learn how many frames came up in order.
const std::string kNoDecoder = "BEAM: H264: no desktop codec on this platform yet (docs/beams.md stage 1)";

// The id also sets the payload bytes and the stamp, which keeps frames distinguishable. Only the
// low eight bits of the id fit in the payload.
std::vector<BeamFrame> numbered(const std::vector<std::uint32_t>& ids) {
  std::vector<BeamFrame> out;
  for (std::uint32_t id : ids) out.push_back(BeamFrame{base::Bytes(3, static_cast<std::uint8_t>(id)), id * 10ULL, id});
  return out;
}

TEST(BeamReorder, FramesComeUpInOrderAndAGapIsGivenUpSixPastIt) {
  // Totals run on from step to step within a case; they are not the change made by one step.
  struct Step {
    std::vector<std::uint32_t> arrive;
    std::uint64_t shown;
    std::size_t pending;
    std::uint64_t lost;
  };
  // In the last case 9 is more than six past the missing 2, so 2 is lost, 3 is shown and 9 waits
  // for 4. Then 15 gives up 4 to 8, which makes 6 lost; 9 is shown and 15 waits, being only five
  // past 10.
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"13 waits for 12 until 18 is pending",
       {{{10, 11, 13}, 2, 1, 0}, {{14, 15, 16, 17}, 2, 5, 0}, {{18}, 8, 0, 1}, {{12}, 8, 0, 1}}},
      {"the first frame sets the start", {{{5000}, 1, 0, 0}, {{4999}, 1, 0, 0}, {{5001}, 2, 0, 0}}},
      {"a lone frame far past the expected one", {{{99}, 1, 0, 0}, {{1000}, 2, 0, 900}}},
      {"one batch out of order", {{{3, 4, 7, 5, 8}, 3, 2, 0}, {{6}, 6, 0, 0}}},
      {"a repeat while pending replaces it", {{{1, 3}, 1, 1, 0}, {{3}, 1, 1, 0}, {{2}, 3, 0, 0}}},
      {"frames below the expected one", {{{20, 21}, 2, 0, 0}, {{19, 21, 20}, 2, 0, 0}}},
      {"a gap given up in each of two passes", {{{1, 3, 9}, 2, 1, 1}, {{15}, 3, 1, 6}}},
  };
  for (const Case& c : cases) {
    testing::CapturedLog log;
    BeamReorder reorder(log);
    std::size_t step = 0;
    for (const Step& s : c.steps) {
      reorder.take(numbered(s.arrive));
      EXPECT_EQ(reorder.shown(), s.shown) << c.what << ", step " << step;
      EXPECT_EQ(reorder.pending(), s.pending) << c.what << ", step " << step;
      EXPECT_EQ(reorder.counts().lost, s.lost) << c.what << ", step " << step;
      ++step;
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>(reorder.shown(), kNoDecoder)) << c.what;
    EXPECT_EQ(reorder.counts(), (BeamDecodeCounts{.lost = reorder.counts().lost})) << "no decoder, no pictures";
  }
}

// An absent description does not erase the remembered one, so the same parameters after it log
// nothing. The last two lines read alike because only the number of colour bytes is printed; the
// third appears because the bytes themselves are compared.
TEST(BeamReorder, OneParametersLinePerChange) {
  testing::CapturedLog log;
  BeamReorder reorder(log);
  const BeamStreamInfo vga{base::Bytes(12, 7), 640, 480, 30};
  reorder.note_parameters(std::nullopt);
  reorder.note_parameters(vga);
  reorder.note_parameters(vga);
  BeamStreamInfo slower = vga;
  slower.fps = 15;
  reorder.note_parameters(slower);
  reorder.note_parameters(std::nullopt);
  reorder.note_parameters(slower);
  BeamStreamInfo recoloured = slower;
  recoloured.colour[5] = 8;
  reorder.note_parameters(recoloured);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"BEAM: peer beam 640\u00d7480 @ 30 fps, H.264, 12 colour bytes",
                                                   "BEAM: peer beam 640\u00d7480 @ 15 fps, H.264, 12 colour bytes",
                                                   "BEAM: peer beam 640\u00d7480 @ 15 fps, H.264, 12 colour bytes"}));
}

// The loop holds references to the slots, the wait and the log, so a test must call finish before
// the fixture goes away. Destroying a thread that is still joinable would end the process.
struct BeamDecodeThread : ::testing::Test {
  BeamSlots beam;
  testing::ManualBeamWait wait;
  testing::CapturedLog log;
  std::shared_ptr<BeamStop> stop = std::make_shared<BeamStop>();
  std::thread thread;

  void start() {
    wait.watch("beam-decode", stop);
    thread = base::spawn_named("beam-decode", [this] { beam_decode_loop(stop, {beam, wait, log}); });
  }
  // Queues frames and waits (on the loop's own manual clock) until they were taken.
  void queue(const std::vector<std::uint32_t>& ids) {
    // An empty queue means the loop has taken the frames, not that it has finished with them. The
    // log is therefore read after the join in finish.
    for (BeamFrame& f : numbered(ids)) beam.frames.push(std::move(f));
    while (beam.frames.size() != 0) std::this_thread::yield();
  }
  void finish() {
    // The flag is set before the nudge, so a loop woken by the nudge already sees it.
    stop->stop.store(true);
    beam.frames.nudge();
    thread.join();
  }
};

TEST_F(BeamDecodeThread, PendingFramesAtTheStopAreDroppedUncountedWithinOneWait) {
  beam.put_stream_info(BeamStreamInfo{{}, 320, 240, 15});
  start();
  // 10 and 11 are shown, while 13 and later 14 wait for 12. Neither is six past it, so the stop
  // drops both and the lost count stays 0.
  queue({10, 11, 13});
  queue({14});
  finish();
  EXPECT_LE(wait.waits_after_stop("beam-decode"), 1);
  EXPECT_EQ(log.starting("BEAM: peer beam"),
            std::vector<std::string>{"BEAM: peer beam 320\u00d7240 @ 15 fps, H.264, 0 colour bytes"});
  EXPECT_EQ(log.starting(kNoDecoder).size(), 2u);
  EXPECT_EQ(log.starting("BEAM: decode thread down"),
            std::vector<std::string>{"BEAM: decode thread down \u2014 0 pictures (0 concealed, 0 shown with holes), 0 "
                                     "failures, 0 frames given up as lost"});
}

TEST_F(BeamDecodeThread, TheClosingLineCountsTheGapsGivenUp) {
  start();
  queue({99});
  queue({1000});
  // After 99 the loop expects 100, so 1000 gives up 900 frames. Here 1009 is seven past the
  // missing 1002 and gives it up, which makes 901, and then waits for 1004, only five behind it.
  queue({1001, 1003, 1009});
  finish();
  EXPECT_EQ(log.starting(kNoDecoder).size(), 4u) << "99, 1000, 1001 and 1003; 1009 still waits";
  EXPECT_EQ(log.starting("BEAM: decode thread down"),
            std::vector<std::string>{"BEAM: decode thread down \u2014 0 pictures (0 concealed, 0 shown with holes), 0 "
                                     "failures, 901 frames given up as lost"});
}

}  // namespace
}  // namespace qorvat::wave
