#include "vimra/host/chrome_widget.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "vimra/paint/numeric.hpp"

namespace vimra::host {
namespace {

float harmonic_of(float w, float h) noexcept { return w + h == 0 ? 0.0f : (w + w) * h / (w + h); }

std::size_t pixel_count(float w, float h) {
  auto n = paint::checked_mul(paint::trunc_sat<std::uint64_t>(w), paint::trunc_sat<std::uint64_t>(h));
  if (!n) base::fatal("chrome layer: pixel count overflows");
  return static_cast<std::size_t>(*n);
}

std::uint8_t alpha(std::uint32_t p) noexcept { return static_cast<std::uint8_t>(p >> 24); }

}  // namespace

ChromeLayer::ChromeLayer(const Viewport& vp, std::size_t plane_count,
                         const std::array<HitId, 4>& button_ids)
    : viewport(vp) {
  width = static_cast<float>(vp.width);
  height = static_cast<float>(vp.height);
  harmonic = harmonic_of(width, height);
  const std::size_t n = pixel_count(width, height);
  planes.resize(plane_count);
  for (LayerPlane& p : planes) p.coverage.assign(n, 0.0f);
  mask.resize(paint::trunc_size(width), paint::trunc_size(height));
  for (std::size_t i = 0; i < 4; ++i) {
    buttons[i].hit_id = button_ids[i];
    buttons[i].kind = static_cast<std::uint8_t>(i);
  }
}

HitId ChromeLayer::hit_at(float x, float y) const {
  if (!(x >= 0 && x < width && y >= 0 && y < height)) return kNoHit;
  const std::size_t xi = paint::trunc_size(x);
  const std::size_t yi = paint::trunc_size(y);
  const std::size_t w = paint::trunc_size(width);
  const std::size_t index = yi * w + xi;
  if (index >= mask.ids().size()) {
    base::fatal(base::format("chrome hit mask: index {} out of range for length {}", index,
                             mask.ids().size()));
  }
  return mask.ids()[index];
}

void ChromeLayer::on_viewport_changed(const Viewport& vp, bool is_maximised) {
  width = static_cast<float>(vp.width);
  height = static_cast<float>(vp.height);
  harmonic = harmonic_of(width, height);
  const std::size_t n = pixel_count(width, height);
  for (LayerPlane& p : planes) {
    p.coverage.assign(n, 0.0f);
    if (!p.pixels.empty()) p.pixels.assign(n, 0);
    p.dirty = true;
  }
  painted_rows = 0;
  painted_ids.clear();
  for (auto& bytes : byte_planes) {
    if (bytes) bytes->assign(n, 0);
  }
  // Entries that stay keep their ids until the next paint rewrites the mask.
  const std::size_t w = paint::trunc_size(width);
  const std::size_t h = paint::trunc_size(height);
  if (mask.width() != w || mask.height() != h) {
    HitMask grown(w, h);
    const std::size_t keep = std::min(grown.ids().size(), mask.ids().size());
    std::copy_n(mask.ids().begin(), keep, grown.ids().begin());
    mask = std::move(grown);
  }
  viewport = vp;
  if (is_maximised != maximised) {
    maximised = is_maximised;
    if (!planes.empty()) planes.front().dirty = true;
  }
}

std::vector<std::uint32_t> BufferPool::take(std::size_t n) {
  if (free_.empty()) return std::vector<std::uint32_t>(n, 0);
  std::vector<std::uint32_t> b = std::move(free_.back());
  free_.pop_back();
  b.assign(n, 0);
  return b;
}

void BufferPool::give_back(std::vector<std::uint32_t> buffer) {
  if (free_.size() < 4) free_.push_back(std::move(buffer));
}

bool ChromeLayer::is_chrome_button(HitId id) const noexcept {
  if (id == kNoHit) return false;
  return std::any_of(buttons.begin(), buttons.end(), [id](const auto& b) { return b.hit_id == id; });
}

void spread_hit_id(std::span<const std::uint32_t> pixels, std::span<const std::uint8_t> marks,
                   std::span<HitId> mask, std::size_t width, std::size_t x, bool rightward, HitId id,
                   std::size_t first_row, std::size_t end_row, std::size_t min_x,
                   std::size_t max_x) noexcept {
  if (x < min_x || x >= max_x || width == 0 || first_row >= end_row) return;
  max_x = std::min(max_x, width);
  if (x >= max_x) return;
  const std::size_t rows = std::min({pixels.size(), marks.size(), mask.size()}) / width;
  end_row = std::min(end_row, rows);
  auto takes = [&](std::size_t i) { return alpha(pixels[i]) != 255 && (marks[i] & 0x80) != 0; };
  for (std::size_t y = first_row; y < end_row; ++y) {
    const std::size_t row = y * width;
    if (!takes(row + x)) continue;
    mask[row + x] = id;
    std::uint8_t previous = alpha(pixels[row + x]);
    if (rightward) {
      for (std::size_t c = x + 1; c < max_x; ++c) {
        const std::size_t i = row + c;
        if (!takes(i) || alpha(pixels[i]) < previous) break;
        mask[i] = id;
        previous = alpha(pixels[i]);
      }
    } else {
      for (std::size_t c = x; c > min_x;) {
        --c;
        const std::size_t i = row + c;
        if (!takes(i) || alpha(pixels[i]) < previous) break;
        mask[i] = id;
        previous = alpha(pixels[i]);
      }
    }
  }
}

}  // namespace vimra::host
