// A feedback body from a call's peer: whatever arrives, a body the codec
// accepts writes back to the same bytes, and the fills it carries keep the
// wanted and serve sets within their bounds and spool only frames that fit.

#include <algorithm>
#include <set>

#include "harness.hpp"
#include "qorvat/wave/feedback.hpp"
#include "qorvat/wave/fills.hpp"
#include "qorvat/wave/ladder.hpp"

namespace {

using namespace qorvat::wave;

// Runs each input through the codec, where an accepted body must encode to the bytes it came from,
// and then through the fill logic with a state that already wants frames. FuzzSink plays the
// receiving side there, remembering what was marked received and checking each frame spooled to
// it. Both passes must agree on whether the body is valid.
class FuzzSink final : public FillSink {
 public:
  bool received(std::uint32_t seq) const override { return held.contains(seq); }
  void mark_received(std::uint32_t seq) override { held.insert(seq); }
  std::optional<std::uint32_t> cursor() const override { return 0; }
  bool recording() const override { return true; }
  void spool_fill(std::uint32_t, std::uint8_t index, std::int64_t, std::uint8_t tier, base::ByteView bytes) override {
    // The tier is tested first, so the table is indexed here only with a tier below kTierCount.
    fuzz::check(tier < kTierCount && index < FRAMES_PER_DATAGRAM[tier], "a frame of the window's tier");
    fuzz::check(!bytes.empty() && bytes.size() <= SLOT_BYTES[tier], "a frame within its slot");
  }
  std::set<std::uint32_t> held;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView bytes(data, size);
  const std::optional<FeedbackBody> body = parse_feedback_body(bytes);
  if (body) {
    const std::optional<base::Bytes> again = encode_feedback_body(*body);
    fuzz::check(again && std::ranges::equal(*again, bytes), "a body writes back to its bytes");
  }
  FillState state = fills_start({});
  // Wants every third number from 0 to 4098, 1,367 in all, so fills can name both wanted and
  // unwanted frames.
  for (std::uint32_t s = 0; s < 4100; s += 3) fills_want(state, s);
  FuzzSink sink;
  const bool taken = fills_on_feedback(state, bytes, sink, 1000);
  fuzz::check(taken == body.has_value(), "a body is taken exactly when it parses");
  fuzz::check(state.wanted.size() <= kFillSetCap && state.serve.size() <= kFillSetCap, "the sets stay bounded");
  // Groups as taken ? heard : (shape_drops == 1 && !heard); the count is exactly one because the
  // state is new for each input.
  fuzz::check(taken ? state.heard : state.shape_drops == 1 && !state.heard, "a shape drop changes nothing");
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  const base::Bytes w0(window_bytes(0), 0), w4(window_bytes(4), 1);
  base::Bytes w1(window_bytes(1), 0);
  w1[0] = 5;
  // Each seed must be a body the encoder accepts, its windows sized for their tier: w4 goes with
  // tier 4.
  auto body = [](const FeedbackBody& b) { return *encode_feedback_body(b); };
  return {{"keepalive", body({0, 12, {}, {}})},
          {"asks", body({kFeedbackDraining, 40, {3, 4, 9}, {}})},
          {"fills", body({0, 41, {}, {{3, kFillRefused, 0, {}}, {4, 1, 32, w1}, {9, 0, 72, w0}, {10, 4, 80, w4}}})},
          {"satisfied", body({kFeedbackDraining | kFeedbackSatisfied, 99, {}, {}})}};
}

}  // namespace fuzz
