// One frame, whole: the application paints the window into the framebuffer,
// which is then shown on every surface the window overlaps, at the window's
// place, and presented. Incremental frames, the finalize pass and the shadow
// build on this.

#include <algorithm>
#include <cmath>

#include "vimra/host/app.hpp"
#include "vimra/paint/numeric.hpp"

namespace vimra::host {
namespace {

// A canvas pixel (complemented, premultiplied channels) as a displayed one
// (plain premultiplied channels).
std::uint32_t displayed(std::uint32_t p) noexcept {
  const std::uint32_t a = p >> 24;
  auto channel = [&](int shift) {
    const std::uint32_t c = (p >> shift) & 0xFF;
    return (c > a ? 0 : a - c) << shift;
  };
  return a << 24 | channel(16) | channel(8) | channel(0);
}

std::int32_t nearest_i32(double v) noexcept {
  if (!(v == v)) return 0;
  const double r = std::round(v);
  return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

}  // namespace

void Host::present(SurfaceEntry& s) {
  const std::uint64_t n = static_cast<std::uint64_t>(s.presenter.width) * s.presenter.height;
  if (n != s.pixels.size()) return;
  s.presenter.sized = true;
  // A frame the shell cannot show is dropped; the next redraw tries again.
  (void)s.window->present(s.pixels, {static_cast<int>(s.presenter.width), static_cast<int>(s.presenter.height)});
}

void Host::redraw() {
  if (!home_exists() || !surfaces_[home_].ready) return;
  const std::shared_ptr<Window> home_window = surfaces_[home_].window;
  update_surface_wake();
  const std::size_t w = viewport_.width;
  const std::size_t h = viewport_.height;
  if (framebuffer_.size() != w * h) framebuffer_.assign(w * h, 0);
  if (mask_plane_.size() != w * h) mask_plane_.assign(w * h, 255);
  damage_ = {};
  full_redraw_ = false;
  std::fill(framebuffer_.begin(), framebuffer_.end(), 0);
  if (text_) {
    HostCtx ctx = make_ctx();
    ctx.clip = {0, 0, w, h};
    app_.render(framebuffer_, ctx);
  }
  for (std::size_t i : surfaces_overlapping_window()) {
    SurfaceEntry& s = surfaces_[i];
    s.woke = false;
    const std::uint32_t bw = std::max(1, nearest_i32(s.width * s.ratio));
    const std::uint32_t bh = std::max(1, nearest_i32(s.height * s.ratio));
    s.pixels.assign(static_cast<std::size_t>(bw) * bh, 0);
    const std::int32_t ox = nearest_i32((window_.x - s.origin_x) * s.ratio);
    const std::int32_t oy = nearest_i32((window_.y - s.origin_y) * s.ratio);
    const std::int32_t pw = nearest_i32(window_.width * s.ratio);
    const std::int32_t ph = nearest_i32(window_.height * s.ratio);
    // Each backing pixel takes the framebuffer pixel it falls on.
    const std::int64_t y0 = std::max<std::int64_t>(oy, 0), y1 = std::min<std::int64_t>(oy + std::int64_t{ph}, bh);
    const std::int64_t x0 = std::max<std::int64_t>(ox, 0), x1 = std::min<std::int64_t>(ox + std::int64_t{pw}, bw);
    for (std::int64_t y = y0; y < y1; ++y) {
      const std::size_t sy = std::min<std::size_t>(static_cast<std::size_t>((y - oy) / s.ratio), h - 1);
      for (std::int64_t x = x0; x < x1; ++x) {
        const std::size_t sx = std::min<std::size_t>(static_cast<std::size_t>((x - ox) / s.ratio), w - 1);
        s.pixels[static_cast<std::size_t>(y) * bw + static_cast<std::size_t>(x)] =
            displayed(framebuffer_[sy * w + sx]);
      }
    }
    if (s.presenter.width != bw || s.presenter.height != bh) s.presenter = {bw, bh, false};
    present(s);
  }
  last_redrawn_ = window_;
}

}  // namespace vimra::host
