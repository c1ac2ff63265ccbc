// The squircle control painters and the click delivery. Each painter pass is
// timed alone (manual time): the canvas is cleared between passes untimed, so a
// pass composites onto an empty frame as the first paint of a frame does.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "vimra/host/hit.hpp"
#include "vimra/host/widget.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/checkbox.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using vimra::paint::Canvas;
using vimra::paint::PixelRect;

constexpr std::size_t kWidth = 400, kHeight = 120;

// Made at first use and never destroyed, so nothing depends on the order of destruction at exit.
// The benchmarks that draw text call it before their timed loop, which keeps the loading of the
// faces out of the figures.
vimra::text::TextRenderer& renderer() {
  static vimra::text::TextRenderer* r = [] {
    auto* out = new vimra::text::TextRenderer();
    for (const auto& face : vimra::text::embedded_faces_group_b()) out->add_face(face.bytes);
    return out;
  }();
  return *r;
}

struct Frame {
  // Members are initialised in the order they are declared, so the pixels and the damage must stay
  // above the canvas that is built on them.
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0);
  PixelRect damage;
  Canvas canvas{pixels, damage, kWidth, kHeight};
  vimra::host::HitMask mask{kWidth, kHeight};

  void clear() {
    // Filled in place and not assigned anew, so the canvas keeps working on the same buffer.
    // Pixels, mask and damage are cleared together, or a pass would start with traces of the one
    // before.
    std::fill(pixels.begin(), pixels.end(), 0);
    mask.clear();
    damage = {};
  }
};

// Times `pass` once per iteration after an untimed clear of the frame.
template <class Prepare, class Pass>
void timed_passes(benchmark::State& state, Frame& frame, Prepare prepare, Pass pass) {
  for (auto _ : state) {
    frame.clear();
    // Runs before the clock is read, so marking something stale costs the pass nothing.
    prepare();
    const Clock::time_point t0 = Clock::now();
    pass();
    // Keeps the compiler from moving or dropping the pass's memory writes across the second clock
    // reading.
    benchmark::ClobberMemory();
    // The library uses this value, in seconds, only for benchmarks registered with UseManualTime,
    // so each caller of timed_passes needs that in its registration.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}

vimra::widgets::Button send_button() {
  vimra::widgets::Button b(7, "Send message");
  b.set_rect(200, 60, 160, 40);
  b.set_label_size(16);
  return b;
}

void BM_SquircleButtonCached(benchmark::State& state) {
  Frame frame;
  vimra::widgets::Button b = send_button();
  b.set_focused(state.range(0) != 0);
  // An untimed first paint, made after the focus is set, lets the button build what it keeps; the
  // timed passes then measure a repeated paint in the same state.
  vimra::paint::paint_squircle_button(b, renderer(), frame.canvas, std::nullopt, &frame.mask, b.id);
  timed_passes(state, frame, [] {}, [&] {
    vimra::paint::paint_squircle_button(b, renderer(), frame.canvas, std::nullopt, &frame.mask, b.id);
  });
  state.SetLabel(state.range(0) != 0 ? "focused (four glow passes)" : "two sprite composites and the ids");
}
BENCHMARK(BM_SquircleButtonCached)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SquircleButtonFaceRebuilt(benchmark::State& state) {
  Frame frame;
  vimra::widgets::Button b = send_button();
  vimra::paint::paint_squircle_button(b, renderer(), frame.canvas, std::nullopt, &frame.mask, b.id);
  // The flag is set before each pass because a paint that rebuilds the face leaves a fresh one
  // behind. The label is not marked, so the gap to the unfocused cached case is the cost of the
  // face.
  timed_passes(state, frame, [&] { b.face_stale = true; }, [&] {
    vimra::paint::paint_squircle_button(b, renderer(), frame.canvas, std::nullopt, &frame.mask, b.id);
  });
}
BENCHMARK(BM_SquircleButtonFaceRebuilt)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SquircleButtonLabelRebuilt(benchmark::State& state) {
  Frame frame;
  vimra::widgets::Button b = send_button();
  vimra::paint::paint_squircle_button(b, renderer(), frame.canvas, std::nullopt, &frame.mask, b.id);
  // The counterpart of the face case: only the label is marked stale here, and the face stays as
  // the first paint left it.
  timed_passes(state, frame, [&] { b.label_stale = true; }, [&] {
    vimra::paint::paint_squircle_button(b, renderer(), frame.canvas, std::nullopt, &frame.mask, b.id);
  });
}
BENCHMARK(BM_SquircleButtonLabelRebuilt)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TextPillTwoLines(benchmark::State& state) {
  Frame frame;
  vimra::widgets::Checkbox pill(9, "Show previews in notifications");
  pill.centre_x = 200;
  pill.centre_y = 60;
  pill.width = 200;
  pill.height = 40;
  pill.text_size = 16;
  pill.ticked = true;
  // The text has to wrap to two lines at this width and size. A change of the faces or the
  // wrapping could alter that, and the figure would then describe another case, so the run is
  // marked as failed.
  if (vimra::paint::wrap_pill_words(renderer(), pill).size() != 2) state.SkipWithError("label is not two lines");
  // Arg 0: the label's lines kept from the last paint; arg 1: wrapped anew each
  // pass, as after a change of the label or the pill's size.
  const bool rewrap = state.range(0) == 1;
  // Dropping the kept lines is untimed; wrapping them again happens inside the paint and is timed.
  timed_passes(state, frame, [&] { if (rewrap) pill.wrapped.reset(); }, [&] {
    vimra::paint::paint_text_pill(pill, frame.canvas, std::nullopt, renderer(), &frame.mask);
  });
  state.SetLabel(rewrap ? "wrapped anew" : "lines kept");
}
BENCHMARK(BM_TextPillTwoLines)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DeliverToHitWidget(benchmark::State& state) {
  std::vector<std::unique_ptr<vimra::widgets::Button>> buttons;
  vimra::host::HitIdAllocator ids;
  for (int i = 0; i < 100; ++i) buttons.push_back(std::make_unique<vimra::widgets::Button>(ids.next(), "b"));
  // The walk offers the buttons in order and has no early exit, so each delivery passes over all
  // 100.
  auto walk = [&](vimra::host::WidgetVisitor& v) {
    for (const auto& b : buttons) v.visit(*b);
  };
  // The last id is the target, so 99 other buttons are visited before the match.
  const vimra::host::HitId target = buttons.back()->id;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vimra::host::deliver_to_hit_widget(walk, target, 10.0f, 5.0f, 0));
  }
  state.SetLabel("100 widgets, the last one clicked");
}
BENCHMARK(BM_DeliverToHitWidget)->Unit(benchmark::kNanosecond);

}  // namespace
