// The Conversation screen's actions: a tap on a row in a 10,000-row
// conversation (the active-row rule, hook to return), the terminal colour
// spans of an inspected record, and stepping the image viewer over 10,000 rows.

#include <benchmark/benchmark.h>

#include "qorvat/ui/qorvat_app/driver/conversation_actions.hpp"
#include "qorvat/ui/qorvat_app/driver/row_marks.hpp"
#include "qorvat/ui/qorvat_app/input/ansi_text.hpp"
#include "qorvat/ui/qorvat_app/input/viewer_input.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qxd/inspect/theme.hpp"

#include "app_bench.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;
using qorvat::ui::Screen;
namespace ui = qorvat::ui;
using Hash = std::array<std::uint8_t, 32>;

constexpr std::size_t kRows = 10'000;

Hash hash_of(std::size_t i) {
  Hash h{};
  h[0] = static_cast<std::uint8_t>(i);
  h[1] = static_cast<std::uint8_t>(i >> 8);
  h[2] = 0xA5;
  return h;
}

// An application with one friend whose open conversation holds `kRows` rows:
// text rows, and every tenth a picture whose blob is here.
struct ConversationBench : qorvat::bench::AppBench {
  ConversationBench() {
    qorvat::types::Contact c;
    c.id.fill(0xA1);
    c.identity_key.fill(0xB1);
    app->contacts = {c};
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(Hash{0x11}));
    app->identity.fleet_party_id = Hash{0x12};
    conversation = ui::materialize_conversation(*app, 0);
    for (std::size_t i = 0; i < kRows; ++i) {
      qorvat::conversation::MessageRow r;
      r.timestamp = static_cast<std::int64_t>(1'000 + i);
      r.is_outgoing = i % 2 == 0;
      r.content = "row " + std::to_string(i);
      if (i % 10 == 0) {
        r.file = qorvat::conversation::RowFile{0, hash_of(i), 100, "p.png", std::nullopt};
        r.attachment = qorvat::conversation::RowAttachment{1, std::nullopt, std::nullopt, std::nullopt};
      }
      conversation->rows.push_back(std::move(r));
    }
    app->open_conversation = conversation->token;
    app->screen = Screen::conversation();
    app->conversation_screen.seams.blob_state = [](const Hash& h) -> std::uint8_t { return h[2] == 0xA5 ? 1 : 0; };
    for (auto r = conversation->rows.rbegin(); r != conversation->rows.rend() && app->conversation_screen.row_slots.size() < 40; ++r) {
      app->conversation_screen.row_slots.push_back({r->timestamp, r->is_outgoing});
    }
  }
  qorvat::conversation::Conversation* conversation = nullptr;
};

void BM_RowTapInTenThousandRows(benchmark::State& state) {
  ConversationBench b;
  b.app->conversation_screen.row_filter = static_cast<std::uint8_t>(state.range(0));
  const auto hit = b.app->blocks.row_hit_base + 3;
  b.ctx.pointer_x = 10;
  b.ctx.pointer_y = 10;
  for (auto _ : state) benchmark::DoNotOptimize(b.app->dispatch_action(hit, 0, b.ctx));
}
// Filter 0: the newest row is shown; filter 1 (waves): none is, every row is walked.
BENCHMARK(BM_RowTapInTenThousandRows)->Arg(0)->Arg(1);

void BM_StepViewerImageOverTenThousandRows(benchmark::State& state) {
  ConversationBench b;
  const Hash middle = hash_of(kRows / 2);
  ui::open_image_viewer(*b.app, 0, qorvat::conversation::RowFile{0, middle, 100, "p.png", std::nullopt});
  int d = 1;
  for (auto _ : state) {
    ui::step_viewer_image(*b.app, d);
    d = -d;
  }
}
BENCHMARK(BM_StepViewerImageOverTenThousandRows)->Unit(benchmark::kMicrosecond);

// Lines as the inspector writes them: coloured names and values between plain text.
std::string inspector_text(std::size_t lines) {
  std::string out;
  for (std::size_t i = 0; i < lines; ++i) {
    out += "  ";
    qxd::append_rgb_text(out, "field_" + std::to_string(i), {64, 64, 64});
    out += ": ";
    qxd::append_rgb_text(out, "\"a value of some length " + std::to_string(i) + "\"", {255, 220, 150});
    out += ", plain tail text\n";
  }
  return out;
}

void BM_AnsiLineSpans(benchmark::State& state) {
  const std::string text = inspector_text(1);
  const std::string_view line(text.data(), text.size() - 1);
  for (auto _ : state) benchmark::DoNotOptimize(ui::ansi_line_spans(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_AnsiLineSpans);

void BM_AnsiTextLinesOfARecord(benchmark::State& state) {
  const std::string text = inspector_text(200);
  for (auto _ : state) benchmark::DoNotOptimize(ui::ansi_text_lines(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AnsiTextLinesOfARecord);

}  // namespace
