#pragma once
// The XMP of a camera file: the attributes of the dravimol namespace a
// calibration writes (its characterisation's tier and class, the measured
// spectral response), and the capture record import builds from a file's tags.
// Nothing here fails loudly: missing, malformed or non-UTF-8 input is absent.

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "farnu/tiff_walk.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

// Whether `text` holds the word "dravimol" in any ASCII letter case.
bool mentions_dravimol(std::string_view text);

// The value of dravimol:{name}="..." (the first occurrence, double quotes only),
// with &quot; &lt; &gt; and then &amp; undone.
std::optional<std::string> xmp_attribute(std::string_view xmp, std::string_view name);

// The XMP bytes as text when they are valid UTF-8.
std::optional<std::string_view> xmp_text(base::ByteView xmp);

// The capture section of an imported image, with what it carries to the foreign
// section beside it.
struct CaptureRecord {
  qxd::VisualCapture capture;         // mode "single"; baseline 0 (raw import sets it)
  std::string profile_name;           // DNG ProfileName, empty when unknown
  std::string calibration_signature;  // DNG CameraCalibrationSignature, empty when unknown
  std::optional<base::Bytes> xmp, icc;
  friend bool operator==(const CaptureRecord&, const CaptureRecord&) = default;
};
CaptureRecord build_capture_record(const TiffCharacterization& tags);

// The spectral response of the attributes ResponseGrid ("start step n"), Response
// (rows of n numbers separated by ";"), ResponsePrior and ResponseLight (64
// hexadecimal digits; anything else leaves the light absent); absent at the first
// failure. A copy of the result is an independent clone.
std::optional<qxd::SpectralResponse> read_spectral_response(std::string_view xmp);

}  // namespace farnu
