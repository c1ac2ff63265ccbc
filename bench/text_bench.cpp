// Measuring and drawing interface text: a label, and lines of mixed scripts.

#include <benchmark/benchmark.h>
#include <hb.h>

#include <string>
#include <vector>

#include "vimra/paint/canvas.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

namespace {

using namespace vimra;

// Forty characters, as a settings label might be.
constexpr std::string_view kLabel = "Install updates automatically when idle.";
// The length counts bytes. The label is plain ASCII, so 40 bytes are also 40 characters.
static_assert(kLabel.size() == 40);

text::TextRenderer& renderer() {
  // Built on the first call and never freed, so the benchmarks in this file share one renderer
  // with whatever it has cached by then, and no destructor runs at exit.
  static text::TextRenderer* r = [] {
    auto* made = new text::TextRenderer();
    for (const auto& face : text::embedded_faces_group_b()) made->add_face(face.bytes);
    return made;
  }();
  return *r;
}

text::TextStyle label_style() {
  text::TextStyle s;
  s.family = "Open Sans";
  s.size = 14;
  s.colour = 0xFF13232C;
  return s;
}

// Sixty-character lines mixing Latin, emoji, Devanagari and dozenal digits.
std::vector<std::string> mixed_lines() {
  const std::string pieces[] = {
      "Sent ",         "\U0001F600 ", "\u0928\u092E\u0938\u094D\u0924\u0947 ",
      "\x13\x1a\x10 ", "ok ",         "\U0001F44D ",
      "\u0938\u092C ", "\x1b\x11 "};
  std::vector<std::string> lines;
  // Line i starts at piece i % 8, so lines i and i + 8 are the same text: the forty lines hold
  // eight different strings, each five times.
  for (int i = 0; i < 40; ++i) {
    std::string line;
    std::size_t chars = 0;
    for (int k = i; chars < 60; ++k) {
      const std::string& p = pieces[k % 8];
      line += p;
      // Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): the emoji piece is 5
      // bytes but 2 characters.
      for (unsigned char c : p) chars += (c & 0xC0) != 0x80;
    }
    lines.push_back(line);
  }
  return lines;
}

void BM_HarfBuzzShapeLabel(benchmark::State& state) {
  text::TextRenderer& r = renderer();
  // The query's result is dereferenced directly, so the embedded faces must include Open Sans at
  // weight 400.
  const text::Face* face = r.fonts().db().face(*r.fonts().db().query("Open Sans", 400));
  hb_buffer_t* buf = hb_buffer_create();
  for (auto _ : state) {
    // Shaping replaces the buffer's characters with glyphs, and clearing also drops the guessed
    // script and direction. Text and segment properties must therefore be set again in each pass,
    // and that is timed too.
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, kLabel.data(), int(kLabel.size()), 0, int(kLabel.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face->hb_font(), buf, nullptr, 0);
    benchmark::DoNotOptimize(hb_buffer_get_length(buf));
  }
  hb_buffer_destroy(buf);
}
BENCHMARK(BM_HarfBuzzShapeLabel);

void BM_MeasureLabel(benchmark::State& state) {
  text::TextRenderer& r = renderer();
  const text::TextStyle s = label_style();
  for (auto _ : state) benchmark::DoNotOptimize(r.measure(kLabel, s));
}
BENCHMARK(BM_MeasureLabel);

// Glyphs cached; the canvas is cleared each time so every glyph composites onto
// transparent pixels (the clear of 30 KB is inside the timing).
void BM_DrawLabelCached(benchmark::State& state) {
  text::TextRenderer& r = renderer();
  const text::TextStyle s = label_style();
  paint::PixelRect damage;
  std::vector<std::uint32_t> frame(320 * 24, 0);
  paint::Canvas canvas(frame, damage, 320, 24);
  r.draw(canvas, kLabel, s, std::nullopt, 4, 12);
  for (auto _ : state) {
    std::fill(frame.begin(), frame.end(), 0);
    benchmark::DoNotOptimize(r.draw(canvas, kLabel, s, std::nullopt, 4, 12));
  }
}
BENCHMARK(BM_DrawLabelCached);

void BM_DrawFortyMixedLinesCached(benchmark::State& state) {
  text::TextRenderer& r = renderer();
  const text::TextStyle s = label_style();
  const auto lines = mixed_lines();
  std::vector<std::uint32_t> frame(640 * 720, 0);
  paint::PixelRect damage;
  paint::Canvas canvas(frame, damage, 640, 720);
  // An untimed first round, so the timed draws find their glyphs cached. The last baseline offset
  // is 9 + 17.5 * 39 = 691.5, inside the 720 rows.
  for (std::size_t i = 0; i < lines.size(); ++i)
    r.draw(canvas, lines[i], s, std::nullopt, 4, 9 + 17.5f * i);
  for (auto _ : state) {
    // This clear is timed as well: 640 * 720 pixels of 4 bytes, about 1.8 MB a pass.
    std::fill(frame.begin(), frame.end(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i)
      benchmark::DoNotOptimize(r.draw(canvas, lines[i], s, std::nullopt, 4, 9 + 17.5f * i));
  }
}
BENCHMARK(BM_DrawFortyMixedLinesCached)->Unit(benchmark::kMicrosecond);

}  // namespace
