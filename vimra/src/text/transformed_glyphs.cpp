/*
 * Keeps a short list of glyph images in order of recent use. A lookup moves its hit to the front
 * and an insertion goes in at the front, so the tail entry that gets dropped at the limit is the
 * least recently used one.
 */
#include "vimra/text/transformed_glyphs.hpp"

#include <algorithm>
#include <bit>

namespace vimra::text {

bool TransformedKey::same(const TransformedKey& other) const {
  // Comparing bits lets a NaN match itself and keeps 0.0 and -0.0 apart, which float equality
  // would not do.
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  if (glyph != other.glyph || bits(size) != bits(other.size)) return false;
  for (std::size_t i = 0; i < matrix.size(); ++i)
    if (bits(matrix[i]) != bits(other.matrix[i])) return false;
  return face == other.face;
}

const GlyphImage* TransformedGlyphList::find(const TransformedKey& key) {
  for (std::size_t j = 0; j < entries_.size(); ++j) {
    if (!entries_[j].key.same(key)) continue;
    if (j == 1) {
      std::swap(entries_[0], entries_[1]);
    } else if (j >= 2) {
      std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(j),
                  entries_.begin() + static_cast<std::ptrdiff_t>(j) + 1);
    }
    // The pointer refers to the front slot, so the next find or insert may put another image
    // there.
    return &entries_.front().image;
  }
  return nullptr;
}

const GlyphImage& TransformedGlyphList::insert(const TransformedKey& key, GlyphImage image) {
  if (entries_.size() >= kLimit) entries_.resize(kLimit - 1);
  entries_.insert(entries_.begin(), TransformedGlyph{key, std::move(image)});
  return entries_.front().image;
}

}  // namespace vimra::text
