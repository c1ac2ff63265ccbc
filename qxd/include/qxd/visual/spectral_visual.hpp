#pragma once
// A spectral image document as a visual document: track b0, span s0, the sensor
// plane plane.b0.s0.sensor, the chain graph g0 and the view v0, with the capture
// (make and model filled from the image), colour profile, provenance and foreign
// metadata carried over.

#include <optional>

#include "qxd/spectral_image/spectral_image.hpp"
#include "qxd/visual/document.hpp"
#include "qxd/visual/track_sections.hpp"

namespace qxd {

// An empty capture is dropped.
VisualDocument visual_from_spectral(const SpectralImage& image, const std::optional<VisualCapture>& capture,
                                    const VisualForeign& foreign);

// The profile as the document's characterization record.
Characterization characterization_of(const ColourProfile& profile);

}  // namespace qxd
