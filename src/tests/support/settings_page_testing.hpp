#pragma once
// A signed-out application, initialised at 900 × 600, showing one page of the
// Settings screen through its own render; with the page's layout, the mask
// under a point and the runs drawn.

#include <algorithm>
#include <string>
#include <vector>

#include "app_testing.hpp"
#include "text_testing.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"

namespace qorvat::testing {

class SettingsPageTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    app->chrome.reset();
    vimra::host::HostCtx ctx;
    ctx.viewport = vimra::host::Viewport::of(900, 600, 1.0f);
    ctx.text = &renderer;
    app->init(ctx);
    ASSERT_NE(app->blocks.settings_page_hit_base, vimra::host::kNoHit);
    resize(900, 600);
    decimal.emplace(10);
  }
  void TearDown() override {
    decimal.reset();
    ScreenTest::TearDown();
  }
  void show(ui::SettingsPage page) { app->screen = ui::Screen::settings(static_cast<std::uint8_t>(page)); }
  ui::SettingsLayout layout() const {
    return ui::settings_layout(static_cast<float>(viewport.width), static_cast<float>(viewport.height),
                               viewport.zoom);
  }
  vimra::host::HitId hit_at(float x, float y) const {
    return hit(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
  }
  vimra::host::HitId page_hit(vimra::host::HitId slot) const {
    return static_cast<vimra::host::HitId>(app->blocks.settings_page_hit_base + slot);
  }
  // Every recorded run with exactly this text.
  std::vector<const vimra::text::DrawnRun*> runs_of(std::string_view text) const {
    std::vector<const vimra::text::DrawnRun*> out;
    for (const auto& r : runs) {
      if (r.text == text) out.push_back(&r);
    }
    return out;
  }
  // The first run whose text starts with `prefix` (a wrapped paragraph's first line).
  const vimra::text::DrawnRun* run_starting(std::string_view prefix) const {
    for (const auto& r : runs) {
      if (r.text.starts_with(prefix)) return &r;
    }
    return nullptr;
  }
  // Keeps the view data a test set: the pre stage does nothing.
  void hold_view_data() {
    app->frame_preparers = {[](ui::QorvatApp&, const vimra::host::HostCtx&) {}};
  }

  // Numbers in the decimal base, whatever the application's init chose.
  std::optional<BaseScope> decimal;
};

}  // namespace qorvat::testing
