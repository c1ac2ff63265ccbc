// Whole frames through the window host on the in-memory shell: the heaviest
// screen the widgets paint (noise backdrop, a compose box of 40 lines of
// mixed-script text, buttons, pills, two focused text boxes with their glow, an
// open dropdown and a slider) in a 1920 × 1080 window on a 2560 × 1440 display,
// composed, shadowed and presented. One benchmark times a zoom step with the
// full frame after it (every sprite rebuilt, every line laid out again); the
// other a frame in which only the compose box's caret blinked. The argument is
// the pool's thread count; the counters are the host's split of the last frame.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "bench_loop.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/host/app.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/noise.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/par/row_bands.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/checkbox.hpp"
#include "vimra/widgets/dropdown.hpp"
#include "vimra/widgets/multitextbox.hpp"
#include "vimra/widgets/slider.hpp"
#include "vimra/widgets/textbox.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using vimra::host::HostCtx;
using vimra::paint::PixelRect;

constexpr std::uint32_t kDisplayW = 2560, kDisplayH = 1440;
constexpr std::uint32_t kWindowW = 1920, kWindowH = 1080;

// Forty lines of Latin, Cyrillic, Greek, Arabic, Devanagari, Thai, Armenian and
// Georgian, some sixty characters each.
std::string mixed_script_lines() {
  static constexpr std::string_view kPhrases[] = {
      "see you at the station, bring the maps ",
      "встретимся на вокзале ",
      "τα λέμε στον σταθμό ",
      "نلتقي في المحطة ",
      "स्टेशन पर मिलते हैं ",
      "เจอกันที่สถานี ",
      "կհանդիպենք կայարանում ",
      "შევხვდებით სადგურზე ",
  };
  std::string out;
  for (std::size_t line = 0; line < 40; ++line) {
    std::string text;
    for (std::size_t k = line; text.size() < 90; ++k) text += kPhrases[k % std::size(kPhrases)];
    out += text;
    if (line + 1 < 40) out += '\n';
  }
  return out;
}

class HeavyScreen final : public vimra::host::Application {
 public:
  void init(HostCtx& ctx) override {
    for (const auto& face : vimra::text::embedded_faces_group_b()) ctx.text->add_face(face.bytes);
    compose.set_text(mixed_script_lines(), *ctx.text);
    compose.set_focused(true);
    search.insert_str("friends near the lake", *ctx.text);
    search.set_focused(true);
    handle.insert_str("orchid-lantern-17", *ctx.text);
    handle.set_focused(true);
    for (std::size_t i = 0; i < buttons.size(); ++i)
      buttons[i] = std::make_unique<vimra::widgets::Button>(ids.next(), "Action " + std::to_string(i + 1));
    for (std::size_t i = 0; i < pills.size(); ++i) {
      pills[i] = std::make_unique<vimra::widgets::Checkbox>(ids.next(), "Notify me about option " + std::to_string(i + 1));
      pills[i]->ticked = i % 2 == 0;
    }
    std::vector<std::string> options;
    for (int i = 0; i < 8; ++i) options.push_back("Relay choice " + std::to_string(i + 1));
    dropdown.emplace(std::move(options), ids);
    dropdown->on_click(0, 0, 0);  // open
    on_viewport_changed(ctx);
  }
  bool tick(HostCtx&) override { return false; }
  std::optional<base::Clock::Monotonic> next_wake() override { return std::nullopt; }
  vimra::host::HostRequest dispatch_action(vimra::host::HitId, vimra::host::Modifiers, HostCtx&) override {
    return vimra::host::request::kNothing;
  }
  std::optional<vimra::host::ChromeEvent> convert_window_event(const vimra::WindowEvent&, const HostCtx&) override {
    return std::nullopt;
  }
  vimra::host::HostRequest on_chrome_event(const vimra::host::ChromeEvent&, HostCtx&) override {
    return vimra::host::request::kNothing;
  }
  bool on_close() override { return false; }
  void on_terminate() override {}
  void on_window_geometry(std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) override {}
  void on_focus(bool) override {}
  vimra::host::CursorCode cursor_at(HostCtx&, float, float) override { return vimra::host::kCursorArrow; }
  void rescale_for_zoom(HostCtx&, float, float, float) override {}

  // Every widget placed and sized for the zoom: the sprites go stale and the
  // text is measured and laid out again.
  void on_viewport_changed(HostCtx& ctx) override {
    const float z = ctx.viewport.zoom;
    mask.resize(ctx.viewport.width, ctx.viewport.height);
    vimra::text::TextRenderer& r = *ctx.text;
    compose.set_rect(40 + 500 * z, 40 + 420 * z, 1000 * z, 840 * z);
    compose.set_text_size(r, 14 * z);
    search.set_rect(1100 + 200 * z, 40 + 20 * z, 400 * z, 36 * z);
    search.set_text_size(r, 15 * z);
    handle.set_rect(1100 + 200 * z, 110 + 20 * z, 400 * z, 36 * z);
    handle.set_text_size(r, 15 * z);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      const float col = static_cast<float>(i % 3), row = static_cast<float>(i / 3);
      buttons[i]->set_rect(1100 + (70 + 140 * col) * z, 190 + (20 + 50 * row) * z, 130 * z, 40 * z);
      buttons[i]->set_label_size(14 * z);
    }
    for (std::size_t i = 0; i < pills.size(); ++i) {
      const float col = static_cast<float>(i % 2), row = static_cast<float>(i / 2);
      pills[i]->centre_x = 1100 + (105 + 215 * col) * z;
      pills[i]->centre_y = 400 + (18 + 44 * row) * z;
      pills[i]->width = 205 * z;
      pills[i]->height = 40 * z;
      pills[i]->text_size = 13 * z;
    }
    dropdown->centre_x = 1620 + 130 * z;
    dropdown->centre_y = 40 + 20 * z;
    dropdown->width = 260 * z;
    dropdown->height = 36 * z;
    dropdown->text_size = 14 * z;
    dropdown->face_stale = dropdown->label_stale = true;
    slider.centre_x = 1100 + 210 * z;
    slider.centre_y = 700 + 12 * z;
    slider.width = 420 * z;
    slider.height = 24 * z;
  }

  // What changed since the last frame, from the widgets' own records.
  PixelRect frame_damage(std::uint32_t width, std::uint32_t height) override {
    PixelRect out;
    auto add = [&](const vimra::host::Widget& w) {
      if (auto r = w.damage_rect(width, height)) vimra::paint::grow(out, *r);
    };
    add(compose);
    add(search);
    add(handle);
    for (const auto& b : buttons) add(*b);
    add(*dropdown);
    add(slider);
    return out;
  }

  // Front to back: the open list, the controls, then the backdrop under all.
  void render(std::span<std::uint32_t> pixels, HostCtx& ctx) override {
    const std::size_t w = ctx.viewport.width, h = ctx.viewport.height;
    vimra::paint::Canvas canvas(pixels, *ctx.damage, w, h);
    const PixelRect clip = canvas.clip(ctx.clip);
    for (std::size_t y = clip.min_y; y < clip.max_y; ++y)
      std::fill_n(ctx.mask_plane.begin() + static_cast<std::ptrdiff_t>(y * w + clip.min_x), clip.width(), 255);
    vimra::text::TextRenderer& r = *ctx.text;
    dropdown->paint_options(canvas, r, &mask);
    dropdown->paint(r, canvas, clip, &mask);
    search.paint(r, canvas, clip, &mask, search.id);
    handle.paint(r, canvas, clip, &mask, handle.id);
    compose.paint(r, canvas, &mask, compose.id, clip);
    for (const auto& b : buttons) vimra::paint::paint_squircle_button(*b, r, canvas, clip, &mask, b->id);
    for (const auto& p : pills) vimra::paint::paint_text_pill(*p, canvas, clip, r, &mask);
    slider.paint(canvas, &mask, slider.id);
    vimra::paint::fill_noise_under(canvas, clip, true, std::nullopt, 0, std::nullopt, 0, std::nullopt);
    vimra::paint::count_paint();
  }

  vimra::host::HitIdAllocator ids;
  vimra::host::HitMask mask;
  vimra::widgets::MultiTextBox compose{ids.next()};
  vimra::widgets::TextBox search{ids.next()};
  vimra::widgets::TextBox handle{ids.next()};
  std::array<std::unique_ptr<vimra::widgets::Button>, 12> buttons;
  std::array<std::unique_ptr<vimra::widgets::Checkbox>, 12> pills;
  std::optional<vimra::widgets::Dropdown> dropdown;
  vimra::widgets::Slider slider{ids.next()};
};

// The host open with the window centred on the display, focused, first frame drawn.
struct OpenScreen {
  OpenScreen() {
    host = std::make_unique<vimra::host::Host>(app, base::system_clock(), [](vimra::ActiveLoop&) {});
    host->handle_event(loop, vimra::Resumed{});
    window = loop.fake.windows().at(0)->id;
    send(vimra::window_event::Resized{kDisplayW, kDisplayH});
    app.pending_geometry = vimra::host::GeometryRequest{(kDisplayW - kWindowW) / 2, (kDisplayH - kWindowH) / 2,
                                                        kWindowW, kWindowH};
    host->handle_event(loop, vimra::AboutToWait{});
    send(vimra::window_event::Focused{true});
    host->redraw();
  }
  void send(vimra::WindowEvent::Payload payload) {
    host->handle_event(loop, vimra::WindowEvent{window, std::move(payload)});
  }
  void report(benchmark::State& state) const {
    const vimra::host::FrameStats& s = host->frame_stats();
    state.counters["app_ms"] = 1e3 * s.app_secs;
    state.counters["fill_ms"] = 1e3 * s.fill_secs;
    state.counters["finalize_ms"] = 1e3 * s.finalize_secs;
    state.counters["shadow_ms"] = 1e3 * s.shadow_secs;
    state.counters["damage"] = s.damage;
    state.counters["presents"] = loop.fake.windows().at(0)->presents;
  }

  qorvat::bench::BenchLoop loop{kDisplayW, kDisplayH};
  HeavyScreen app;
  std::unique_ptr<vimra::host::Host> host;
  vimra::WindowId window = 0;
};

// A zoom step and the full frame after it. With argument 1 set, the steps
// alternate between the reset to 1 and one wheel step in: two zooms whose glyph
// images stay cached, so every sprite is rebuilt from cached glyphs. With it
// clear, every step is a wheel step, alternately in and out, which lands on a
// new zoom each time (the two factors are not inverses): every glyph is
// rasterised afresh as well.
void BM_FrameAfterZoomStep(benchmark::State& state) {
  vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  const bool cached_glyphs = state.range(1) != 0;
  OpenScreen screen;
  bool in = true;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    if (cached_glyphs && !in)
      screen.host->zoom_by(0);
    else
      screen.host->zoom_by(1, in ? 1.0f : -1.0f);
    screen.host->redraw();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    in = !in;
  }
  screen.report(state);
  state.SetLabel(cached_glyphs ? "zoom step, full frame, glyph images cached"
                               : "zoom step to a new zoom, full frame, glyphs rasterised");
}
BENCHMARK(BM_FrameAfterZoomStep)
    ->ArgsProduct({{1, 2}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The caret's blink: the compose box reports its caret band, the rest stays.
void BM_FrameCaretOnly(benchmark::State& state) {
  vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  OpenScreen screen;
  for (auto _ : state) {
    screen.app.compose.toggle_blink();
    const Clock::time_point t0 = Clock::now();
    screen.host->redraw();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  screen.report(state);
  state.SetLabel("compose box caret blink, incremental frame");
}
BENCHMARK(BM_FrameCaretOnly)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
