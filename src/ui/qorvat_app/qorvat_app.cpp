#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include <algorithm>

#include "primitives/random.hpp"
#include "qorvat/ui/qorvat_app/screen_paint.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/paint_stats.hpp"

namespace qorvat::ui {

std::function<std::uint64_t()> jitter_generator() {
  // Timer jitter needs spread, not secrecy: one seed from the system, then
  // SplitMix64, so a draw costs no system call.
  std::uint64_t state = 0;
  primitives::random_bytes(std::span(reinterpret_cast<std::uint8_t*>(&state), sizeof state));
  return [state]() mutable {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
}

QorvatApp::QorvatApp(ServicesHandle shared, StartupFlags flags, JobWorker seal, JobWorker braid)
    : services(std::move(shared)),
      resident(flags.resident),
      unattended_reboot(flags.unattended_reboot),
      seal_worker(std::move(seal)),
      braid_worker(std::move(braid)),
      device_key_inputs(DeviceKeyInputs::of_this_machine()),
      ui_random(jitter_generator()) {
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
  chord_held_at_render = chord_held(chord_keys, clock().monotonic_now());
  const std::size_t w = ctx.viewport.width;
  const std::size_t h = ctx.viewport.height;
  vimra::paint::Canvas canvas(pixels, *ctx.damage, w, h);
  const vimra::paint::PixelRect clip = canvas.clip(ctx.clip);
  // Only the clip is repainted: the mask keeps the ids of the widgets outside
  // it, whose highlights and clicks still need them.
  vimra::host::HitMask* mask =
      chrome && chrome->mask.width() == w && chrome->mask.height() == h ? &chrome->mask : nullptr;
  if (mask != nullptr) {
    vimra::host::fill_hit_rect(*mask, static_cast<std::int64_t>(clip.min_x), static_cast<std::int64_t>(clip.min_y),
                               static_cast<std::int64_t>(clip.max_x), static_cast<std::int64_t>(clip.max_y),
                               vimra::host::kNoHit);
  }
  if (!clip.empty()) {
    // The window covers its whole rectangle.
    if (ctx.mask_plane.size() >= w * h) {
      for (std::size_t y = clip.min_y; y < clip.max_y; ++y) {
        std::fill_n(ctx.mask_plane.begin() + static_cast<std::ptrdiff_t>(y * w + clip.min_x), clip.width(), 255);
      }
    }
    if (ctx.text != nullptr) paint_screen_widgets(*this, canvas, *ctx.text, mask, clip);
    vimra::paint::fill_rect_under(canvas, static_cast<std::int64_t>(clip.min_x),
                                  static_cast<std::int64_t>(clip.min_y), clip.width(), clip.height(), kBackdrop, clip);
    vimra::paint::count_paint();
  }
  pending_scroll = 0;
  scroll_request.reset();
}

void friendship_progress_rows(QorvatApp& app) {
  storage::friendship_progress_rows(app.friendships, app.conversations, *app.friendship_progress);
}

}  // namespace qorvat::ui
