// Landing a friend's in-order text frame (decryption excluded) in a two-lane
// friendship whose conversation holds 10,000 rows, and one batch alert of 100
// row times over 10,000 rows. The application has no vault: the chains and
// row writes are handed off and refused there, as they are posted off the UI
// thread in the program.

#include <benchmark/benchmark.h>

#include "qorvat/conversation/message_package.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/messaging.hpp"
#include "qorvat/ui/qorvat_app/messaging/inbound_frame.hpp"
#include "qorvat/ui/qorvat_app/messaging/row_batch.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/app_doubles.hpp"

namespace {

using qorvat::conversation::MessageRow;
using qorvat::ui::QorvatApp;

constexpr std::size_t kRows = 10'000;
constexpr std::int64_t kStart = 5'000'000'000'000;

std::array<std::uint8_t, 32> bytes_of(std::uint8_t v) {
  std::array<std::uint8_t, 32> a;
  a.fill(v);
  return a;
}

// A friend with a complete ceremony, its chains (its lane and ours) and a
// conversation of `rows` rows.
std::unique_ptr<QorvatApp> app_with_friendship(std::size_t rows) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(bytes_of(0x11)));
  qorvat::types::Contact f;
  f.id = bytes_of(0xA1);
  f.identity_key = bytes_of(0xB1);
  f.pubkey = bytes_of(0xF1);
  f.clutch_state = qorvat::types::ClutchState::Complete;
  app->contacts.push_back(f);
  const auto ours = *qorvat::types::party_id(app->identity, false);
  auto c = qorvat::types::make_friendship_chains(bytes_of(0x31), {ours, f.identity_key}, {}, {}, {}, {}, {});
  c.lane_root = qorvat::types::Key32(std::span<const std::uint8_t, 32>(bytes_of(0x51)));
  qorvat::types::open_lane(c, bytes_of(0x66), qorvat::types::kCurrentEra);
  qorvat::types::open_lane(c, bytes_of(0x77), qorvat::types::kCurrentEra);
  c.our_label = bytes_of(0x77);
  app->friendships.emplace_back(bytes_of(0x31), std::move(c));
  auto* conv = qorvat::ui::materialize_conversation(*app, 0);
  conv->rows.reserve(rows + 100'000);
  for (std::size_t i = 0; i < rows; ++i) {
    MessageRow r;
    r.timestamp = static_cast<std::int64_t>(1'000'000 + i);
    r.is_outgoing = i % 2 == 0;
    r.content = "a message of an ordinary length, about fifty bytes";
    conv->rows.push_back(std::move(r));
  }
  return app;
}

void BM_HandleInOrderText10k(benchmark::State& state) {
  auto app = app_with_friendship(kRows);
  const auto lane = bytes_of(0x66);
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
    frame.signer = bytes_of(0xF1);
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
