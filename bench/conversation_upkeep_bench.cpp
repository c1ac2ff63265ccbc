// The tick's conversation upkeep: the drafts steps when the compose box did
// not change (a fingerprint compare), a delete for everyone in a 10,000-row
// conversation, and clearing the whole history of 10,000 rows on the UI thread.
// The messaging seams are empty: the row persist, fleet push and send paths
// are measured where they live.

#include <benchmark/benchmark.h>

#include "base/testing/bytes.hpp"

#include "qorvat/app/conversations/conversation_upkeep.hpp"
#include "qorvat/ui/qorvat_app/compose/drafts.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using base::testing::filled;

using qorvat::conversation::MessageRow;
using qorvat::ui::QorvatApp;

constexpr std::size_t kRows = 10'000;

// An application with one friend whose conversation is open and holds `rows`
// text rows of our own, every tenth with a stored file.
std::unique_ptr<QorvatApp> app_with_friend(std::size_t rows) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
  qorvat::types::Contact friend_contact;
  friend_contact.id = filled(0xA1);
  friend_contact.identity_key = filled(0xB1);
  app->contacts.push_back(friend_contact);
  auto* conv = qorvat::ui::materialize_conversation(*app, 0);
  conv->rows.reserve(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    MessageRow r;
    r.timestamp = static_cast<std::int64_t>(1'000'000 + i);
    r.is_outgoing = i % 2 == 0;
    r.content = "a message of an ordinary length, about fifty bytes";
    if (i % 10 == 0) r.file = qorvat::conversation::RowFile{.file_hash = filled(0xF0), .file_size = 1000};
    conv->rows.push_back(std::move(r));
  }
  app->open_conversation = conv->token;
  return app;
}

void BM_DraftsStepsUnchanged(benchmark::State& state) {
  vimra::text::TextRenderer renderer;
  auto app = app_with_friend(0);
  app->compose_box.emplace(1);
  app->compose_box->set_text("a draft that does not change", renderer);
  app->drafts_loaded = true;
  const auto now = base::system_clock().monotonic_now();
  qorvat::ui::drafts_tick(*app, now, &renderer);  // takes the fingerprint
  for (auto _ : state) qorvat::ui::drafts_tick(*app, now, &renderer);
  benchmark::DoNotOptimize(app->drafts_dirty_since);
}
BENCHMARK(BM_DraftsStepsUnchanged);

void BM_DeleteForEveryone10k(benchmark::State& state) {
  auto app = app_with_friend(kRows);
  auto& rows = qorvat::ui::materialize_conversation(*app, 0)->rows;
  MessageRow& target = rows[kRows - 2];  // near the end: the search walks the whole list
  qorvat::ui::TickPass pass{base::system_clock().monotonic_now()};
  for (auto _ : state) {
    state.PauseTiming();
    target.deleted = false;
    app->delete_request = {app->contacts[0].id, target.timestamp, static_cast<std::uint8_t>(target.is_outgoing), true};
    state.ResumeTiming();
    qorvat::ui::delete_for_everyone(*app, pass);
  }
  benchmark::DoNotOptimize(target.deleted);
}
BENCHMARK(BM_DeleteForEveryone10k)->Unit(benchmark::kMicrosecond);

void BM_ClearAllHistory10k(benchmark::State& state) {
  auto app = app_with_friend(kRows);
  auto& rows = qorvat::ui::materialize_conversation(*app, 0)->rows;
  for (auto _ : state) {
    state.PauseTiming();
    for (MessageRow& r : rows) r.deleted = false;
    state.ResumeTiming();
    qorvat::ui::clear_conversation_rows(*app, false);
  }
  benchmark::DoNotOptimize(rows.front().deleted);
}
BENCHMARK(BM_ClearAllHistory10k)->Unit(benchmark::kMillisecond);

}  // namespace
