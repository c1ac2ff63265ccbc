// Two applications as friends, B on its Ready screen: A's message lands in a
// conversation B does not show, and B's list shows it on the next frame.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/paint/colour.hpp"

namespace qorvat::testing {
namespace {

class ReadyListLive : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
    start(a, 0x61);
    start(b, 0x62);
    befriend(a, b);
    befriend(b, a);
    viewport = vimra::host::Viewport::of(1280, 800, 1.0f);
    size_window(*b.app, viewport);
    b.app->screen = ui::Screen::ready();
  }
  void frame() { render_frame(*b.app, {viewport, renderer, pixels, coverage}); }
  std::uint32_t pixel(std::size_t x, std::size_t y) const { return pixels.at(y * viewport.width + x); }

  // Where the unread ring of B's row for A shows: between the link ring and
  // the ring's own edge, left of the avatar, on the row's middle.
  std::pair<std::size_t, std::size_t> ring_spot() const {
    const vimra::host::HitId row = b.app->blocks.contact_row_hit_base;
    const std::size_t x = viewport.width / 2;
    std::optional<std::size_t> top, bottom;
    for (std::size_t y = 0; y < viewport.height; ++y) {
      if (b.app->chrome->mask.at(x, y) != row) continue;
      if (!top) top = y;
      bottom = y;
    }
    EXPECT_TRUE(top) << "no row for A on B's list";
    const ui::ReadyMetrics m = ui::ready_metrics(viewport.width, viewport.height, viewport.zoom);
    const float e = m.radius;
    const float gap = std::max(0.1f * e, 2.0f) + 1.0f;
    const float cx = static_cast<float>(m.margin) + 1.5f * e;
    const float cy = static_cast<float>(top.value_or(0) + bottom.value_or(0) + 1) / 2.0f;
    return {static_cast<std::size_t>(cx - e - 2.0f * gap), static_cast<std::size_t>(cy)};
  }

  Peer a, b;
  vimra::text::TextRenderer renderer;
  vimra::host::Viewport viewport;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> coverage;
};

TEST_F(ReadyListLive, AMessageWhileBShowsReadyRingsItsRowOnTheNextFrame) {
  b.app->tick(b.ctx);
  frame();
  frame();
  const auto [x, y] = ring_spot();
  const std::uint32_t ring = vimra::paint::under(0, ui::theme::kUnreadRing);
  ASSERT_NE(pixel(x, y), ring) << "read before the message";

  // A displayed frame's time passes: the tick's redraw is not held for the next frame.
  clock.advance(qorvat::app::kFrameInterval);
  write(a, qxd::OrvenTime::now(clock), "are you coming?");
  bool asked = false;
  ASSERT_TRUE(base::testing::eventually([&] {
    a.app->tick(a.ctx);
    b.app->needs_redraw = false;
    asked = b.app->tick(b.ctx);
    return rows_with(b, "are you coming?") == 1;
  })) << "B never took A's message";
  EXPECT_TRUE(asked) << "the tick that took the row asked for no frame";
  EXPECT_TRUE(b.app->needs_redraw);
  ASSERT_TRUE(b.app->screen.is(ui::ScreenTag::ready));

  frame();
  EXPECT_EQ(pixel(x, y), ring) << "no unread ring on the frame after the message";
}

}  // namespace
}  // namespace qorvat::testing
