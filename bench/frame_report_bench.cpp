// The frame reports of the application and the host's highlight step: the
// damage report on the Ready and Conversation screens with nothing changed,
// the highlights of three tinted widgets at 1280 × 800, and the highlight
// step with nothing tinted and nothing remembered.

#include <benchmark/benchmark.h>

#include <vector>

#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/host/highlights.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;
using qorvat::ui::Screen;
using vimra::paint::PixelRect;

constexpr std::uint32_t kW = 1280, kH = 800;

// An application with init's widgets and ids, laid out and painted once, so
// each asks what changed since.
struct PaintedApp {
  std::unique_ptr<QorvatApp> app =
      qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  vimra::text::TextRenderer renderer;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t{kW} * kH);
  PixelRect damage;
  vimra::paint::Canvas canvas{pixels, damage, kW, kH};
  vimra::host::HitMask mask{kW, kH};

  PaintedApp() {
    auto& ids = app->hit_ids;
    // This comes before the first next(), so the ids drawn below are handed out after the
    // reservation has been made.
    ids.reserve(900);  // the reserved blocks of init
    app->search_box.emplace(ids.next());
    app->add_button.emplace(ids.next());
    app->compose_box.emplace(ids.next());
    app->blank_button_1.emplace(ids.next());
    app->link_button.emplace(ids.next());
    app->dove_button.emplace(ids.next());
    app->wave_button.emplace(ids.next());
    app->beam_button.emplace(ids.next());
    // set_rect takes the centre and then the size, as the rectangles in TintScene show: 500 ± 300
    // across and 60 ± 18 down is {200, 42, 800, 78} there. Passing a left and top edge here would
    // shift the widget by half its size.
    app->search_box->set_rect(500, 60, 600, 36);
    app->add_button->set_rect(850, 60, 40, 36);
    app->compose_box->set_rect(600, 740, 900, 60);
    app->blank_button_1->set_rect(100, 740, 40, 40);
    app->dove_button->set_rect(1150, 740, 40, 40);
    app->wave_button->set_rect(1100, 30, 120, 30);
    app->beam_button->set_rect(1100, 70, 120, 30);
    app->search_box->paint(renderer, canvas, std::nullopt, &mask, app->search_box->id);
    app->compose_box->paint(renderer, canvas, &mask, app->compose_box->id, std::nullopt);
    // The list holds pointers to the optionals, hence the double dereference. Each of the five has
    // been emplaced and given a rectangle above; a button added to this list needs both first.
    for (auto* b : {&app->add_button, &app->blank_button_1, &app->dove_button, &app->wave_button, &app->beam_button})
      vimra::paint::paint_squircle_button(**b, renderer, canvas, std::nullopt, &mask, (*b)->id);
    // Fifty friends; the open conversation is the last one's.
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(std::array<std::uint8_t, 32>{1}));
    for (int i = 0; i < 50; ++i) {
      qorvat::types::Contact c;
      // The first byte runs from 1 to 50, so the fifty identity keys differ from one another and
      // none is all zero.
      c.identity_key[0] = static_cast<std::uint8_t>(i + 1);
      c.online = true;
      c.chain_woven = true;
      app->contacts.push_back(c);
    }
    // This has to follow the loop, since back() on an empty list is undefined, and contact_token
    // is also handed the whole application, whose seed is set by now.
    app->open_conversation = qorvat::ui::contact_token(*app, app->contacts.back());
  }
};

void BM_FrameDamageReady(benchmark::State& state) {
  PaintedApp p;
  p.app->screen = Screen::ready();
  // The application is built and painted before the loop, so that cost is not timed. Nothing is
  // painted between calls, and DoNotOptimize keeps the compiler from dropping a result that is
  // otherwise unused.
  for (auto _ : state) benchmark::DoNotOptimize(p.app->frame_damage(kW, kH));
}
BENCHMARK(BM_FrameDamageReady);

void BM_FrameDamageConversation(benchmark::State& state) {
  PaintedApp p;
  p.app->screen = Screen::conversation();
  for (auto _ : state) benchmark::DoNotOptimize(p.app->frame_damage(kW, kH));
}
BENCHMARK(BM_FrameDamageConversation);

// A chrome layer of the window's size whose mask holds three widgets.
struct TintScene {
  vimra::host::ChromeLayer chrome{vimra::host::Viewport::of(kW, kH, 1.0f), 2, {1, 2, 3, 4}};
  std::vector<std::uint32_t> source = std::vector<std::uint32_t>(std::size_t{kW} * kH, 0xFF202020);
  std::vector<std::uint32_t> backing = std::vector<std::uint32_t>(std::size_t{kW} * kH, 0);
  vimra::host::HighlightTables tables;
  // This lives in the scene and not in the loop, so whatever one apply_highlights call leaves here
  // is passed to the next.
  std::vector<std::uint8_t> memory;

  TintScene() {
    tables.reset(1000);
    // These are the edges of the search box, the add button and the compose box as PaintedApp
    // places them. They do not overlap: the first ends at x = 800 and the second starts at 830.
    const PixelRect widgets[] = {{200, 42, 800, 78}, {830, 42, 870, 78}, {150, 710, 1050, 770}};
    // The ids written into the mask are 100, 101 and 102, the same numbers tint() uses as table
    // indices. Changing the base in one place breaks the link between a masked pixel and its tint.
    for (std::size_t i = 0; i < 3; ++i) {
      const PixelRect& r = widgets[i];
      vimra::host::fill_hit_rect(chrome.mask, static_cast<std::int64_t>(r.min_x), static_cast<std::int64_t>(r.min_y),
                                 static_cast<std::int64_t>(r.max_x), static_cast<std::int64_t>(r.max_y),
                                 static_cast<vimra::host::HitId>(100 + i));
    }
  }
  void tint() {
    // This list must stay equal to the one in the constructor, because entry 100 + i describes the
    // area that was filled with that id.
    const PixelRect widgets[] = {{200, 42, 800, 78}, {830, 42, 870, 78}, {150, 710, 1050, 770}};
    for (std::size_t i = 0; i < 3; ++i) {
      tables.tints[100 + i] = 0xF3F2F2;
      tables.rects[100 + i] = widgets[i];
    }
  }
};

void BM_HighlightsThreeTinted(benchmark::State& state) {
  TintScene s;
  s.tint();
  for (auto _ : state)
    benchmark::DoNotOptimize(vimra::host::apply_highlights(s.source, &s.chrome, {s.backing, kW, 0, 0}, s.tables, s.memory));
}
BENCHMARK(BM_HighlightsThreeTinted)->Unit(benchmark::kMicrosecond);

void BM_HighlightsNothingTinted(benchmark::State& state) {
  TintScene s;
  // tint() is not called here, so the tables stay as reset left them and the memory starts out
  // empty.
  for (auto _ : state)
    benchmark::DoNotOptimize(vimra::host::apply_highlights(s.source, &s.chrome, {s.backing, kW, 0, 0}, s.tables, s.memory));
}
BENCHMARK(BM_HighlightsNothingTinted);

}  // namespace
