#pragma once
// The application as init leaves it, over a vault bound to a test identity
// with a friend and a sibling, driven by scripted presses on the dispatcher's
// id blocks. Threads the presses start are held until the test runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "conversation_app_testing.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/paint/pixel_rect.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

class DispatchTest : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->init(ctx);
    app->lookup.query.reset();
    app->thread_starter = [this](std::string name, std::function<void()> body) {
      started.emplace_back(std::move(name), std::move(body));
      return true;
    };
    sign_in();
  }
  void TearDown() override {
    started.clear();
    app->lookup.query.reset();
    ConversationAppTest::TearDown();
  }

  vimra::host::HostRequest press(vimra::host::HitId hit, vimra::host::Modifiers modifiers = 0) {
    return app->dispatch_action(hit, modifiers, ctx);
  }
  // Runs the held thread `i`.
  void run(std::size_t i) { started.at(i).second(); }

  // One whole frame of the program's render: its pixels and coverage bytes.
  void render_whole_frame(std::vector<std::uint32_t>& pixels, std::vector<std::uint8_t>& coverage) {
    const std::size_t n = std::size_t{ctx.viewport.width} * ctx.viewport.height;
    pixels.assign(n, 0);
    coverage.assign(n, 255);
    vimra::paint::PixelRect damage;
    vimra::host::HostCtx f = ctx;
    f.clip = {0, 0, ctx.viewport.width, ctx.viewport.height};
    f.mask_plane = coverage;
    f.damage = &damage;
    app->render(pixels, f);
  }

  std::vector<std::pair<std::string, std::function<void()>>> started;
};

// The dispatcher's application with every embedded face, drawing whole frames
// whose text runs are recorded.
class DrawnFrameTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
    renderer.set_run_observer([this](const vimra::text::DrawnRun& r) { runs.push_back(r); });
  }
  void TearDown() override {
    renderer.set_run_observer({});
    DispatchTest::TearDown();
  }

  // One whole frame; `runs` holds what it drew.
  void frame() {
    runs.clear();
    render_whole_frame(pixels, coverage);
  }
  // The drawn run whose text is `text`, or null.
  const vimra::text::DrawnRun* drawn(std::string_view text) const {
    const auto it = std::ranges::find(runs, text, &vimra::text::DrawnRun::text);
    return it == runs.end() ? nullptr : &*it;
  }

  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> coverage;
  std::vector<vimra::text::DrawnRun> runs;
};

}  // namespace qorvat::ui
