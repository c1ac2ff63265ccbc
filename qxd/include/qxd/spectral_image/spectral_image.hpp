#pragma once
// The spectral image document: one multi-channel sensor capture in the section
// "spectral_image" (a bit-packed sample tensor, per-channel levels and names, a
// mosaic or planar layout, make and model), with optional sections for the
// channels' response curves, provenance, colour profile and view transform.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/payloads.hpp"
#include "qxd/spectral_image/field_readers.hpp"
#include "qxd/visual/colour_profile.hpp"
#include "qxd/visual/document.hpp"

namespace qxd {

struct SpectralChannel {
  std::string name;
  std::optional<ResponseCurve> response;
  friend bool operator==(const SpectralChannel&, const SpectralChannel&) = default;
};

struct ImageProvenance {
  std::optional<std::string> handle;
  std::optional<Hash32> calibration_hash, camera_oxq, identity;
  friend bool operator==(const ImageProvenance&, const ImageProvenance&) = default;
};

struct ViewOp {
  std::string name;
  IdtClass idt_class = IdtClass::absolute;
  std::vector<float> params;
  friend bool operator==(const ViewOp&, const ViewOp&) = default;
};

struct SpectralViewTransform {
  std::string space;
  std::vector<ViewOp> ops;
  friend bool operator==(const SpectralViewTransform&, const SpectralViewTransform&) = default;
};

// The channel count is the length of `channels`, `black` and `white` (equal); the
// samples are kept as stored, not compared with the sizes.
struct SpectralImage {
  std::uint64_t width = 0, height = 0;
  std::vector<SpectralChannel> channels;
  std::vector<float> black, white;
  std::optional<CfaPattern> cfa;  // present exactly for the "mosaic" layout
  BitPackedTensor samples;
  std::optional<std::string> make, model;
  ImageProvenance provenance;
  std::optional<ColourProfile> colour_profile;
  std::optional<SpectralViewTransform> view_transform;
  friend bool operator==(const SpectralImage&, const SpectralImage&) = default;
};

// The whole document, magic included; no hash or signature is checked. A mosaic's
// `cfa` must be a tile of at least two non-zero dimensions holding their product.
ImageRead<SpectralImage> parse_spectral_image(base::ByteView bytes);

// handle, calibration_hash, camera_oxq and identity; a value of the wrong kind or
// length leaves its item absent.
ImageProvenance parse_provenance(std::span<const QxdField> fields);

}  // namespace qxd
