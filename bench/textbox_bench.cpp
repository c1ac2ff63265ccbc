// The text boxes: a keystroke into a single-line box with its relayout, a
// character into a long compose draft, a whole draft set at once, and the
// repaint of a compose box whose caret alone changed. Work that only prepares
// the next pass (taking the keystroke back, dirtying the canvas) is not timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "vimra/host/hit.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/multitextbox.hpp"
#include "vimra/widgets/textbox.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using vimra::host::KeyEvent;
using vimra::host::NamedKey;

vimra::text::TextRenderer& renderer() {
  // One renderer for the whole run, never freed. Character widths cached in one benchmark stay
  // known in the next, so a first-time measurement needs a renderer of its own.
  static vimra::text::TextRenderer* r = [] {
    auto* out = new vimra::text::TextRenderer();
    for (const auto& face : vimra::text::embedded_faces_group_b()) out->add_face(face.bytes);
    return out;
  }();
  return *r;
}

// Words of a typed message, `n` characters long.
std::string draft(std::size_t n) {
  static constexpr std::string_view kWords[] = {"see ", "you ", "at ", "the ", "station, ", "bring ",
                                                "the ", "maps ", "and ", "some ", "tea! "};
  std::string out;
  // The words repeat every 53 bytes and the last one is cut to fit: for n = 200 the text ends in
  // "an", from "and ". Every word is ASCII, so bytes and characters agree, and n = 0 gives an
  // empty string.
  for (std::size_t i = 0; out.size() < n; ++i) out += kWords[i % std::size(kWords)];
  out.resize(n);
  return out;
}

// In seconds, the unit SetIterationTime expects.
double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void BM_TextBoxKeystroke(benchmark::State& state) {
  vimra::widgets::TextBox box(1);
  box.set_rect(300, 40, 400, 36);
  box.set_text_size(renderer(), 15);
  box.set_focused(true);
  box.insert_str(draft(200), renderer());
  const std::size_t middle = 100;
  for (auto _ : state) {
    // The caret is placed anew before the clock starts, so each pass types at the same spot:
    // argument 0 at the end, 1 after character 100.
    box.caret = state.range(0) == 0 ? box.chars.size() : middle;
    const Clock::time_point t0 = Clock::now();
    box.on_key(KeyEvent::character("e"), 0, renderer());
    state.SetIterationTime(seconds_since(t0));
    // Takes the "e" out again after the time is recorded. Without it the box would grow with every
    // pass and later keystrokes would be measured on a longer text.
    box.backspace(renderer());
  }
  state.SetLabel(state.range(0) == 0 ? "200 characters, typed at the end" : "200 characters, typed in the middle");
}
// With manual time, the reported time and the number of passes follow what SetIterationTime was
// given, so the untimed work makes the run last longer than its figures suggest.
BENCHMARK(BM_TextBoxKeystroke)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MultiTextBoxInsertChar(benchmark::State& state) {
  vimra::widgets::MultiTextBox box(1);
  box.set_rect(300, 60, 600, 120);
  box.set_text(draft(10'000), renderer());
  for (auto _ : state) {
    box.caret = state.range(0) == 0 ? box.chars.size() : 5'000;
    // Leaves no anchor from an earlier pass, so every insertion starts from the same state.
    box.anchor.reset();
    const Clock::time_point t0 = Clock::now();
    // Calls the insertion directly, where the single-line benchmark goes through on_key, so the
    // two figures don't cover the same path.
    box.insert_char(U'e', renderer());
    state.SetIterationTime(seconds_since(t0));
    box.backspace(renderer());
  }
  state.SetLabel(state.range(0) == 0 ? "10,000 characters, at the end" : "10,000 characters, in the middle");
}
BENCHMARK(BM_MultiTextBoxInsertChar)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MultiTextBoxSetText(benchmark::State& state) {
  vimra::widgets::MultiTextBox box(1);
  box.set_rect(300, 60, 600, 120);
  const std::string text = draft(10'000);
  box.set_text(text, renderer());  // the widths of its characters are known from here on
  for (auto _ : state) {
    // Empties the box before the clock starts, so the timed call fills an empty box instead of
    // replacing an equal text.
    box.clear();
    const Clock::time_point t0 = Clock::now();
    box.set_text(text, renderer());
    state.SetIterationTime(seconds_since(t0));
  }
  state.SetLabel("a 10,000-character draft, character widths cached");
}
BENCHMARK(BM_MultiTextBoxSetText)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MultiTextBoxSetTextUncached(benchmark::State& state) {
  const std::string text = draft(10'000);
  for (auto _ : state) {
    // A renderer of its own: no character width is known yet.
    vimra::text::TextRenderer fresh;
    for (const auto& face : vimra::text::embedded_faces_group_b()) fresh.add_face(face.bytes);
    vimra::widgets::MultiTextBox box(1);
    box.set_rect(300, 60, 600, 120);
    // The clock starts only after the faces are loaded and the box is made. Creating the renderer
    // is left out, but measuring the characters for the first time is included.
    const Clock::time_point t0 = Clock::now();
    box.set_text(text, fresh);
    state.SetIterationTime(seconds_since(t0));
  }
  state.SetLabel("a 10,000-character draft, first time");
}
BENCHMARK(BM_MultiTextBoxSetTextUncached)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MultiTextBoxCaretRepaint(benchmark::State& state) {
  constexpr std::size_t kW = 600, kH = 120;
  std::vector<std::uint32_t> pixels(kW * kH, 0);
  vimra::paint::PixelRect damage;
  vimra::paint::Canvas canvas(pixels, damage, kW, kH);
  vimra::host::HitMask mask(kW, kH);
  vimra::widgets::MultiTextBox box(1);
  box.set_rect(300, 60, 600, 120);
  box.set_text(draft(300), renderer());
  box.set_focused(true);
  // An untimed first paint, so that the timed ones can reuse what it prepared and differ from it
  // in the caret alone.
  box.paint(renderer(), canvas, &mask, box.id, std::nullopt);
  for (auto _ : state) {
    std::fill(pixels.begin(), pixels.end(), 0);
    // Flips the caret's blink state, so successive timed paints alternate between its two states
    // and the result averages both.
    box.toggle_blink();
    const Clock::time_point t0 = Clock::now();
    box.paint(renderer(), canvas, &mask, box.id, std::nullopt);
    // Makes the compiler treat memory as read here, so the pixel writes can't be dropped or moved
    // past the clock reading below.
    benchmark::ClobberMemory();
    state.SetIterationTime(seconds_since(t0));
  }
  state.SetLabel("600 x 120 compose box: two sprite blits and the caret");
}
BENCHMARK(BM_MultiTextBoxCaretRepaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
