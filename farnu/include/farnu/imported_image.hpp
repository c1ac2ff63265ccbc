#pragma once
// What import makes of any image file: an image document with what it is shown by.

#include <array>
#include <cstdint>
#include <optional>

#include "farnu/orientation.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

struct ImportedImage {
  qxd::VisualDocument document;
  std::optional<ViewTransform> view_transform;       // the steps the image is shown through
  std::optional<std::array<std::uint64_t, 4>> crop;  // x0, y0, x1, y1 (ends exclusive)
  float baseline_exposure = 0.0f;                    // EV
};

}  // namespace farnu
