// A decoded mosaic raw as an image document: the sensor plane b0.s0.sensor with
// its tile, levels, crop and orientation, laid out as every sensor document is
// (qxd::visual_from_spectral), with the colour profile and the capture record.

#include "hespur/raw_import.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/utf8.hpp"
#include "farnu/idt.hpp"
#include "farnu/orientation.hpp"
#include "farnu/xmp.hpp"
#include "qxd/visual/spectral_visual.hpp"

namespace hespur {

namespace {

// A camera text without its trailing NULs and surrounding white space.
std::string camera_text(const std::string& text) {
  std::string_view t = text;
  while (!t.empty() && t.back() == '\0') t.remove_suffix(1);
  return base::utf8_lossy(base::trim_white_space(t));
}

std::vector<qxd::SpectralChannel> channel_names(unsigned channels) {
  std::vector<qxd::SpectralChannel> out;
  for (unsigned i = 0; i < channels; ++i) {
    // Three channels are named R, G and B; a count of four gives ch0 to ch3.
    out.push_back({channels == 3 ? std::string(1, "RGB"[i]) : base::format("ch{}", i), std::nullopt});
  }
  return out;
}

// A sample above the largest value of the depth is clipped there: packing keeps only
// the low bits, which would turn a hot pixel dark.
void clip_samples(std::vector<std::uint16_t>& samples, unsigned depth) {
  // Depth 12 gives 4095, so a sample of 5000 becomes 4095 instead of the 904 its low 12 bits would
  // leave. The depth must not exceed 16, the width of a sample.
  const auto top = static_cast<std::uint16_t>((1u << depth) - 1);
  for (std::uint16_t& s : samples) s = std::min(s, top);
}

// The maker's crop when it is not empty and lies inside the image.
std::optional<std::array<std::uint32_t, 4>> crop_inside(const RawImage& raw) {
  if (!raw.maker_crop) return std::nullopt;
  const CropRect& c = *raw.maker_crop;
  // Summed in 64 bits, so an origin and size near the 32-bit limit cannot wrap round and pass the
  // test. A crop that ends exactly at the edge is accepted: 8 + 92 in an image 100 wide.
  const std::uint64_t right = std::uint64_t{c.x} + c.width, bottom = std::uint64_t{c.y} + c.height;
  if (c.width == 0 || c.height == 0 || right > raw.width || bottom > raw.height) return std::nullopt;
  return std::array<std::uint32_t, 4>{c.x, c.y, c.width, c.height};
}

float baseline_exposure(const farnu::TiffCharacterization* tags) {
  // No tags, no exposure tag and a zero denominator all give 0. Otherwise the division is done in
  // double, so 1/2 gives 0.5.
  if (!tags || !tags->baseline_exposure || tags->baseline_exposure->den == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(tags->baseline_exposure->num) / tags->baseline_exposure->den);
}

// Copies from the profile instead of moving, since raw_mosaic_document still needs it afterwards
// for the document's characterization.
std::optional<qxd::ColourProfile> as_colour_profile(const std::optional<farnu::ColourProfile>& c) {
  if (!c) return std::nullopt;
  qxd::ColourProfile p;
  p.target = c->target;
  p.entries = c->patches;
  p.dng1 = c->dng1;
  p.dng2 = c->dng2;
  return p;
}

}  // namespace

// Works in two stages: visual_from_spectral lays the document out from an image without samples,
// then the first plane receives the packed samples and their depth, crop and orientation. `raw` is
// taken by value because its samples are clipped in place and then freed. `tags` may be null.
std::expected<qxd::VisualDocument, std::string> raw_mosaic_document(RawImage raw, const farnu::TiffCharacterization* tags) {
  const std::uint64_t tile = std::uint64_t{raw.cfa_rows} * raw.cfa_cols;
  // Besides matching tile and pattern, this keeps the pattern from being empty, which the
  // max_element below relies on.
  if (tile == 0 || tile != raw.cfa_pattern.size()) {
    return std::unexpected(base::format("CFA tile {}×{} doesn't match pattern length {}", raw.cfa_rows, raw.cfa_cols,
                                        raw.cfa_pattern.size()));
  }
  std::uint64_t pixels = 0;
  // Exactly one sample per pixel is accepted, and a product that overflows 64 bits is refused as
  // well.
  if (__builtin_mul_overflow(raw.width, raw.height, &pixels) || raw.samples.size() != pixels) {
    return std::unexpected(
        base::format("mosaic pixel count {} != {}×{}", raw.samples.size(), raw.width, raw.height));
  }
  // The highest colour index plus one: a pattern of 0 1 1 2 gives 3 channels, with both 1s sharing
  // a channel.
  const unsigned channels = *std::max_element(raw.cfa_pattern.begin(), raw.cfa_pattern.end()) + 1u;
  // settle_levels leaves 0 effective bits for a white level of 0; that, like anything above 16,
  // falls back to the full 16 bits.
  const unsigned depth = raw.effective_bits >= 1 && raw.effective_bits <= 16 ? raw.effective_bits : 16;

  const std::string make = camera_text(raw.make), model = camera_text(raw.model);
  farnu::CameraRawColour colour;
  colour.color_matrix1 = raw.color_matrix_1;
  colour.color_matrix2 = raw.color_matrix_2;
  colour.camera_calibration1 = raw.camera_calibration_1;
  colour.camera_calibration2 = raw.camera_calibration_2;
  colour.illuminant1 = raw.illuminant_1;
  colour.illuminant2 = raw.illuminant_2;
  colour.make = raw.make;
  colour.model = raw.model;
  colour.colours = channels;
  std::optional<farnu::ColourProfile> profile = farnu::camera_raw_profile(colour, tags);

  // The sensor document's layout without its samples, which are moved in after.
  qxd::SpectralImage image;
  image.width = raw.width;
  image.height = raw.height;
  image.channels = channel_names(channels);
  image.black.assign(channels, raw.black_level);
  image.white.assign(channels, raw.white_level);
  image.cfa = qxd::CfaPattern{{raw.cfa_rows, raw.cfa_cols}, base::Bytes(raw.cfa_pattern.begin(), raw.cfa_pattern.end())};
  image.make = make;
  image.model = model;
  image.colour_profile = as_colour_profile(profile);
  if (auto view = farnu::orientation_view_transform(raw.orientation)) {
    qxd::SpectralViewTransform t{view->space, {}};
    for (const farnu::ViewOp& op : view->ops) t.ops.push_back({op.name, op.idt_class, op.params});
    image.view_transform = std::move(t);
  }

  // An empty characterization takes the place of missing tags, so the record is built the same way
  // in both cases. Make, model and baseline are then set over what it holds.
  const farnu::CaptureRecord record = farnu::build_capture_record(tags ? *tags : farnu::TiffCharacterization{});
  qxd::VisualCapture capture = record.capture;
  capture.make = make;
  capture.model = model;
  capture.baseline = baseline_exposure(tags);
  const qxd::VisualForeign foreign{record.profile_name, record.calibration_signature, record.xmp, record.icc};

  qxd::VisualDocument doc = qxd::visual_from_spectral(image, capture, foreign);
  qxd::VisualPlane& plane = doc.planes.front();
  clip_samples(raw.samples, depth);
  plane.samples = qxd::BitPackedTensor::from_u16_samples({raw.height, raw.width}, static_cast<std::uint8_t>(depth),
                                                         raw.samples);
  // Swapping with an empty vector releases the 16-bit buffer now, where clear() would keep its
  // capacity until `raw` is dropped.
  std::vector<std::uint16_t>().swap(raw.samples);
  plane.depth = static_cast<std::uint8_t>(depth);
  plane.maker_crop = crop_inside(raw);
  // Values outside 2 to 8, such as the 9 that read_raw_ifd treats as replaceable, become 1, the
  // upright orientation.
  plane.orientation = raw.orientation >= 2 && raw.orientation <= 8 ? raw.orientation : 1;
  if (profile) doc.characterization = std::move(*profile);

  if (tags && tags->xmp) {
    if (auto text = farnu::xmp_text(*tags->xmp)) {
      if (auto response = farnu::read_spectral_response(*text)) {
        // A spectral response can be present when no colour profile was found, so a
        // characterization is made to carry it.
        if (!doc.characterization) doc.characterization.emplace();
        doc.characterization->response = std::move(*response);
      }
    }
  }
  return doc;
}

std::expected<RawImport, std::string> import_camera_raw(const std::filesystem::path& path) {
  return import_camera_raw(path, {});
}

std::expected<RawImport, std::string> import_camera_raw(const std::filesystem::path& path, const RawReaders& readers) {
  std::optional<RawImage> raw = read_camera_raw(path, readers);
  if (!raw) return std::unexpected(base::format("{}: unable to decode", path.string()));
  // RGB leaves before the tags are read, since raw_mosaic_document accepts nothing but a CFA
  // mosaic.
  if (raw->rgb) return RawImport(std::move(*raw));
  auto tags = farnu::read_tiff_characterization(path);
  auto doc = raw_mosaic_document(std::move(*raw), tags ? &*tags : nullptr);
  if (!doc) return std::unexpected(doc.error());
  return RawImport(std::move(*doc));
}

}  // namespace hespur
