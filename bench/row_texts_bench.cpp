// The texts the render works out before it draws: a long paragraph wrapped to
// a column, the body, preview and age texts of a conversation's rows, and the
// Base page's ladders.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_content.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_tables.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/text/embedded_faces.hpp"

namespace {

// About 2,000 characters of words of mixed length.
std::string paragraph() {
  // The word count, 16, is repeated in the modulo below and must change with this list.
  static const char* words[] = {"the", "conversation", "arrives", "in", "order", "and", "every", "message",
                                "keeps", "its", "place", "while", "friends", "write", "back", "quickly"};
  std::string text;
  for (std::size_t i = 0; text.size() < 2000; ++i) {
    if (!text.empty()) text += ' ';
    // 7 shares no factor with 16, so each run of 16 words uses the whole list once in a mixed
    // order: the, message, back, and, and so on.
    text += words[(i * 7) % 16];
  }
  // The loop may overshoot by part of a word; the cut makes the length exactly 2,000. The words
  // are plain ASCII, so no character is split.
  return text.substr(0, 2000);
}

void BM_WrapTextParagraph(benchmark::State& state) {
  vimra::text::TextRenderer renderer;
  for (const auto& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
  const vimra::text::TextStyle style{.family = "Open Sans", .size = 16, .colour = 0xff000000u, .weight = 400};
  const std::string text = paragraph();
  benchmark::DoNotOptimize(qorvat::ui::wrap_text(renderer, text, style, 600));  // warm the renderer
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::ui::wrap_text(renderer, text, style, 600));
}
BENCHMARK(BM_WrapTextParagraph)->Unit(benchmark::kMicrosecond);

void BM_RowTextsOfAConversation(benchmark::State& state) {
  using qorvat::conversation::MessageRow;
  constexpr std::int64_t kSecond = qxd::OrvenTime::ticks_per_second;
  const std::int64_t now = 2'000'000 * kSecond;
  qorvat::conversation::Conversation conv;
  for (std::uint32_t i = 0; i < 200; ++i) {
    MessageRow row;
    // Rows go back 97 seconds at a time, from now itself to 19,303 seconds ago, about five hours
    // and 22 minutes, so the ages differ widely in size.
    row.timestamp = now - static_cast<std::int64_t>(i) * 97 * kSecond;
    // One row in ten is a file, 20 of the 200. In this branch i % 10 is 3, so attach_kind is 3 for
    // all of them.
    if (i % 10 == 3) {
      row.attachment = qorvat::conversation::RowAttachment{.attach_kind = static_cast<std::uint8_t>(i % 10)};
      row.file = qorvat::conversation::RowFile{.file_hash = {static_cast<std::uint8_t>(i)}, .file_size = 4096,
                                               .file_name = "file.bin"};
    } else {
      // Lengths vary from 20 to 139 characters: row 5 has 85 and row 10 has 30.
      row.content = std::string(20 + (i * 13) % 120, 'a' + static_cast<char>(i % 26));
    }
    conv.rows.push_back(std::move(row));
  }
  // The caches point at conv, so it is filled before the loop and must stay alive and unchanged
  // through it.
  qorvat::ui::RowCaches caches{.conversation = &conv, .previews = nullptr, .blob_state = [](const auto&) { return 0; }};
  qorvat::text::set_display_base(10);
  for (auto _ : state) {
    for (std::size_t i = 0; i < conv.rows.size(); ++i) {
      benchmark::DoNotOptimize(qorvat::ui::row_body_text(caches, conv.rows[i], i, {}));
      benchmark::DoNotOptimize(qorvat::ui::row_preview_text(caches, conv.rows[i], i));
      benchmark::DoNotOptimize(qorvat::ui::age_text(conv.rows[i].timestamp, now));
    }
  }
  // The display base is not tied to any object here, so it is set to 12 again for whatever runs
  // later in the process.
  qorvat::text::set_display_base(12);
}
BENCHMARK(BM_RowTextsOfAConversation)->Unit(benchmark::kMicrosecond);

void BM_ScaleRowsOfTheThreeTables(benchmark::State& state) {
  std::vector<std::string> rows;
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so later passes mostly time the making of the texts
    // and not the vector's growth.
    rows.clear();
    qorvat::ui::scale_rows(qorvat::ui::ScaleTable::time_doublings, rows);
    qorvat::ui::scale_rows(qorvat::ui::ScaleTable::size_doublings, rows);
    qorvat::ui::scale_rows(qorvat::ui::ScaleTable::signed_steps, rows);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_ScaleRowsOfTheThreeTables)->Unit(benchmark::kMicrosecond);

}  // namespace
