// The raw plane of an image document as a RawImage.

#include <algorithm>

#include "base/utf8.hpp"
#include "hespur/camera_raw.hpp"
#include "hespur/size_caps.hpp"
#include "hespur/unpack.hpp"
#include "say.hpp"

namespace hespur {

namespace {

using detail::say;

// The first sensor plane wins wherever it sits in the list; a document without one falls back to
// its first plane. Null means there are no planes. The pointer refers into doc and is good only
// while doc lives unchanged.
const qxd::VisualPlane* raw_plane(const qxd::VisualDocument& doc) {
  if (doc.planes.empty()) return nullptr;
  auto sensor = std::find_if(doc.planes.begin(), doc.planes.end(),
                             [](const qxd::VisualPlane& p) { return p.role == qxd::PlaneRole::sensor; });
  return sensor != doc.planes.end() ? &*sensor : &doc.planes.front();
}

// The product of the dimensions, or nothing once a partial product leaves 64 bits. An empty shape
// counts as one element.
std::optional<std::uint64_t> element_count(const qxd::Shape64& shape) {
  std::uint64_t n = 1;
  for (auto d : shape) {
    if (__builtin_mul_overflow(n, d, &n)) return std::nullopt;
  }
  return n;
}

}  // namespace

std::optional<RawImage> raw_from_visual_document(const qxd::VisualDocument& doc, std::string_view name) {
  const qxd::VisualPlane* plane = raw_plane(doc);
  if (plane == nullptr) return std::nullopt;
  if (const auto* wrapped = std::get_if<qxd::WrappedBytes>(&plane->samples)) {
    say("hespur: {}: plane is wrapped under codec '{}' — only bit-packed planes read as raws", name,
        static_cast<char>(wrapped->encoding));
    return std::nullopt;
  }
  // The wrapped case has returned above, so std::get finds the packed tensor here; on another
  // alternative it would throw.
  const auto& tensor = std::get<qxd::BitPackedTensor>(plane->samples);
  // A stored depth of 0 is read as 256, so the check below refuses it. Past that check depth is 1
  // to 16, which the shift for the white level and unpack_msb_first both rely on.
  const unsigned depth = tensor.bit_depth == 0 ? 256 : tensor.bit_depth;
  if (depth > 16) {
    say("hespur: {}: {}-bit plane does not fit the u16 raw buffer", name, depth);
    return std::nullopt;
  }
  const auto count = element_count(tensor.shape);
  // Halved because each sample takes two bytes once unpacked.
  if (!count || *count > kMaxDecodedSampleBytes / 2) {
    say("hespur: {}: the plane's samples are over the picture size cap", name);
    return std::nullopt;
  }
  // Rounded up to whole bytes: 5 samples of 12 bits are 60 bits and need 8 bytes. Without this
  // check unpack_any would read the absent bytes as zeros and give a dark tail instead of a
  // refusal.
  if (tensor.data.size() < (*count * depth + 7) / 8) {
    say("hespur: {}: plane data holds {} bytes for {} samples of {} bits", name, tensor.data.size(), *count, depth);
    return std::nullopt;
  }

  RawImage raw;
  raw.width = plane->width;
  raw.height = plane->height;
  raw.black_level = plane->black.empty() ? 0.0f : plane->black.front();
  // With no stored level, white is the top code of the depth: 14 bits give 16383.
  raw.white_level = plane->white.empty() ? static_cast<float>((1u << depth) - 1) : plane->white.front();
  if (plane->maker_crop) {
    const auto& c = *plane->maker_crop;
    raw.maker_crop = CropRect{c[0], c[1], c[2], c[3]};
  }
  raw.orientation = plane->orientation >= 1 && plane->orientation <= 8 ? plane->orientation : 9;
  if (doc.capture) {
    raw.make = base::utf8_lossy(doc.capture->make);
    raw.model = base::utf8_lossy(doc.capture->model);
  }
  if (doc.characterization) {
    if (const auto& m = doc.characterization->dng1) {
      raw.color_matrix_1 = m->matrix;
      raw.illuminant_1 = m->illuminant;
    }
    if (const auto& m = doc.characterization->dng2) {
      raw.color_matrix_2 = m->matrix;
      raw.illuminant_2 = m->illuminant;
    }
  }
  raw.dng = true;
  raw.effective_bits = raw.bits_per_sample = static_cast<std::uint8_t>(depth);

  std::uint64_t pixels = 0;
  // On overflow pixels holds a wrapped value, so both branches below test the flag before they
  // compare counts.
  const bool pixels_fit = !__builtin_mul_overflow(raw.width, raw.height, &pixels);
  if (plane->cfa) {
    const auto& dims = plane->cfa->shape;
    // The tile sides must fit the 16-bit fields they are narrowed to below.
    if (dims.size() < 2 || dims[0] > 0xFFFF || dims[1] > 0xFFFF || !pixels_fit || *count != pixels) {
      say("hespur: {}: mosaic plane holds {} samples for {}×{}", name, *count, raw.width, raw.height);
      return std::nullopt;
    }
    raw.cfa_rows = static_cast<std::uint16_t>(dims[0]);
    raw.cfa_cols = static_cast<std::uint16_t>(dims[1]);
    raw.cfa_pattern.assign(plane->cfa->bytes.begin(), plane->cfa->bytes.end());
    raw.samples_per_pixel = 1;
    raw.samples = unpack_msb_first(tensor.data, depth, *count);
    return raw;
  }
  std::uint64_t planar = 0;
  if (plane->channels.size() != 3 || !pixels_fit || __builtin_mul_overflow(pixels, 3, &planar) || *count != planar) {
    say("hespur: {}: a planar raw needs exactly 3 channels of {}×{}, this plane has {} channels and {} samples", name,
        raw.width, raw.height, plane->channels.size(), *count);
    return std::nullopt;
  }
  const std::vector<std::uint16_t> channels = unpack_msb_first(tensor.data, depth, *count);
  raw.samples.resize(planar);
  // The tensor holds one whole channel after another, while RawImage interleaves them. With 12
  // pixels, channel 2 of pixel 5 moves from index 29 to index 17.
  for (std::uint64_t i = 0; i < pixels; ++i) {
    for (std::uint64_t c = 0; c < 3; ++c) raw.samples[3 * i + c] = channels[c * pixels + i];
  }
  raw.rgb = true;
  raw.samples_per_pixel = 3;
  return raw;
}

}  // namespace hespur
