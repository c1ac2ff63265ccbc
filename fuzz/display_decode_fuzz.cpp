// Untrusted attachment bytes through the display decoders (JPEG, PNG, WebP, GIF,
// TIFF, JPEG XL, a PDF's first page): a picture or none, never a crash, and a
// picture is always within its bounds and in the square-root encoding.

#include <webp/encode.h>

#include <cmath>

#include "bench/jpeg_memory.hpp"
#include "harness.hpp"
#include "qorvat/attachments/display_image.hpp"
#include "src/attachments/tests/picture_samples.hpp"

namespace {

using qorvat::types::AttachKind;

// The order matters: the mode byte modulo 4 indexes this table, and the seeds count on 0 being
// Image and 1 being Document. The last two kinds are there to show that they give no picture.
constexpr AttachKind kKinds[] = {AttachKind::Image, AttachKind::Document, AttachKind::RawImage, AttachKind::Text};

}  // namespace

// The first two bytes of the input choose the kind, the name and the longest side; what follows is
// the attachment.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  const AttachKind kind = kKinds[mode % 4];
  // The range is 1 to 96, so a limit of zero is not tried.
  const std::uint64_t max_side = 1 + in.byte() % 96;
  // This bit lies above the two that pick the kind, so name and kind vary independently: 0x10 is
  // still an Image, now with a JXL name.
  const char* name = (mode & 0x10) != 0 ? "x.JXL" : "x";
  const auto got = qorvat::attachments::decode_for_display(in.rest(), name, kind, std::nullopt, max_side);
  if (!got) return 0;
  fuzz::check(kind == AttachKind::Image || kind == AttachKind::Document, "only pictures and documents decode here");
  fuzz::check(got->width >= 1 && got->height >= 1, "at least one pixel");
  fuzz::check(got->width <= max_side && got->height <= max_side, "within the longest side");
  fuzz::check(got->rgb.size() == got->width * got->height * 3, "three values a pixel");
  // A NaN fails both comparisons, so it is caught here as well.
  for (const float v : got->rgb) fuzz::check(v >= 0.0f && v <= 1.0f, "square roots of [0, 1]");
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  namespace t = qorvat::attachments::testing;
  base::Bytes rgb(24 * 16 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
  const auto with_mode = [](std::uint8_t mode, base::Bytes body) {
    // The second byte, 40, gives a longest side of 41, which leaves room for the 24 by 16 samples
    // at full size.
    base::Bytes out = {mode, 40};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  std::uint8_t* webp = nullptr;
  const std::size_t webp_size = WebPEncodeLosslessRGB(rgb.data(), 24, 16, 24 * 3, &webp);
  // The encoder allocates its output, so the bytes are copied before WebPFree releases them.
  base::Bytes webp_bytes(webp, webp + webp_size);
  WebPFree(webp);
  return {
      {"png", with_mode(0, t::png_of(rgb, 24, 16))},
      {"png-declaring-huge", with_mode(0, t::png_declaring(t::png_of(rgb, 24, 16), 60000, 60000))},
      {"jpeg", with_mode(0, qorvat::bench::encode_rgb_jpeg(rgb, 24, 16, 80, false))},
      {"webp", with_mode(0, webp_bytes)},
      {"gif", with_mode(0, base::Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                       ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, ';'})},
      {"tiff-head", with_mode(0, base::Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0})},
      {"jxl-head", with_mode(0x10, base::Bytes{0xFF, 0x0A, 0xFA, 0x1F})},
      {"pdf", with_mode(1, t::one_page_pdf("200", "100"))},
  };
}

}  // namespace fuzz
