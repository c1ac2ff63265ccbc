// Orb documents through the orb decoder: any bytes decode to a picture or give an
// error, never a crash or a read past the input. A picture always holds width ×
// height opaque pixels. AV1 data goes to a stand-in decoder that answers with a
// small picture or a refusal, as its bytes say.

#include "harness.hpp"
#include "qorvat/ui/qorvat_app/orb/orb.hpp"
#include "src/avatar/tests/avatar_testing.hpp"
#include "src/ui/qorvat_app/orb/tests/orb_testing.hpp"

namespace {

std::expected<qorvat::avatar::YuvPicture, qorvat::avatar::DecodeFailure> stand_in(base::ByteView av1) {
  if (av1.size() < 3 || av1[0] == 0) return std::unexpected(qorvat::avatar::DecodeFailure::bad_data("refused"));
  const std::uint32_t w = 1 + av1[1] % 16, h = 1 + av1[2] % 16;
  const std::size_t chroma = static_cast<std::size_t>((w + 1) / 2) * ((h + 1) / 2);
  return qorvat::avatar::YuvPicture{w, h, base::Bytes(std::size_t{w} * h, av1[0]), base::Bytes(chroma, 128),
                                base::Bytes(chroma, 64)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qorvat::avatar::testing::FakeDecoder decoder(stand_in);
  auto got = qorvat::ui::decode_orb_asset({data, size}, decoder);
  if (!got) {
    (void)got.error().debug();
    return 0;
  }
  fuzz::check(got->pixels.size() == std::size_t{got->width} * got->height, "pixel count");
  for (std::uint32_t p : got->pixels) fuzz::check(p >> 24 == 0xFF, "opaque");
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using namespace qorvat::ui::testing;
  qxd::QxdSection self_describing("image");
  self_describing.add_value("data", byte_tensor({2, 3, 3}));
  return {
      {"tensor", orb_document_of(byte_tensor({4, 4, 3}))},
      {"meta-then-data",
       orb_document("image", 2,
                    section_body({qxd::QxdField{"meta", {qxd::QxdType::text(qxd::Kind::d, "orb")}},
                                  qxd::QxdField{"data", {byte_tensor({2, 2, 3})}}}))},
      {"self-describing", orb_document("image", 1, qxd::encode_section_bytes(self_describing))},
      {"av1", orb_document_of(qxd::QxdType::v('a', base::Bytes{90, 7, 3}))},
      {"av1-refused", orb_document_of(qxd::QxdType::v('a', base::Bytes{0}))},
      {"four-channels", orb_document_of(byte_tensor({2, 2, 4}))},
      {"text", orb_document_of(qxd::QxdType::text(qxd::Kind::d, "orb"))},
  };
}

}  // namespace fuzz
