// Untrusted bytes through the preview reader up to the AV1 decoder, which a
// stand-in plays: a preview, no preview or an error, never a crash. A preview
// always holds width x height opaque pixels, and only 'a' pixels reach the decoder.

#include "harness.hpp"
#include "qorvat/avatar/image_preview.hpp"
#include "qxd/builder.hpp"
#include "qxd/visual/image_document.hpp"
#include "src/avatar/tests/avatar_testing.hpp"

namespace {

std::expected<qorvat::avatar::YuvPicture, qorvat::avatar::DecodeFailure> stand_in(base::ByteView av1) {
  if (av1.size() < 3 || av1[0] == 0) return std::unexpected(qorvat::avatar::DecodeFailure::bad_data("refused"));
  return qorvat::avatar::testing::flat_picture(1 + av1[1] % 16, 1 + av1[2] % 16, av1[0], 128, 128);
}

base::Bytes preview_document(qxd::QxdType pixels) {
  qxd::QxdBuilder b;
  b.add_section_fields(qxd::kImageSection, {{qxd::kImagePixelsField, std::move(pixels)}});
  return b.build().value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qorvat::avatar::testing::FakeDecoder decoder(stand_in);
  const auto got = qorvat::avatar::read_image_preview({data, size}, decoder);
  fuzz::check(decoder.calls <= 1, "one decode at most");
  if (!got || !*got) return 0;
  fuzz::check(decoder.calls == 1, "a preview comes from the decoder");
  fuzz::check((*got)->pixels.size() == std::size_t{(*got)->width} * (*got)->height, "pixel count");
  for (std::uint32_t p : (*got)->pixels) fuzz::check(p >> 24 == 0xFF, "opaque");
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  qxd::QxdBuilder visual;
  visual.add_section_fields("visual", {{"tracks", qxd::QxdType::a("b0")}});
  return {
      {"av1", preview_document(qxd::QxdType::v(qxd::kImageAv1, {90, 7, 3}))},
      {"av1-refused", preview_document(qxd::QxdType::v(qxd::kImageAv1, {0}))},
      {"sealed", preview_document(qxd::QxdType::v(qxd::kImageSealed, {1, 2, 3}))},
      {"text", preview_document(qxd::QxdType::a("pixels"))},
      {"visual", visual.build().value()},
  };
}

}  // namespace fuzz
