// Speed of the call's adaptation and fills: a feedback body of eight asks
// and two fills of 64 kbps windows written and read, and one second's report
// (the peer's report rule and the slope rule over ten bucket minima) with its
// line rendered as the log writes it.

#include <benchmark/benchmark.h>

#include <chrono>

#include "logging/log_reader.hpp"
#include "qorvat/wave/feedback.hpp"
#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/tier_adapt.hpp"

namespace {

using namespace qorvat::wave;
using namespace std::chrono_literals;

// A log that renders every line and keeps the last.
class RenderingLog final : public WaveLog {
 public:
  using WaveLog::line;
  void line(std::string_view message, std::vector<logging::LogValue> values) override {
    last = logging::render_log_message(message, values);
  }
  std::string last;
};

FeedbackBody typical_body(const base::Bytes& window) {
  FeedbackBody body{kFeedbackDraining, 12'345, {100, 101, 102, 103, 104, 105, 106, 107}, {}};
  body.fills.push_back({90, 2, 720, window});
  body.fills.push_back({91, 2, 724, window});
  return body;
}

void feedback_encode(benchmark::State& state) {
  const base::Bytes window(window_bytes(2), 0x33);
  const FeedbackBody body = typical_body(window);
  for (auto _ : state) benchmark::DoNotOptimize(encode_feedback_body(body));
}
BENCHMARK(feedback_encode);

void feedback_decode(benchmark::State& state) {
  const base::Bytes window(window_bytes(2), 0x33);
  const base::Bytes bytes = *encode_feedback_body(typical_body(window));
  for (auto _ : state) benchmark::DoNotOptimize(parse_feedback_body(bytes));
}
BENCHMARK(feedback_decode);

// Ten bucket minima rising 1 ms a bucket (10 ms/s: a flat queue) and a peer
// report of 5 on a flat queue: the holding line each second.
void one_second_report(benchmark::State& state) {
  const auto start = base::Clock::Monotonic{} + 100s;
  RoundTrip rtt;
  for (int i = 0; i < 12; ++i) {
    const auto at = start + i * 100ms;
    const auto since = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(at - start).count());
    rtt.on_tail(at, start - 1s, 1'000'000 + since - 1000 * static_cast<std::uint32_t>(40 + i), 0);
  }
  RenderingLog log;
  TierAdapt t = tier_adapt_start(start);
  t.tier = 3;
  auto now = start + 2s;
  for (auto _ : state) {
    tier_peer_loss_byte(t, 5, now);
    benchmark::DoNotOptimize(tier_one_second(t, now, false, rtt, log));
    now += 1s;
  }
  if (log.last.find("radio loss, holding") == std::string::npos) state.SkipWithError("no holding line");
}
BENCHMARK(one_second_report);

}  // namespace
