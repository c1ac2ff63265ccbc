#pragma once
// The Ready screen: the own avatar, the search row, the filter pills and the
// scrolling list of friends and groups, each row a disc with its link ring
// (and the unread ring), and its wrapped name in the party colour.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// The screen's measures for a window of w × h at `zoom`: the scale s, the
// whole-pixel steps ⌊k·s⌋ it uses, the side margin, the content width, the
// row unit, the row avatar's diameter and radius.
struct ReadyMetrics {
  float s = 0;
  std::size_t width = 0, height = 0;
  std::size_t margin = 0, inner = 0;
  std::size_t at_1_5 = 0, at_6_5 = 0, at_7 = 0, at_8_5 = 0, at_10 = 0, at_10_25 = 0, at_10_75 = 0, at_11 = 0;
  std::size_t row_unit = 1, diameter = 0;
  float radius = 0;
};
ReadyMetrics ready_metrics(std::size_t width, std::size_t height, float zoom) noexcept;

// A row's height for its number of name lines: rU + 0.625·rU per extra line, rounded.
std::size_t ready_row_height(const ReadyMetrics& m, std::size_t lines) noexcept;

// The largest scroll: the header, the pills and two row units above the rows'
// heights, less the window's height, floored at 0.
std::int64_t ready_scroll_limit(const ReadyMetrics& m, float pill_rows_height, std::size_t rows_height) noexcept;

// A picture made for one side, kept until the side or its source changes
// (the stored avatar's bytes, none for the noise picture) or the noise seed.
struct ScaledPicture {
  std::size_t side = 0;
  const void* source = nullptr;
  std::uint64_t fingerprint = 0;  // of the source's bytes: a picture written over the same buffer is seen
  std::uint64_t seed = 0;
  base::Bytes rgb;
};

// The picture kept in `slot` for `side`: the stored avatar scaled (and its
// colours converted for the window) when it has the stored size, else the
// noise picture of `seed`; made again only when one of them changes.
const base::Bytes& picture_for(ScaledPicture& slot, const base::Bytes* avatar, std::uint64_t seed, std::size_t side);

// Writes `id` on the pixels of [x0, x1) × [y0, y1) the canvas has not yet made opaque.
void mark_under(vimra::host::HitMask* mask, const vimra::paint::Canvas& canvas, vimra::host::HitId id, std::int64_t x0,
                std::int64_t y0, std::int64_t x1, std::int64_t y1);

// The glow of pressed text: `lines` drawn as coverage centred in the band
// [top, top + h) (`pitch` apart, left edge x), spread sideways and up and
// down, then raising the alpha of every pixel within the clip not yet opaque.
void draw_lines_glow(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                     const vimra::paint::PixelRect& clip, std::span<const std::string> lines, float top, float h,
                     float x, float pitch, float size, std::uint16_t weight);

// Names wrapped for a width at a size and weight, each wrapped once.
class WrapCache {
 public:
  using Lines = std::vector<std::string>;
  const Lines& lines(vimra::text::TextRenderer& renderer, const std::string& text, float size, std::uint16_t weight,
                     float width);
  std::size_t wraps() const { return wraps_; }

 private:
  std::map<std::tuple<std::string, float, std::uint16_t, float>, Lines> cache_;
  std::size_t wraps_ = 0;
};

// What the screen keeps between frames.
struct ReadyView {
  // The pills' height the last frame measured; a change of more than half a
  // pixel asks for another layout pass.
  float pill_rows_height = 0;
  bool relayout = false;
  ScaledPicture own_avatar;
  std::map<std::array<std::uint8_t, 32>, ScaledPicture> contact_avatars;  // by contact id
  ScaledPicture panel_avatar;  // the contact panel's large disc
  WrapCache names;
};

// Draws the screen under the frame's chrome, writes its ids into `mask` (when
// given) and clamps `ready_scroll`.
void draw_ready_screen(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                       vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip, float zoom,
                       vimra::host::HitId pressed);

}  // namespace qorvat::ui
