// Landing a friend's in-order text frame (decryption excluded) in a two-lane
// friendship whose conversation holds 10,000 rows, and one batch alert of 100
// row times over 10,000 rows. The application has no vault: the chains and
// row writes are handed off and refused there, as they are posted off the UI
// thread in the program.

#include <benchmark/benchmark.h>

#include "base/testing/bytes.hpp"

#include "qorvat/conversation/message_package.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/messaging/row_batch.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "friend_bench.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using base::testing::filled;

using qorvat::conversation::MessageRow;
using qorvat::ui::QorvatApp;

constexpr std::size_t kRows = 10'000;
constexpr std::int64_t kStart = 5'000'000'000'000;

// The friend's chains and a conversation of `rows` rows, with room for the
// frames the benchmarks add.
std::unique_ptr<QorvatApp> app_with_friendship(std::size_t rows) {
  auto app = qorvat::bench::app_with_friend(rows);
  app->conversations[0].rows.reserve(rows + 100'000);
  return app;
}

void BM_HandleInOrderText10k(benchmark::State& state) {
  auto app = app_with_friendship(kRows);
  const auto lane = filled(0x66);
  std::int64_t time = kStart;
  for (auto _ : state) {
    state.PauseTiming();
    qorvat::conversation::ParsedPackage p;
    p.body = "a reply of an ordinary length, about fifty bytes..";
    auto bytes = qorvat::conversation::build_message_package(p, {}, ++time);
    auto& chains = app->friendships[0].second;
    qorvat::ui::DecryptedChatFrame frame;
    frame.plaintext.assign(bytes->begin(), bytes->end());
    frame.frame_key = qorvat::network::SocketAddr::v4({127, 0, 0, 1}, 4444);
    frame.token = chains.token;
    frame.lane_id = lane;
    frame.prev_hp = chains.last_received_hash[0] ? *chains.last_received_hash[0] : chains.anchors[0];
    frame.orven_time = time;
    frame.signer = filled(0xF1);
    state.ResumeTiming();
    qorvat::ui::handle_chat_frame(*app, std::move(frame));
  }
  if (app->conversations[0].rows.size() != kRows + state.iterations()) state.SkipWithError("a frame did not land");
}
BENCHMARK(BM_HandleInOrderText10k)->Unit(benchmark::kMicrosecond);

void BM_NotifyRowBatch100Of10k(benchmark::State& state) {
  auto app = app_with_friendship(kRows);
  std::vector<std::int64_t> times;
  for (std::size_t i = 0; i < 100; ++i) times.push_back(static_cast<std::int64_t>(1'000'000 + i * 97));
  for (auto _ : state) {
    auto text = qorvat::ui::notify_row_batch(*app, 0, 0, times);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_NotifyRowBatch100Of10k)->Unit(benchmark::kMicrosecond);

}  // namespace
