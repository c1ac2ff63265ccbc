#pragma once
// Glyph images rasterised under a rotation, slant or stretch, most recently used first.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vimra/text/font_database.hpp"
#include "vimra/text/rasteriser.hpp"

namespace vimra::text {

struct TransformedKey {
  FaceId face;
  std::uint16_t glyph = 0;
  float size = 0;
  GlyphMatrix matrix{};

  // Equal when face and glyph are and size and matrix are bit for bit.
  bool same(const TransformedKey& other) const;
};

struct TransformedGlyph {
  TransformedKey key;
  GlyphImage image;
};

class TransformedGlyphList {
 public:
  static constexpr std::size_t kLimit = 1024;
  static constexpr std::size_t kInitialCapacity = 64;

  TransformedGlyphList() { entries_.reserve(kInitialCapacity); }

  // The image under `key`, its entry moved to the front; nullptr on a miss.
  const GlyphImage* find(const TransformedKey& key);
  // Puts a new entry at the front, dropping the least recently used beyond the limit.
  const GlyphImage& insert(const TransformedKey& key, GlyphImage image);

  const std::vector<TransformedGlyph>& entries() const { return entries_; }

 private:
  std::vector<TransformedGlyph> entries_;
};

}  // namespace vimra::text
