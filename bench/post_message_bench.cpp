// Posting one message into a friend's conversation of 10,000 rows, with the
// snapshot of the conversation that its persist hands the writer (the writer
// thread itself is left out), and the queued send.

#include <benchmark/benchmark.h>

#include "base/testing/bytes.hpp"

#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using base::testing::filled;

using namespace qorvat;

// Measures the cost of posting into a long conversation, where the copy made for persisting grows
// with the row count. The persist hook is replaced by one that clones the conversation and goes no
// further, so no writer thread or disk takes part. Each pass is undone with the timer paused, so
// every post meets the same 10,000 rows.
void BM_PostIntoTenThousandRows(benchmark::State& state) {
  auto app = testing::make_test_app(testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed = base::Secret<32>(filled(0x11));
  types::Contact& f = app->contacts.emplace_back();
  f.id = filled(0xA1);
  f.identity_key = filled(0xB1);
  conversation::Conversation* c = ui::materialize_conversation(*app, 0);
  for (std::int64_t i = 0; i < 10'000; ++i) {
    conversation::MessageRow row;
    row.timestamp = 1'000 + i * 1'000;
    row.content = "a message of an ordinary length, with a few words in it";
    row.is_outgoing = (i % 2) == 0;
    c->rows.push_back(std::move(row));
  }
  c->hydrated = true;
  // Lives outside the hook, so the clone is kept after the call returns and each later post
  // replaces the previous copy within the timed part.
  conversation::Conversation snapshot;
  app->messaging.persist_rows = [&](ui::AppState& a, std::size_t contact, std::span<const conversation::MessageRow>,
                                    std::vector<std::uint64_t>) { snapshot = ui::conversation_for_contact(a, contact)->clone(); };
  for (auto _ : state) {
    benchmark::DoNotOptimize(ui::post_message(*app, 0, "hello there, see https://example.org", false, 0, 0));
    state.PauseTiming();
    // Removes the row just posted, and the next line its queued send; otherwise both lists would
    // grow with the iteration count and later passes would cost more.
    c->rows.pop_back();
    app->queued_sends.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PostIntoTenThousandRows)->Unit(benchmark::kMicrosecond);

}  // namespace
