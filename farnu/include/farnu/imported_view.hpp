#pragma once
// What the viewer shows of an imported image: the document with the import's
// view transform folded into the graph of its default view (where renderers
// read the orientation), and window pixels turned upright by an Exif
// orientation.

#include <cstdint>
#include <vector>

#include "farnu/import.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

// The imported document with the import's steps in its shown graph: a step the
// graph already holds keeps the graph's own, one it lacks goes in before the
// graph's own steps, and a document without a view gets one on its first plane.
// A baseline exposure the capture record lacks is carried into it.
qxd::VisualDocument document_with_view(ImportedImage image);

struct OrientedPixels {
  std::vector<std::uint32_t> pixels;
  std::uint64_t width = 0, height = 0;
};

// `pixels` (width × height, row by row) turned by an Exif orientation: 2 mirrors,
// 3 turns half way, 4 flips, 5 to 8 swap the sides. Any other orientation, or a
// buffer of another length, comes back as it is.
OrientedPixels orient_pixels(std::vector<std::uint32_t> pixels, std::uint64_t width, std::uint64_t height,
                             std::uint16_t orientation);

}  // namespace farnu
