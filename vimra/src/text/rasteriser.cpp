/*
 * Renders glyphs through FreeType and keeps the results in a least-recently-used cache bounded in
 * bytes. image looks up a key and renders on a miss; transformed_image applies a matrix and
 * bypasses the cache. Both take outlines through render_loaded and bitmap faces through
 * strike_plane. Size and transform are state of the shared FT_Face, so they are set before each
 * load, and one face must not be used from two threads at once.
 */
#include "vimra/text/rasteriser.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <bit>
#include <cmath>

#include "colour_bitmap.hpp"

namespace vimra::text {
namespace {

constexpr std::size_t kEntryOverhead = sizeof(void*) * 8;

// FreeType's 16.16 fixed point: 1.5 becomes 98304.
FT_Fixed to_fixed(float v) { return static_cast<FT_Fixed>(std::lround(double{v} * 65536.0)); }

// Sizes FreeType can take (26.6 fixed point, a few thousand pixels at most).
bool usable_size(float size) { return std::isfinite(size) && size > 0 && size <= 16384; }

// The strike closest to `size` from above, else the largest.
int best_strike(FT_Face face, float size) {
  // Sizes are compared in 1/64 pixel. With strikes of 32, 64 and 128 pixels, size 50 starts at 32,
  // moves up to 64 because 32 is too small, and stays there because 128 is further off. Size 200
  // ends at 128. A face without strikes gives -1.
  int best = -1;
  FT_Pos best_ppem = 0;
  const FT_Pos wanted = static_cast<FT_Pos>(std::ceil(double{size} * 64));
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    FT_Pos ppem = face->available_sizes[i].y_ppem;
    bool better = best < 0 || (best_ppem < wanted ? ppem > best_ppem
                                                  : ppem >= wanted && ppem < best_ppem);
    if (better) {
      best = i;
      best_ppem = ppem;
    }
  }
  return best;
}

// The glyph's bitmap from the best strike of a bitmap face, scaled to `size`.
std::optional<ColourPlane> strike_plane(FT_Face face, std::uint16_t glyph, float size) {
  int strike = best_strike(face, size);
  if (strike < 0 || FT_Select_Size(face, strike) != 0) return std::nullopt;
  FT_Set_Transform(face, nullptr, nullptr);
  if (FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) != 0) return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  // Only BGRA strikes are taken here; another pixel mode counts as a failed glyph.
  if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA)
    return std::nullopt;
  float ppem = static_cast<float>(face->available_sizes[strike].y_ppem) / 64.0f;
  ColourPlane plane = plane_from_bgra(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
  return scale_plane(plane, size / ppem, GlyphRasteriser::kMaxImagePixels);
}

// Loads the glyph as an outline (or colour layers) and renders it, refusing images that
// would be too large.
std::optional<GlyphImage> render_loaded(FT_Face face, FT_Int32 load_flags, std::uint16_t glyph) {
  if (FT_Load_Glyph(face, glyph, load_flags | FT_LOAD_COLOR) != 0) return std::nullopt;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    // The control box, in 1/64 pixel, is tested before rendering because FT_Render_Glyph allocates
    // the bitmap. The 2 extra pixels leave room for rounding outwards to whole pixels.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    double w = double(box.xMax - box.xMin) / 64 + 2, h = double(box.yMax - box.yMin) / 64 + 2;
    if (w * h > double(GlyphRasteriser::kMaxImagePixels)) return std::nullopt;
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
    return std::nullopt;
  // Also covers glyphs that were loaded as bitmaps and so passed by the outline test.
  if (std::size_t{slot->bitmap.width} * slot->bitmap.rows > GlyphRasteriser::kMaxImagePixels)
    return std::nullopt;
  return image_from_bitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
}

std::optional<GlyphImage> rasterise_hinted(const Face& face, const GlyphKey& key) {
  FT_Face ft = face.ft_face();
  float size = std::bit_cast<float>(key.size_bits);
  if (!usable_size(size)) return std::nullopt;
  if (!face.scalable()) {
    auto plane = strike_plane(ft, key.glyph, size);
    if (!plane) return std::nullopt;
    return image_from_plane(*plane);
  }
  // At 72 dpi a point equals a pixel, so the size is in pixels.
  if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(double{size} * 64)), 72, 72) !=
      0)
    return std::nullopt;
  // A bin is a quarter pixel, 16 of FreeType's 64 units, so bin 3 shifts by 48. The vertical shift
  // is negated because FreeType's y axis points up.
  FT_Vector delta{static_cast<FT_Pos>(key.x_bin) * 16, -static_cast<FT_Pos>(key.y_bin) * 16};
  FT_Set_Transform(ft, nullptr, &delta);
  return render_loaded(ft, FT_LOAD_DEFAULT, key.glyph);
}

}  // namespace

std::size_t GlyphKeyHash::operator()(const GlyphKey& k) const noexcept {
  std::uint64_t h = k.face.index;
  h = h * 0x9E3779B97F4A7C15ull + k.glyph;
  h = h * 0x9E3779B97F4A7C15ull + k.size_bits;
  // Bins run from 0 to 3 and need two bits each, so the pair packs without overlap.
  h = h * 0x9E3779B97F4A7C15ull + (k.x_bin | k.y_bin << 2);
  h = h * 0x9E3779B97F4A7C15ull + k.flags;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

GlyphRasteriser::GlyphRasteriser(std::size_t byte_limit) : limit_(byte_limit) {}

// The pointer aims into a cache entry, which the next call may evict, so it must not be kept
// across calls. nullptr stands for an unknown face, a glyph that failed to render or an image too
// big for the cache.
const GlyphImage* GlyphRasteriser::image(const FontDatabase& db, const GlyphKey& key) {
  if (auto it = index_.find(key); it != index_.end()) {
    // Splicing moves the node without copying it, so the iterators in index_ stay valid.
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->image ? &*it->second->image : nullptr;
  }
  const Face* face = db.face(key.face);
  if (face == nullptr) return nullptr;
  // A failure is stored as an empty image, so the glyph is not rendered again at each request.
  std::optional<GlyphImage> image = rasterise_hinted(*face, key);
  std::size_t bytes = kEntryOverhead + sizeof(Entry) + (image ? image->data.size() : 0);
  if (bytes > limit_) return nullptr;  // never fits: not kept
  lru_.push_front(Entry{key, std::move(image), bytes});
  index_.emplace(key, lru_.begin());
  bytes_ += bytes;
  // The new entry is at the front and fits the limit by itself, so eviction from the back stops
  // before reaching it.
  while (bytes_ > limit_) {
    Entry& last = lru_.back();
    bytes_ -= last.bytes;
    index_.erase(last.key);
    lru_.pop_back();
  }
  const Entry& front = lru_.front();
  return front.image ? &*front.image : nullptr;
}

std::optional<GlyphImage> GlyphRasteriser::transformed_image(const FontDatabase& db, FaceId id,
                                                             std::uint16_t glyph, float size,
                                                             const GlyphMatrix& m) {
  const Face* face = db.face(id);
  if (face == nullptr || !usable_size(size)) return std::nullopt;
  // The bound keeps the 16.16 values within 32 bits: 10000 * 65536 is about 655 million.
  for (float v : m)
    if (!std::isfinite(v) || std::fabs(v) > 1e4f) return std::nullopt;
  FT_Face ft = face->ft_face();
  if (FT_HAS_FIXED_SIZES(ft) && !face->scalable()) {
    auto plane = strike_plane(ft, glyph, size);
    if (!plane) return std::nullopt;
    auto turned = transform_plane(*plane, m, kMaxImagePixels);
    if (!turned) return std::nullopt;
    return image_from_plane(*turned);
  }
  if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(double{size} * 64)), 72, 72) !=
      0)
    return std::nullopt;
  FT_Matrix matrix{to_fixed(m[0]), to_fixed(m[1]), to_fixed(m[2]), to_fixed(m[3])};
  FT_Set_Transform(ft, &matrix, nullptr);
  // Hinting fits an outline to the upright pixel grid, which no longer matches once the matrix has
  // turned it.
  auto image = render_loaded(ft, FT_LOAD_NO_HINTING, glyph);
  // A transform stays on the face until it is replaced, so it is cleared for later loads.
  FT_Set_Transform(ft, nullptr, nullptr);
  return image;
}

}  // namespace vimra::text
