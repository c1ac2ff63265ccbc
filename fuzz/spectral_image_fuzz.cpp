// Untrusted bytes through the spectral image reader, and every section of a
// document through the colour profile reader: a result or an error, never a crash
// or an allocation the input's counts ask for. What reads holds what the readers
// promise: one name and level per channel, a mosaic tile of two or more non-zero
// sides filled exactly, nine matrix values per profile entry.

#include "harness.hpp"
#include "qxd/header.hpp"
#include "qxd/spectral_image/spectral_image.hpp"
#include "qxd/visual/colour_profile.hpp"
#include "qxd/tests/spectral_image/image_doc_fixture.hpp"

namespace {

// Used both for the profile inside an image and for one read from a section on its own. A profile
// without entries passes.
void check_profile(const qxd::ColourProfile& p) {
  for (const qxd::ProfilePatch& e : p.entries) fuzz::check(e.matrix.size() == 9, "nine matrix values");
}

// Expects an image that has already parsed. The tile, profile and view transform are optional, and
// each is checked only when present.
void check_image(const qxd::SpectralImage& s) {
  fuzz::check(s.black.size() == s.channels.size() && s.white.size() == s.channels.size(), "levels per channel");
  if (s.cfa) {
    fuzz::check(s.cfa->shape.size() >= 2, "a tile of two sides");
    std::uint64_t product = 1;
    for (std::uint64_t d : s.cfa->shape) {
      // A zero side would make the product 0 and let an empty tile pass the size check below.
      fuzz::check(d != 0, "no zero side");
      product *= d;
    }
    // The 2 by 2 tile of the mosaic seed gives 4, matching its four bytes.
    fuzz::check(product == s.cfa->bytes.size(), "the tile filled exactly");
  }
  if (s.colour_profile) check_profile(*s.colour_profile);
  if (s.view_transform) {
    // Operation names are stored as one text with a newline between them, as in "exposure\nclip",
    // so a newline left inside a name would mean that two rows were not split.
    for (const qxd::ViewOp& op : s.view_transform->ops) fuzz::check(op.name.find('\n') == std::string::npos, "one op a row");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView bytes(data, size);
  if (auto image = qxd::parse_spectral_image(bytes)) {
    check_image(*image);
  } else {
    (void)image.error().display();
  }
  // The header is parsed whether or not the image was, so the profile reader also sees documents
  // that hold no readable image.
  auto header = qxd::QxdHeader::parse(bytes);
  if (!header) return 0;
  for (const qxd::TocEntry& entry : header->toc) {
    auto fields = qxd::read_section_fields(bytes, header->toc, entry.name);
    // A section that fails to read or gives no fields is passed over, and the remaining entries
    // are still tried.
    if (!fields || !*fields) continue;
    // The section's name is not checked first: any fields may be offered as a profile, and a
    // refusal is an accepted result.
    if (auto profile = qxd::parse_colour_profile(**fields)) check_profile(*profile);
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using namespace qxd::testing;
  using qxd::QxdType;
  // 3 channels of 2 rows and 4 columns need 24 samples, and 300 fits in the 12 bits they are
  // packed to.
  const std::vector<std::uint16_t> samples(24, 300);
  // The order of these fields matters, because the planar seed below edits a copy by position:
  // layout must stay at index 6 and cfa must stay last.
  const NamedValues mosaic = {
      {"width", QxdType::u(4)},
      {"height", QxdType::u(2)},
      {"channel_count", QxdType::u(3)},
      {"black", f32s({0, 0, 0})},
      {"white", f32s({4095, 4095, 4095})},
      {"channel_names", QxdType::a("r\ng\nb")},
      {"layout", QxdType::a("mosaic")},
      {"make", QxdType::a("Acme")},
      {"samples", QxdType::p(qxd::BitPackedTensor::from_u16_samples({3, 2, 4}, 12, samples))},
      {"cfa", QxdType::tensor(qxd::Tensor({2, 2}, std::vector<std::uint8_t>{0, 1, 1, 2}))},
  };
  // The counts 1, 0 and 2 add up to the three curve values, and the middle channel has a curve
  // with no points.
  const NamedValues response = {{"curve_start", f32s({400, 400, 400})},
                                {"curve_step", f32s({10, 10, 10})},
                                {"curve_counts", u32s({1, 0, 2})},
                                {"curve_values", f32s({0.1f, 0.2f, 0.3f})}};
  // With a count of 1, matrices holds nine numbers and the per-entry lists hold one item each.
  const NamedValues profile = {
      {"target", QxdType::a("xyz")},
      {"count", QxdType::u(1)},
      {"matrices", f32s({1, 0, 0, 0, 1, 0, 0, 0, 1})},
      {"sources", QxdType::a("chart")},
      {"classes", QxdType::a("relative")},
      {"tiers", QxdType::a("model")},
      {"illuminants", u32s({21})},
      {"transfers", QxdType::a("srgb")},
      {"dng_colormatrix1", f32s({1, 0, 0, 0, 1, 0, 0, 0, 1})},
      {"patches_camera", f32s({1, 2, 3})},
      {"patches_reference", f32s({1, 2, 3})},
      {"cal_target_type", QxdType::u(1)},
      {"cal_target_serial", QxdType::u(2)},
      {"cal_timestamp", QxdType::a("t")},
  };
  // The counts give exposure the single parameter 0.5 and clip none.
  const NamedValues view = {{"space", QxdType::a("rec2020")},
                            {"param_counts", u32s({1, 0})},
                            {"ops", QxdType::a("exposure\nclip")},
                            {"classes", QxdType::a("creative\ntechnical")},
                            {"params", f32s({0.5f})}};
  const NamedValues provenance = {{"handle", QxdType::x("ana")}, {"identity", hash_of_kind(qxd::Kind::hs, 32, 3)}};
  NamedValues planar = mosaic;
  // Removes cfa, the last field, since the tile belongs to the mosaic layout that the next line
  // replaces.
  planar.pop_back();
  planar[6].second = QxdType::a("planar");
  return {
      {"mosaic-every-section",
       built_document({{"spectral_image", mosaic},
                       {"spectral_response", response},
                       {"provenance", provenance},
                       {"colour_profile", profile},
                       {"view_transform", view}})},
      {"planar", built_document({{"spectral_image", planar}})},
      {"profile-alone", built_document({{"characterization", profile}})},
      {"hand-toc", hand_document({{"spectral_image", -1, 10}}, plain_body(mosaic))},
  };
}

}  // namespace fuzz
