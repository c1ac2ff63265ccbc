/*
 * Checks how named fields become a plane, how text is split into a known number of lines and how
 * spectral response values are cut into rows per channel. Most plane cases start from one valid
 * list of fields and alter it through with and without, so the outcome can be traced to the
 * altered fields. A parser returns a value or an error, and the error's display text is compared
 * word for word. A plane's name is not among its fields: the caller passes the three parts
 * separately.
 */
#include "qxd/visual/plane_section.hpp"

#include <gtest/gtest.h>

#include "../spectral_image/image_doc_fixture.hpp"

namespace qxd {
namespace {

using testing::as_fields;
using testing::f32s;
using testing::NamedValues;
using testing::u32s;
using testing::with;
using testing::without;

// The role is depth because a missing role reads as sensor, so a parser that ignored the field
// would be noticed. Three samples are enough for a 4 by 2 plane of three channels here: parsing
// the section does not compare their number with the dimensions.
NamedValues plane_fields() {
  return {
      {"role", QxdType::a("depth")},
      {"width", QxdType::u(4)},
      {"height", QxdType::u(2)},
      {"channel_count", QxdType::u(3)},
      {"channel_names", QxdType::a("R\nG\nB")},
      {"layout", QxdType::a("planar")},
      {"black", f32s({0, 0, 0})},
      {"white", f32s({1, 1, 1})},
      {"samples", QxdType::p(BitPackedTensor::from_u16_samples({3}, 12, std::vector<std::uint16_t>{1, 2, 3}))},
  };
}

TEST(PlaneSection, FieldsReadBack) {
  // A mosaic layout needs the cfa field added next; without it the section is refused.
  NamedValues f = with(plane_fields(), "layout", QxdType::a("mosaic"));
  f = with(f, "cfa", QxdType::tensor(Tensor({2, 2}, std::vector<std::uint8_t>{0, 1, 1, 2})));
  f = with(f, "curve_start", f32s({1, 2, 3}));
  f = with(f, "curve_step", f32s({0.5f, 0.5f, 0.5f}));
  // The counts cut curve_values into runs per channel: R takes 10 and 11, G takes nothing and B
  // takes 12, 13 and 14. They add up to 5, the number of values given.
  f = with(f, "curve_counts", u32s({2, 0, 3}));
  f = with(f, "curve_values", f32s({10, 11, 12, 13, 14}));
  f = with(f, "encoding", QxdType::a("linear"));
  f = with(f, "maker_crop", u32s({1, 2, 3, 4}));
  f = with(f, "orientation", QxdType::u(6));
  // A whole-number time is read into at; the next test shows that a fractional one leaves it
  // unset.
  f = with(f, "at", QxdType::e(OrvenTime::e5(-3)));
  // The parent needs both hashes, one for the document and one for the plane, each of its own
  // kind.
  f = with(f, "parent", testing::hash_of_kind(Kind::hp, 32, 1));
  f = with(f, "parent_plane", testing::hash_of_kind(Kind::hb, 32, 2));
  f = with(f, "program", QxdType::x("stack"));
  const auto got = parse_plane_section("b0", "s0", "sensor", as_fields(f));
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(got->section_name(), "plane.b0.s0.sensor");
  EXPECT_EQ(got->role, PlaneRole::depth);
  EXPECT_EQ(got->channels[0], (PlaneChannel{"R", ResponseCurve{{10, 11}, 1, 0.5f}}));
  // A count of 0 means no curve at all, not an empty one, while start and step are still taken by
  // channel index: B gets start 3.
  EXPECT_EQ(got->channels[1], (PlaneChannel{"G", std::nullopt}));
  EXPECT_EQ(got->channels[2], (PlaneChannel{"B", ResponseCurve{{12, 13, 14}, 3, 0.5f}}));
  EXPECT_EQ(got->cfa, (CfaPattern{{2, 2}, {0, 1, 1, 2}}));
  EXPECT_EQ(got->encoding, PlaneEncoding::linear);
  // No field states the depth; it comes from the 12 bits at which the samples are packed.
  EXPECT_EQ(got->depth, 12);
  EXPECT_EQ(got->maker_crop, (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(got->orientation, 6);
  EXPECT_EQ(got->at, -3);
  EXPECT_EQ(got->parent, (PlaneParent{testing::hash_of_kind(Kind::hp, 32, 1).as_bytes32().value(),
                                      testing::hash_of_kind(Kind::hb, 32, 2).as_bytes32().value()}));
  EXPECT_EQ(got->program, "stack");
}

// Optional fields that are incomplete or of an unsuitable kind are treated as absent and do not
// cause a refusal.
TEST(PlaneSection, DefaultsAndAbsentOptionals) {
  NamedValues f = without(plane_fields(), "role");
  // Wrapped bytes are kept as they are with their leading letter, and since they state no bit
  // width the depth reads as 0.
  f = with(f, "samples", QxdType::v('z', {1, 2}));
  // A crop needs four numbers, so these three leave it unset.
  f = with(f, "maker_crop", u32s({1, 2, 3}));
  // One hash without parent_plane is not enough, so no parent is read.
  f = with(f, "parent", testing::hash_of_kind(Kind::hp, 32, 1));
  f = with(f, "curve_counts", u32s({1, 1, 1}));  // without curve_values: no curves
  f = with(f, "at", QxdType::e(OrvenTime::f6(1.5)));
  const auto got = parse_plane_section("a", "b", "c", as_fields(f));
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(got->role, PlaneRole::sensor);
  EXPECT_EQ(got->encoding, PlaneEncoding::gamma2);
  EXPECT_EQ(got->depth, 0);
  EXPECT_EQ(got->samples, (PlaneSamples{WrappedBytes{'z', {1, 2}}}));
  EXPECT_FALSE(got->maker_crop);
  EXPECT_FALSE(got->parent);
  EXPECT_FALSE(got->cfa);
  EXPECT_FALSE(got->at);
  // 1 is the orientation of a plane that stores none.
  EXPECT_EQ(got->orientation, 1);
  for (const PlaneChannel& ch : got->channels) EXPECT_FALSE(ch.curve);
  // A role stored as a number reads as a sensor plane.
  const auto numbered = parse_plane_section("a", "b", "c", as_fields(with(plane_fields(), "role", QxdType::u(3))));
  ASSERT_TRUE(numbered);
  EXPECT_EQ(numbered->role, PlaneRole::sensor);
}

TEST(PlaneSection, EachFaultGivesItsText) {
  struct Case {
    const char* name;
    NamedValues fields;
    const char* text;
  };
  // The counts ask for 2 + 0 + 3 = 5 values and 4 are given, so the last run would go past the
  // end.
  NamedValues curves = with(with(with(with(plane_fields(), "curve_start", f32s({0, 0, 0})), "curve_step", f32s({1, 1, 1})),
                                 "curve_counts", u32s({2, 0, 3})),
                            "curve_values", f32s({1, 2, 3, 4}));
  // Some cases hold two faults and so fix the order of the checks. The short curve_step is built
  // on the list whose values are too few as well, yet the array lengths are reported. With
  // channel_count 2, the names are reported before the three black and white levels. A final line
  // feed opens a fourth, empty entry, and names stored as a number count as one empty entry.
  const Case cases[] = {
      {"no channel_count", without(plane_fields(), "channel_count"), "missing 'plane channel_count'"},
      {"a final line feed", with(plane_fields(), "channel_names", QxdType::a("R\nG\nB\n")),
       "channel_names carries 4 entries for 3 rows"},
      {"no names for two", with(with(plane_fields(), "channel_count", QxdType::u(2)), "channel_names", QxdType::u(1)),
       "channel_names carries 1 entries for 2 rows"},
      {"curves past their values", curves, "plane curve_values shorter than curve_counts total"},
      {"curve arrays", with(curves, "curve_step", f32s({1})), "plane curve arrays do not match channel_count"},
      {"layout cfa", with(plane_fields(), "layout", QxdType::a("cfa")), "unknown layout 'cfa'"},
      {"no layout", without(plane_fields(), "layout"), "unknown layout ''"},
      {"mosaic without cfa", with(plane_fields(), "layout", QxdType::a("mosaic")), "missing 'plane cfa'"},
      {"samples of text", with(plane_fields(), "samples", QxdType::a("x")), "missing 'plane samples'"},
      {"capital role", with(plane_fields(), "role", QxdType::a("Sensor")), "unknown plane role 'Sensor'"},
      {"no width", without(plane_fields(), "width"), "missing 'plane width'"},
      {"no height", without(plane_fields(), "height"), "missing 'plane height'"},
      {"no black", without(plane_fields(), "black"), "missing 'plane black'"},
      {"white of doubles", with(plane_fields(), "white", QxdType::vector(std::vector<double>{1, 1, 1})),
       "missing 'plane white'"},
      {"an unknown encoding", with(plane_fields(), "encoding", QxdType::a("srgb")), "unknown encoding 'srgb'"},
      // Planes from peers.
      {"channel_count 0", with(with(plane_fields(), "channel_count", QxdType::u(0)), "channel_names", QxdType::a("")),
       "plane channel_count is 0"},
      {"black for fewer channels", with(plane_fields(), "black", f32s({0, 0})),
       "plane black/white hold 2/3 levels for 3 channels"},
      {"a one-sided tile",
       with(with(plane_fields(), "layout", QxdType::a("mosaic")), "cfa",
            QxdType::tensor(Tensor({4}, std::vector<std::uint8_t>{0, 1, 1, 2}))),
       "plane cfa of 4 bytes for shape [4] is no filled tile"},
      {"a tile with a zero side",
       with(with(plane_fields(), "layout", QxdType::a("mosaic")), "cfa",
            QxdType::tensor(Tensor({2, 0}, std::vector<std::uint8_t>{}))),
       "plane cfa of 0 bytes for shape [2, 0] is no filled tile"},
  };
  for (const Case& c : cases) {
    const auto got = parse_plane_section("a", "b", "c", as_fields(c.fields));
    // Must stop here on an unexpected success, because error() may be read only from a failed
    // result.
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().display(), c.text) << c.name;
  }
}

TEST(SplitCountedLines, EmptyTextAndCounts) {
  // Empty text is ambiguous, and the expected count settles it: no lines when 0 are expected,
  // otherwise one empty line. Asking for 2 therefore reports 1 entry.
  EXPECT_EQ(split_counted_lines("", 0, "f").value(), std::vector<std::string>{});
  EXPECT_EQ(split_counted_lines("", 1, "f").value(), std::vector<std::string>{""});
  // Just the line feed separates, so a carriage return stays at the end of its line.
  EXPECT_EQ(split_counted_lines("a\r\nb", 2, "f").value(), (std::vector<std::string>{"a\r", "b"}));
  EXPECT_EQ(split_counted_lines("", 2, "f").error().display(), "f carries 1 entries for 2 rows");
}

TEST(SpectralResponse, RowsPerChannel) {
  // Six values for 2 channels of 3 bands are stored channel after channel, giving the rows 0 to 2
  // and 3 to 5. The start and step are floats of different widths, and both are accepted.
  const NamedValues base = {{"response_values", f32s({0, 1, 2, 3, 4, 5})},
                            {"response_count", QxdType::u(3)},
                            {"response_channels", QxdType::u3(2)},
                            {"response_start", QxdType::f6(380.0)},
                            {"response_step", QxdType::f5(10.0f)},
                            {"response_prior", QxdType::a("smooth")},
                            {"response_light", testing::hash_of_kind(Kind::hs, 32, 7)}};
  const auto got = parse_spectral_response(as_fields(base));
  // The result is an optional inside an expected: the first test rules out an error, the second an
  // absent response, and both are needed before the members are read.
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->channels, (std::vector<std::vector<float>>{{0, 1, 2}, {3, 4, 5}}));
  EXPECT_EQ((*got)->start, 380.0f);
  EXPECT_EQ((*got)->step, 10.0f);
  EXPECT_EQ((*got)->prior, "smooth");
  EXPECT_TRUE((*got)->light);

  // Without response_values there is simply no response: the call succeeds and the optional inside
  // is empty.
  EXPECT_EQ(parse_spectral_response(as_fields(without(base, "response_values"))).value(), std::nullopt);
  struct Case {
    NamedValues fields;
    const char* text;
  };
  // A field of an unsuitable kind is reported as missing, just like an absent one. In the last
  // case 2 channels of 2^63 bands make 2^64, one more than 64 bits can hold, and the refusal must
  // still print the band count in full.
  const Case cases[] = {
      {with(base, "response_channels", QxdType::u(0)), "response_values holds 6 values for 0 channels \xC3\x97 3 bands"},
      {with(base, "response_count", QxdType::u(4)), "response_values holds 6 values for 2 channels \xC3\x97 4 bands"},
      {with(base, "response_count", QxdType::n(3)), "missing 'response_count'"},
      {without(base, "response_channels"), "missing 'response_channels'"},
      {with(base, "response_start", QxdType::u(1)), "missing 'response_start'"},
      {without(base, "response_step"), "missing 'response_step'"},
      {with(base, "response_count", QxdType::u6(std::uint64_t{1} << 63)),
       "response_values holds 6 values for 2 channels \xC3\x97 9223372036854775808 bands"},
  };
  for (const Case& c : cases) {
    const auto refused = parse_spectral_response(as_fields(c.fields));
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error().display(), c.text);
  }
}

}  // namespace
}  // namespace qxd
