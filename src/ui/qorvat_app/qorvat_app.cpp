#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include <algorithm>

#include "primitives/random.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/paint_stats.hpp"

namespace qorvat::ui {

QorvatApp::QorvatApp(ServicesHandle shared, StartupFlags flags, JobWorker seal, JobWorker braid)
    : services(std::move(shared)),
      resident(flags.resident),
      unattended_reboot(flags.unattended_reboot),
      seal_worker(std::move(seal)),
      braid_worker(std::move(braid)),
      device_key_inputs(DeviceKeyInputs::of_this_machine()),
      ui_random([] {
        std::uint64_t v = 0;
        primitives::random_bytes(std::span(reinterpret_cast<std::uint8_t*>(&v), sizeof v));
        return v;
      }) {
  start_hidden = flags.launched_background;
}

bool poll_connectivity(QorvatApp& app) {
  if (!app.connectivity_rx) return false;
  const bool before = app.online;
  while (auto flag = app.connectivity_rx->try_recv()) app.online = *flag;
  return app.online != before;
}

void QorvatApp::render(std::span<std::uint32_t> pixels, vimra::host::HostCtx& ctx) {
  needs_redraw = false;
  if (chrome) chrome->mask.clear();
  const std::size_t w = ctx.viewport.width;
  const std::size_t h = ctx.viewport.height;
  vimra::paint::Canvas canvas(pixels, *ctx.damage, w, h);
  const vimra::paint::PixelRect clip = canvas.clip(ctx.clip);
  // The window covers its whole rectangle.
  if (ctx.mask_plane.size() >= w * h) {
    for (std::size_t y = clip.min_y; y < clip.max_y; ++y) {
      std::fill_n(ctx.mask_plane.begin() + static_cast<std::ptrdiff_t>(y * w + clip.min_x), clip.width(), 255);
    }
  }
  vimra::paint::fill_rect_under(canvas, static_cast<std::int64_t>(clip.min_x), static_cast<std::int64_t>(clip.min_y),
                                clip.width(), clip.height(), kBackdrop, clip);
  vimra::paint::count_paint();
}

void friendship_progress_rows(QorvatApp& app) {
  storage::friendship_progress_rows(app.friendships, app.conversations, *app.friendship_progress);
}

}  // namespace qorvat::ui
