#pragma once
// The window chrome's layer: the application's coverage planes of the chrome,
// the hit mask that painting fills and the pointer is resolved against, and the
// chrome's four buttons. The application owns it; the host reads its mask.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vimra/host/hit.hpp"
#include "vimra/host/viewport.hpp"
#include "vimra/widgets/chrome_button.hpp"

namespace vimra::host {

// One retained layer: its image (canvas form, width × height of the layer,
// kept between frames and repainted only when dirty) and its coverage values.
struct LayerPlane {
  std::vector<float> coverage;  // width × height values
  std::vector<std::uint32_t> pixels;
  bool dirty = true;
};

// Scratch pixel buffers a frame borrows and hands back, so frames after the
// first allocate nothing.
class BufferPool {
 public:
  // A buffer of n zero pixels.
  std::vector<std::uint32_t> take(std::size_t n);
  void give_back(std::vector<std::uint32_t> buffer);
  std::size_t held() const noexcept { return free_.size(); }

 private:
  std::vector<std::vector<std::uint32_t>> free_;
};

// A picture in canvas form shown behind the chrome.
struct ChromeBackdrop {
  std::vector<std::uint32_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The chrome's accent colour (canvas form) and whether it glows.
struct ChromeAccent {
  std::uint32_t colour = 0;
  bool lit = false;
  friend bool operator==(const ChromeAccent&, const ChromeAccent&) = default;
};

// One step of the chrome's composition: kind 0 composites the layer plane of
// that index; other kinds are the application's own passes.
struct CompositionEntry {
  std::uint8_t kind = 0;
  std::size_t plane = 0;
  friend bool operator==(const CompositionEntry&, const CompositionEntry&) = default;
};

class ChromeLayer {
 public:
  // A layer of the viewport's size with `planes` zero planes marked dirty, no
  // byte planes, a zero mask and the four chrome buttons with the given ids
  // (kinds 0 to 3 in that order).
  ChromeLayer(const Viewport& viewport, std::size_t planes, const std::array<HitId, 4>& button_ids);

  // The id in the mask at (truncated x, truncated y); 0 outside [0, width) ×
  // [0, height). A mask shorter than width × height is a broken invariant.
  HitId hit_at(float x, float y) const;

  // The toolkit's side of a viewport change: size and harmonic from the
  // viewport, every plane resized and cleared (and marked dirty), the byte
  // planes resized and cleared, the mask resized (new entries 0, the others
  // kept until the next paint), the viewport copied. A change of `maximised`
  // is stored and marks the chrome's own plane (the first) dirty.
  void on_viewport_changed(const Viewport& viewport, bool maximised);

  // Whether `id` is one of the four chrome buttons.
  bool is_chrome_button(HitId id) const noexcept;

  float width = 0;
  float height = 0;
  float harmonic = 0;  // 0 when width + height is 0
  std::vector<LayerPlane> planes;
  std::array<std::optional<std::vector<std::uint8_t>>, 2> byte_planes;
  HitMask mask;
  Viewport viewport;
  bool maximised = false;
  std::array<widgets::ChromeButton, 4> buttons;
  std::string title;
  // The badge's picture and its accent (an accent that is not lit shows dim).
  std::optional<ChromeBackdrop> backdrop;
  std::optional<ChromeAccent> accent;
  // The window has the keyboard focus; the border and the layer's colours follow it.
  bool focused = true;
  // The title control is held down.
  bool title_pressed = false;
  // Rows the badge and the title move by (the collapsing conversation header).
  float offset = 0;
  // Chrome style (0: the only one this program draws) and its off flag.
  std::uint32_t style = 0;
  bool off = false;
  // The layer's rows that hold anything, and the hit ids the layer wrote into
  // them, restored into the mask by frames that do not repaint the layer.
  std::size_t painted_rows = 0;
  std::vector<HitId> painted_ids;
  BufferPool pool;
  // The accent piece (accent and backdrop) must be painted again.
  bool accent_dirty = false;
  std::vector<CompositionEntry> composition;
};

// Writes the chrome element's `id` over the part of its soft edge that the
// element painted, row by row for rows [first_row, end_row): where the pixel at
// column x is not opaque and its mark has bit 7 set, and then outward (to the
// right when `rightward`, else to the left, within [min_x, max_x)) while each
// next pixel is not opaque, is marked and is at least as opaque as the one
// before. `pixels`, `marks` and `mask` are canvases of `width` columns; rows
// past the end of any of them are not touched.
void spread_hit_id(std::span<const std::uint32_t> pixels, std::span<const std::uint8_t> marks,
                   std::span<HitId> mask, std::size_t width, std::size_t x, bool rightward, HitId id,
                   std::size_t first_row, std::size_t end_row, std::size_t min_x,
                   std::size_t max_x) noexcept;

}  // namespace vimra::host
