/*
 * Checks parse_spectral_image and the section and field readers under it, on documents assembled
 * in memory. The field-list functions return valid sections; a test changes them with the fixture
 * helpers, encodes the result, and compares the parsed image or the error text. The offset tests
 * place the table of contents by hand, because they need offsets and counts that disagree with the
 * body. Expected images and error texts repeat the lists' values, so a change to a list must be
 * carried into them.
 */
#include "qxd/spectral_image/spectral_image.hpp"

#include <gtest/gtest.h>

#include "../allocation_watch.hpp"
#include "image_doc_fixture.hpp"

namespace qxd {
namespace {

using testing::as_fields;
using testing::built_document;
using testing::f32s;
using testing::hash_of_kind;
using testing::NamedSections;
using testing::NamedValues;
using testing::u32s;
using testing::with;
using testing::without;

const std::vector<std::uint16_t> kSamples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 4095, 0, 7, 7, 100, 200, 300, 400, 500, 600, 700, 800};

BitPackedTensor packed_samples() { return BitPackedTensor::from_u16_samples({3, 2, 4}, 12, kSamples); }

// Like data is spread over several value kinds: width, height and channel_count are three integer
// kinds, black is a tensor and white a vector, make and model are two text kinds. Reading this
// list back shows that the readers take each of them. black, white and channel_names need one
// entry per channel.
NamedValues mosaic_fields() {
  return {
      {"width", QxdType::u(4)},
      {"height", QxdType::u3(2)},
      {"channel_count", QxdType::n(3)},
      {"black", f32s({0.5f, 0.25f, 0.125f})},
      {"white", QxdType::vector(std::vector<float>{4095.0f, 4000.0f, 3900.0f})},
      {"channel_names", QxdType::a("red\ngreen\nblue")},
      {"layout", QxdType::a("mosaic")},
      {"make", QxdType::a("Acme")},
      {"model", QxdType::x("Spectra One")},
      {"samples", QxdType::p(packed_samples())},
      {"cfa", QxdType::tensor(Tensor({2, 2}, std::vector<std::uint8_t>{0, 1, 1, 2}))},
  };
}

NamedValues planar_fields() {
  return with(without(mosaic_fields(), "cfa"), "layout", QxdType::a("planar"));
}

// curve_counts cuts curve_values up in channel order: two values for red, none for green, three
// for blue. That uses five of the six, so 0.6 belongs to no channel and must not reach the image.
NamedValues response_fields() {
  return {
      {"curve_start", f32s({400.0f, 410.0f, 420.0f})},
      {"curve_step", f32s({10.0f, 5.0f, 2.0f})},
      {"curve_counts", u32s({2, 0, 3})},
      {"curve_values", f32s({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f})},
  };
}

// Each hash has its own fill byte, so a parser that swapped two of them would give a different
// image.
NamedValues provenance_fields() {
  return {
      {"handle", QxdType::x("ana")},
      {"calibration_hash", hash_of_kind(Kind::hp, 32, 1)},
      {"camera_oxq", hash_of_kind(Kind::hb, 32, 2)},
      {"identity", hash_of_kind(Kind::hs, 32, 3)},
  };
}

// One entry held as parallel lists. The matrices tensor needs nine values per entry, so raising
// count alone makes the section invalid.
NamedValues profile_fields() {
  return {
      {"target", QxdType::a("xyz")},
      {"count", QxdType::u(1)},
      {"matrices", QxdType::tensor(Tensor({1, 3, 3}, std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}))},
      {"sources", QxdType::a("chart")},
      {"classes", QxdType::a("relative")},
      {"tiers", QxdType::a("model")},
      {"illuminants", QxdType::tensor(Tensor({1}, std::vector<std::uint16_t>{21}))},
      {"transfers", QxdType::a("srgb")},
  };
}

// param_counts hands out params in row order: exposure takes 0.5 and 1.0, clip nothing, curve 2.0.
// The final 9.0 is left over and must be ignored.
NamedValues view_fields() {
  return {
      {"space", QxdType::a("rec2020")},
      {"param_counts", u32s({2, 0, 1})},
      {"ops", QxdType::a("exposure\nclip\ncurve")},
      {"classes", QxdType::a("creative\ntechnical\nabsolute")},
      {"params", f32s({0.5f, 1.0f, 2.0f, 9.0f})},
  };
}

NamedSections full_mosaic() {
  return {{"spectral_image", mosaic_fields()},
          {"spectral_response", response_fields()},
          {"provenance", provenance_fields()},
          {"colour_profile", profile_fields()},
          {"view_transform", view_fields()}};
}

Hash32 spectral_hash(std::uint8_t b) {
  Hash32 h;
  h.fill(b);
  return h;
}

TEST(SpectralImage, MosaicWithEverySectionReadsBack) {
  const auto got = parse_spectral_image(built_document(full_mosaic()));
  ASSERT_TRUE(got) << got.error().display();
  SpectralImage want;
  want.width = 4;
  want.height = 2;
  // Green's count of zero means no curve at all, not an empty one, so its start 410 and step 5 are
  // dropped. Blue's values start at index 2, after red's.
  want.channels = {{"red", ResponseCurve{{0.1f, 0.2f}, 400.0f, 10.0f}},
                   {"green", std::nullopt},
                   {"blue", ResponseCurve{{0.3f, 0.4f, 0.5f}, 420.0f, 2.0f}}};
  want.black = {0.5f, 0.25f, 0.125f};
  want.white = {4095.0f, 4000.0f, 3900.0f};
  want.cfa = CfaPattern{{2, 2}, {0, 1, 1, 2}};
  want.samples = packed_samples();
  want.make = "Acme";
  want.model = "Spectra One";
  want.provenance = ImageProvenance{"ana", spectral_hash(1), spectral_hash(2), spectral_hash(3)};
  ColourProfile profile;
  profile.target = "xyz";
  profile.entries = {ProfilePatch{"chart", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 21, ProfileTier::model, IdtClass::relative,
                                  TransferCurve::srgb}};
  want.colour_profile = profile;
  want.view_transform = SpectralViewTransform{
      "rec2020",
      {{"exposure", IdtClass::creative, {0.5f, 1.0f}}, {"clip", IdtClass::technical, {}}, {"curve", IdtClass::absolute, {2.0f}}}};
  EXPECT_EQ(*got, want);
}

TEST(SpectralImage, PlanarWithoutOptionalSections) {
  // A cfa field beside a planar layout is ignored.
  const auto got =
      parse_spectral_image(built_document({{"spectral_image", with(planar_fields(), "cfa", QxdType::u(1))}}));
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_FALSE(got->cfa);
  // An absent provenance section gives a default ImageProvenance, while the profile and the view
  // transform are optionals that stay empty.
  EXPECT_EQ(got->provenance, ImageProvenance{});
  EXPECT_FALSE(got->colour_profile);
  EXPECT_FALSE(got->view_transform);
  ASSERT_EQ(got->channels.size(), 3u);
  EXPECT_FALSE(got->channels[0].response);
  EXPECT_EQ(got->samples, packed_samples());
}

TEST(SpectralImage, NamesAreNotTrimmedAndLeftoverCurveValuesAreIgnored) {
  NamedValues two = with(with(with(with(planar_fields(), "channel_count", QxdType::u(2)), "channel_names",
                                    QxdType::a("a\r\nb")),
                               "black", f32s({0, 0})),
                          "white", f32s({1, 1}));
  // The first channel takes nothing, so the second reads 7, 8, 9 from the start of the list and 10
  // is left over.
  NamedValues curves = {{"curve_start", f32s({1, 2})},
                        {"curve_step", f32s({1, 1})},
                        {"curve_counts", u32s({0, 3})},
                        {"curve_values", f32s({7, 8, 9, 10})}};
  // None of these is usable: the handle is not text, the camera hash has 31 bytes, and the
  // identity is of kind hg where hs is read. Such provenance fields count as absent and do not
  // fail the parse.
  NamedValues odd_provenance = {{"handle", QxdType::v('b', {1})}, {"camera_oxq", hash_of_kind(Kind::hb, 31, 4)},
                                {"identity", hash_of_kind(Kind::hg, 32, 5)}};
  const auto got = parse_spectral_image(
      built_document({{"spectral_image", two}, {"spectral_response", curves}, {"provenance", odd_provenance}}));
  ASSERT_TRUE(got) << got.error().display();
  ASSERT_EQ(got->channels.size(), 2u);
  EXPECT_EQ(got->channels[0].name, "a\r");
  EXPECT_EQ(got->channels[1].name, "b");
  EXPECT_FALSE(got->channels[0].response);
  EXPECT_EQ(got->channels[1].response, (ResponseCurve{{7, 8, 9}, 2, 1}));
  EXPECT_EQ(got->provenance, ImageProvenance{});
}

// The lists start out valid, so the change made in a row is what its error must report. Texts are
// compared in full, counts included.
TEST(SpectralImage, BrokenDocumentsGiveTheirText) {
  const QxdType plain_tensor = QxdType::tensor(Tensor({2}, std::vector<std::uint16_t>{1, 2}));
  struct Case {
    const char* name;
    NamedSections doc;
    const char* text;
  };
  auto main = [](NamedValues f) { return NamedSections{{"spectral_image", std::move(f)}}; };
  // Keeps the main section intact, so the error can only come from the section passed in. The
  // response section may be absent, but a broken one fails the whole parse.
  auto with_response = [](NamedValues r) { return NamedSections{{"spectral_image", mosaic_fields()}, {"spectral_response", std::move(r)}}; };
  auto with_view = [](NamedValues v) { return NamedSections{{"spectral_image", mosaic_fields()}, {"view_transform", std::move(v)}}; };
  // Some texts follow from how rows are split and counted. An empty channel_names still splits
  // into one empty name, hence 1 name for 0 channels, and a trailing line feed adds an empty
  // fourth name. A layout stored as bytes is reported as missing, not as the wrong kind. Curve
  // counts 2 + 0 + 5 ask for seven values where six exist; view counts 2 + 0 + 3 ask for five
  // where four exist.
  const Case cases[] = {
      {"no main section", {{"visual", {{"a", QxdType::u(1)}}}}, "no 'spectral_image' section in file"},
      {"channel_count 0", main(with(with(mosaic_fields(), "channel_count", QxdType::u(0)), "channel_names", QxdType::a(""))),
       "bad field: channel_names carries 1 names for 0 channels"},
      {"trailing line feed", main(with(mosaic_fields(), "channel_names", QxdType::a("red\ngreen\nblue\n"))),
       "bad field: channel_names carries 4 names for 3 channels"},
      {"capital layout", main(with(mosaic_fields(), "layout", QxdType::a("Planar"))), "bad field: unknown layout 'Planar'"},
      {"trailing blank layout", main(with(mosaic_fields(), "layout", QxdType::a("mosaic "))),
       "bad field: unknown layout 'mosaic '"},
      {"layout as bytes", main(with(mosaic_fields(), "layout", QxdType::v('b', {'m'}))), "missing field 'layout'"},
      {"mosaic without cfa", main(without(mosaic_fields(), "cfa")), "missing field 'cfa'"},
      {"cfa of floats", main(with(mosaic_fields(), "cfa", f32s({0, 1}))), "bad field: cfa is not a u8 tensor"},
      {"samples a plain tensor", main(with(mosaic_fields(), "samples", plain_tensor)),
       "bad field: samples is not a BitPackedTensor"},
      {"no samples", main(without(mosaic_fields(), "samples")), "missing field 'samples'"},
      {"width a boolean", main(with(mosaic_fields(), "width", QxdType::u0(true))),
       "bad field: 'width' is not an unsigned integer"},
      {"width 128 bits", main(with(mosaic_fields(), "width", QxdType::u7(4))), "bad field: 'width' is not an unsigned integer"},
      {"width absent", main(without(mosaic_fields(), "width")), "missing field 'width'"},
      {"black of integers", main(with(mosaic_fields(), "black", u32s({0, 0, 0}))), "bad field: 'black' is not an f32 tensor"},
      {"black too short", main(with(mosaic_fields(), "black", f32s({0, 0}))),
       "bad field: black/white length 2/3 != channel count 3"},
      {"curve arrays short", with_response(with(response_fields(), "curve_step", f32s({1}))),
       "bad field: spectral_response arrays sized 3/1/3 for 3 channels"},
      {"curve counts of floats", with_response(with(response_fields(), "curve_counts", f32s({1, 1, 1}))),
       "bad field: 'curve_counts' is not an unsigned tensor"},
      {"curve counts past the values", with_response(with(response_fields(), "curve_counts", u32s({2, 0, 5}))),
       "bad field: curve_values shorter than curve_counts total"},
      {"view ops rows", with_view(with(view_fields(), "ops", QxdType::a("exposure\nclip"))),
       "bad field: view_transform ops carries 2 entries for 3 rows"},
      {"view classes rows", with_view(with(view_fields(), "classes", QxdType::a("creative\ntechnical\nabsolute\n"))),
       "bad field: view_transform classes carries 4 entries for 3 rows"},
      {"view class word", with_view(with(view_fields(), "classes", QxdType::a("creative\nTechnical\nabsolute"))),
       "bad field: unknown IDT class 'Technical'"},
      {"view params short", with_view(with(view_fields(), "param_counts", u32s({2, 0, 3}))),
       "bad field: view_transform params shorter than param_counts total"},
      {"view space absent", with_view(without(view_fields(), "space")), "missing field 'space'"},
      {"profile refused whole",
       NamedSections{{"spectral_image", mosaic_fields()}, {"colour_profile", with(profile_fields(), "count", QxdType::u(2))}},
       "bad field: colour_profile matrices carries 9 values for 2 entries"},
  };
  for (const Case& c : cases) {
    const auto got = parse_spectral_image(built_document(c.doc));
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().display(), c.text) << c.name;
  }
}

// The data length matches the product of the sides in each row (4, 0, and 1 for no sides), so the
// shape alone is the reason for the refusal.
TEST(SpectralImage, ABrokenTileIsRefused) {
  struct Case {
    const char* name;
    Shape64 shape;
    std::vector<std::uint8_t> data;
    const char* text;
  };
  const Case cases[] = {
      {"one side", {4}, {0, 1, 1, 2}, "bad field: cfa shape [4] is not a tile of two or more non-zero sides"},
      {"a zero side", {0, 2}, {}, "bad field: cfa shape [0, 2] is not a tile of two or more non-zero sides"},
      {"no sides", {}, {3}, "bad field: cfa shape [] is not a tile of two or more non-zero sides"},
  };
  for (const Case& c : cases) {
    const QxdType cfa = QxdType::tensor(Tensor(c.shape, c.data));
    const auto got = parse_spectral_image(built_document({{"spectral_image", with(mosaic_fields(), "cfa", cfa)}}));
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().display(), c.text) << c.name;
  }
}

// The section reader: offsets, bodies and counts as the table of contents gives them.
TEST(SectionFields, OffsetsAndBodies) {
  using testing::HandEntry;
  using testing::hand_document;
  using testing::plain_body;
  const NamedValues two = {{"a", QxdType::u(1)}, {"b", QxdType::a("x")}};
  const base::Bytes body = plain_body(two);
  // The section encoder puts name, count and length ahead of the fields, where plain_body starts
  // with the fields at once. The reader must accept both forms.
  QxdSection named("sec");
  for (const QxdField& f : as_fields(two)) named.add_field(f.name, f.values);
  const base::Bytes self_describing = encode_section_bytes(named);

  struct Case {
    const char* name;
    base::Bytes doc;
    std::string text;  // empty: reads both fields
  };
  // Points at the first byte past the file. The document is made first because the expected text
  // holds its total size, which depends on the encoded header.
  base::Bytes at_end = hand_document({{"sec", static_cast<std::int64_t>(body.size()), 2}}, body);
  const std::string end_text =
      "'sec' section offset " + std::to_string(at_end.size()) + " beyond file length " + std::to_string(at_end.size());
  // Offset -1 is the header's closing '>'; the read succeeds when '[' comes next, and fails with
  // byte 00 when no bytes follow. Offset 1 has already passed the '[' and lands on the first
  // field. A count of 3 asks for a field the two-field body does not hold.
  const Case cases[] = {
      {"fields directly", hand_document({{"sec", 0, 2}}, body), ""},
      {"name, count and length first", hand_document({{"sec", 0, 2}}, self_describing), ""},
      {"offset on the closing '>'", hand_document({{"sec", -1, 2}}, body), ""},
      {"offset at the end", at_end, end_text},
      {"no '['", hand_document({{"sec", 1, 2}}, body), "expected '[' at 'sec' section start, got byte 28"},
      {"'>' at the end", hand_document({{"sec", -1, 2}}, {}), "expected '[' at 'sec' section start, got byte 00"},
      {"more fields than the body", hand_document({{"sec", 0, 3}}, body), "field parse: "},
      {"a broken leading value", hand_document({{"sec", 0, 2}}, base::Bytes{'[', 'd', 0xFF}), "section name: "},
  };
  for (const Case& c : cases) {
    auto header = QxdHeader::parse(c.doc);
    ASSERT_TRUE(header) << c.name << ": " << header.error();
    const auto got = read_section_fields(c.doc, header->toc, "sec");
    if (c.text.empty()) {
      // The result has two layers: success or an error, then an optional that is empty when the
      // table lacks the name. Both are checked before the fields are touched.
      ASSERT_TRUE(got) << c.name << ": " << got.error();
      ASSERT_TRUE(*got) << c.name;
      ASSERT_EQ((*got)->size(), 2u) << c.name;
      for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ((**got)[i].encode(), as_fields(two)[i].encode()) << c.name;
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().substr(0, c.text.size()), c.text) << c.name << ": " << got.error();
    }
    const auto absent = read_section_fields(c.doc, header->toc, "other");
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent) << c.name;
  }
}

// The entry claims 2^40 fields over a body with one. Reserving by the claim would take a tebibyte
// or more, so the reader must bound the reservation by the bytes present; the limit checked is 1
// MiB.
TEST(SectionFields, AnAbsurdCountReservesOnlyWhatTheBytesHold) {
  const base::Bytes doc =
      testing::hand_document({{"sec", 0, std::uint64_t{1} << 40}}, testing::plain_body({{"a", QxdType::u(1)}}));
  auto header = QxdHeader::parse(doc);
  ASSERT_TRUE(header);
  testing::AllocationWatch watch;
  const auto got = read_section_fields(doc, header->toc, "sec");
  EXPECT_LT(watch.largest(), std::size_t{1} << 20);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().substr(0, 13), "field parse: ");
}

TEST(FieldReaders, KindsEachReaderTakes) {
  // 255 and 65535 show that narrow elements are widened to u32 without a sign, and u6 carries the
  // largest 64-bit number.
  const std::vector<QxdField> fields = as_fields({
      {"n", QxdType::n(5)},
      {"u6", QxdType::u6(~0ull)},
      {"o", QxdType::o(3)},
      {"flag", QxdType::u0(true)},
      {"f5s", QxdType::vector(std::vector<float>{1.5f})},
      {"f6s", QxdType::vector(std::vector<double>{1.5})},
      {"u8s", QxdType::tensor(Tensor({2}, std::vector<std::uint8_t>{1, 255}))},
      {"u16s", QxdType::vector(std::vector<std::uint16_t>{65535})},
      {"u64s", QxdType::vector(std::vector<std::uint64_t>{1})},
      {"x", QxdType::x("é")},
      {"d", QxdType::d("name")},
  });
  EXPECT_EQ(require_u64(fields, "n").value(), 5u);
  EXPECT_EQ(require_u64(fields, "u6").value(), ~0ull);
  EXPECT_EQ(require_u64(fields, "o").error().display(), "bad field: 'o' is not an unsigned integer");
  EXPECT_EQ(require_u64(fields, "flag").error().display(), "bad field: 'flag' is not an unsigned integer");
  EXPECT_EQ(require_f32_vec(fields, "f5s").value(), std::vector<float>{1.5f});
  EXPECT_EQ(require_f32_vec(fields, "f6s").error().display(), "bad field: 'f6s' is not an f32 tensor");
  EXPECT_EQ(require_u32_vec(fields, "u8s").value(), (std::vector<std::uint32_t>{1, 255}));
  EXPECT_EQ(require_u32_vec(fields, "u16s").value(), std::vector<std::uint32_t>{65535});
  EXPECT_EQ(require_u32_vec(fields, "u64s").error().display(), "bad field: 'u64s' is not an unsigned tensor");
  EXPECT_EQ(require_text(fields, "x").value(), "é");
  // The text reader reports a wrong kind as a missing field, where the number readers name the
  // kind.
  EXPECT_EQ(require_text(fields, "d").error().display(), "missing field 'd'");
  EXPECT_EQ(optional_text(fields, "n"), std::nullopt);

  // The first field of a name counts, even without values.
  std::vector<QxdField> twice = {QxdField{"w", {}}, QxdField{"w", {QxdType::u(1)}}};
  // The lookup stops at the first match, so the empty w hides the one that has a value.
  EXPECT_EQ(require_u64(twice, "w").error().display(), "missing field 'w'");
  EXPECT_EQ(field_first_value(twice, "w"), nullptr);
  twice = {QxdField{"w", {QxdType::u(1)}}, QxdField{"w", {QxdType::u(2)}}};
  EXPECT_EQ(require_u64(twice, "w").value(), 1u);
}

TEST(FieldReaders, SplitRows) {
  // There is one row more than there are line feeds, so empty text is one empty row and cannot
  // stand for zero rows.
  EXPECT_EQ(split_rows("", 1, "l").value(), std::vector<std::string>{""});
  EXPECT_EQ(split_rows("a\n", 2, "l").value(), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(split_rows("a\n\nb", 3, "l").value(), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(split_rows("a\nb", 3, "rows of x").error().display(), "bad field: rows of x carries 2 entries for 3 rows");
}

}  // namespace
}  // namespace qxd
