#pragma once
// Glyph images from FreeType: hinted and cached by face, glyph, size and subpixel bins, or
// unhinted under a 2 x 2 transform and not cached. Colour bitmap strikes are scaled from
// the best strike to the size asked; colour images come out as straight RGBA.

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

#include "vimra/text/font_database.hpp"
#include "vimra/text/layout.hpp"

namespace vimra::text {

enum class ImageContent : std::uint8_t { mask, colour };

struct GlyphImage {
  std::int32_t left = 0;  // offset of the top-left pixel from the pen, x rightwards
  std::int32_t top = 0;   // and y upwards
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ImageContent content = ImageContent::mask;
  std::vector<std::uint8_t> data;  // rows of one byte (mask) or R, G, B, A (colour) per pixel
};

// (a, b, c, d): a point (u, v) of the outline, v upwards, goes to (a·u + b·v, c·u + d·v).
using GlyphMatrix = std::array<float, 4>;

struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const noexcept;
};

class GlyphRasteriser {
 public:
  static constexpr std::size_t kDefaultByteLimit = std::size_t{64} << 20;
  // Glyph images with more pixels than this are not made (about a 2048-pixel glyph).
  static constexpr std::size_t kMaxImagePixels = std::size_t{1} << 22;

  explicit GlyphRasteriser(std::size_t byte_limit = kDefaultByteLimit);

  // The hinted image of `key`, from the cache or rasterised into it; nullptr when the face
  // or glyph gives no image. The pointer holds until the next call.
  const GlyphImage* image(const FontDatabase& db, const GlyphKey& key);
  // The unhinted image of a glyph at `size` under `matrix`, without subpixel offset.
  std::optional<GlyphImage> transformed_image(const FontDatabase& db, FaceId face,
                                              std::uint16_t glyph, float size,
                                              const GlyphMatrix& matrix);

  std::size_t cached_bytes() const { return bytes_; }
  std::size_t cached_images() const { return index_.size(); }
  std::size_t byte_limit() const { return limit_; }

 private:
  struct Entry {
    GlyphKey key;
    std::optional<GlyphImage> image;
    std::size_t bytes;
  };

  std::size_t limit_;
  std::size_t bytes_ = 0;
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<GlyphKey, std::list<Entry>::iterator, GlyphKeyHash> index_;
};

}  // namespace vimra::text
