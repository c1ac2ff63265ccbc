/*
 * Feeds field lists to parse_colour_profile and compares the whole profile, or the exact error
 * text, with what is expected. two_entries is the valid starting point, and the tests replace, add
 * or drop fields in it so that a refusal can be traced to the change. The last tests cover the
 * word lookups and reading the section out of a complete document, where an absent section is a
 * normal outcome and not an error.
 */
#include "qxd/visual/colour_profile.hpp"

#include <gtest/gtest.h>

#include "image_doc_fixture.hpp"

namespace qxd {
namespace {

using testing::as_fields;
using testing::f32s;
using testing::NamedValues;
using testing::u32s;
using testing::with;
using testing::without;

// Nine consecutive values from base, so nine(10) runs from 10 to 18. A value that lands in the
// wrong place or the wrong matrix shows up in the comparison.
std::vector<float> nine(float base) {
  std::vector<float> m;
  for (int i = 0; i < 9; ++i) m.push_back(base + static_cast<float>(i));
  return m;
}

// Every per-entry field must carry two rows to match the count. The matrices are 2 * 9 = 18
// floats, entry 0 first. Text columns are split at line feeds, so "chart\n" is two rows, the
// second one empty.
NamedValues two_entries() {
  std::vector<float> matrices = nine(0);
  const std::vector<float> second = nine(10);
  matrices.insert(matrices.end(), second.begin(), second.end());
  return {
      {"target", QxdType::x("aces")},
      {"count", QxdType::u(2)},
      {"matrices", QxdType::tensor(Tensor({2, 3, 3}, std::move(matrices)))},
      {"sources", QxdType::a("chart\n")},
      {"classes", QxdType::a("absolute\ntechnical")},
      {"tiers", QxdType::a("unit\nassumed")},
      {"illuminants", u32s({65537, 17})},
      {"transfers", QxdType::a("gamma22\nlinear")},
  };
}

TEST(ColourProfile, EveryPartReadsBack) {
  NamedValues f = two_entries();
  f = with(f, "dng_colormatrix1", QxdType::tensor(Tensor({3, 3}, nine(20))));
  f = with(f, "dng_illuminant1", QxdType::u(21));
  // A flat vector of nine is accepted as well as the 3 by 3 tensor used for the first matrix.
  f = with(f, "dng_colormatrix2", QxdType::vector(nine(30)));
  f = with(f, "dng_illuminant2", QxdType::a("D65"));
  f = with(f, "patches_camera", f32s({1, 2, 3}));
  // Three camera values against two reference values: the two lists need not be of equal length.
  f = with(f, "patches_reference", f32s({4, 5}));
  // Reads back as 5, because the low 32 bits are what is kept of 2^32 + 5.
  f = with(f, "cal_target_type", QxdType::u6((std::uint64_t{1} << 32) + 5));
  f = with(f, "cal_target_serial", QxdType::u(77));
  f = with(f, "cal_timestamp", QxdType::a("2026-01-02"));
  const auto got = parse_colour_profile(as_fields(f));
  ASSERT_TRUE(got) << got.error().display();
  ColourProfile want;
  want.target = "aces";
  auto m = [](float base) {
    Matrix3 out;
    const auto v = nine(base);
    std::copy(v.begin(), v.end(), out.begin());
    return out;
  };
  // The stored illuminant 65537 is 65536 + 1 and reads back as 1, the low 16 bits. The empty
  // second source stays an empty string and does not drop the entry.
  want.entries = {ProfilePatch{"chart", m(0), 1, ProfileTier::unit, IdtClass::absolute, TransferCurve::gamma22},
                  ProfilePatch{"", m(10), 17, ProfileTier::assumed, IdtClass::technical, TransferCurve::linear}};
  want.dng1 = DngMatrix{m(20), 21};
  want.dng2 = DngMatrix{m(30), 0};  // an illuminant stored as text reads 0
  want.patches = CalibrationPatches{{1, 2, 3}, {4, 5}};
  want.calibration_target = CalibrationTarget{"2026-01-02", 77, 5};
  EXPECT_EQ(*got, want);
}

TEST(ColourProfile, OptionalPartsAbsent) {
  // A serial and a timestamp without a target type are ignored.
  NamedValues f = with(with(two_entries(), "cal_target_serial", QxdType::u(1)), "cal_timestamp", QxdType::a("t"));
  const auto got = parse_colour_profile(as_fields(f));
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_FALSE(got->dng1);
  EXPECT_FALSE(got->dng2);
  EXPECT_FALSE(got->patches);
  // The target type decides whether there is a calibration target at all. Once it is present the
  // serial becomes required, as the last fault case shows.
  EXPECT_FALSE(got->calibration_target);
}

TEST(ColourProfile, EachFaultGivesItsText) {
  struct Case {
    const char* name;
    std::vector<QxdField> fields;
    const char* text;
  };
  auto of = [](NamedValues f) { return as_fields(f); };
  // with() pairs a name with a value, so a field that has a name and no value is appended by hand.
  // Such a field counts as present: a bare dng matrix is a type fault, and a bare patches_camera
  // still lacks its partner.
  auto plus_empty = [](NamedValues f, const char* name) {
    auto out = as_fields(f);
    out.push_back(QxdField{name, {}});
    return out;
  };
  // Some cases pin the order of the checks. With count 0 the empty matrices pass, as 0 * 9 = 0,
  // and the two sources are the first mismatch. In "class before tier" both words are unknown and
  // the class is the one reported. A trailing line feed opens another row, so "unit\nassumed\n"
  // counts as three. Words are matched exactly, with no change of case and no trimming, which is
  // why the carriage return appears in the message.
  const Case cases[] = {
      {"no target", of(without(two_entries(), "target")), "missing field 'target'"},
      {"target as bytes", of(with(two_entries(), "target", QxdType::v('b', {'x'}))), "missing field 'target'"},
      {"count a boolean", of(with(two_entries(), "count", QxdType::u0(true))), "bad field: 'count' is not an unsigned integer"},
      {"count 0", of(with(with(two_entries(), "count", QxdType::u(0)), "matrices", f32s({}))),
       "bad field: colour_profile sources carries 2 entries for 0 rows"},
      {"one matrix value too many", of(with(two_entries(), "matrices", f32s(std::vector<float>(19)))),
       "bad field: colour_profile matrices carries 19 values for 2 entries"},
      {"sources absent", of(without(two_entries(), "sources")), "missing field 'sources'"},
      {"classes rows", of(with(two_entries(), "classes", QxdType::a("absolute"))),
       "bad field: colour_profile classes carries 1 entries for 2 rows"},
      {"tiers with a trailing line feed", of(with(two_entries(), "tiers", QxdType::a("unit\nassumed\n"))),
       "bad field: colour_profile tiers carries 3 entries for 2 rows"},
      {"transfers rows", of(with(two_entries(), "transfers", QxdType::a("srgb"))),
       "bad field: colour_profile transfers carries 1 entries for 2 rows"},
      {"capital class", of(with(two_entries(), "classes", QxdType::a("Absolute\ntechnical"))),
       "bad field: unknown IDT class 'Absolute'"},
      {"carriage returns", of(with(two_entries(), "classes", QxdType::a("absolute\r\ntechnical"))),
       "bad field: unknown IDT class 'absolute\r'"},
      {"capital tier", of(with(two_entries(), "tiers", QxdType::a("unit\nModel"))), "bad field: unknown profile tier 'Model'"},
      {"capital transfer", of(with(two_entries(), "transfers", QxdType::a("sRGB\nlinear"))),
       "bad field: unknown transfer 'sRGB'"},
      {"class before tier", of(with(with(two_entries(), "classes", QxdType::a("x\ntechnical")), "tiers", QxdType::a("y\nunit"))),
       "bad field: unknown IDT class 'x'"},
      {"illuminants count", of(with(two_entries(), "illuminants", u32s({1}))),
       "bad field: colour_profile illuminants carries 1 values for 2 entries"},
      {"illuminants of floats", of(with(two_entries(), "illuminants", f32s({1, 2}))),
       "bad field: 'illuminants' is not an unsigned tensor"},
      {"dng matrix of 12", of(with(two_entries(), "dng_colormatrix2", f32s(std::vector<float>(12)))),
       "bad field: dng_colormatrix2 carries 12 values, need 9"},
      {"dng matrix without a value", plus_empty(two_entries(), "dng_colormatrix2"),
       "bad field: dng_colormatrix2 is not an f32 tensor"},
      {"dng matrix of integers", of(with(two_entries(), "dng_colormatrix1", u32s({1}))),
       "bad field: dng_colormatrix1 is not an f32 tensor"},
      {"a lone patches_camera", of(with(two_entries(), "patches_camera", f32s({1}))),
       "bad field: colour_profile has one of patches_camera/patches_reference without the other"},
      {"a lone patches_camera without a value", plus_empty(two_entries(), "patches_camera"),
       "bad field: colour_profile has one of patches_camera/patches_reference without the other"},
      {"patches of integers", of(with(with(two_entries(), "patches_camera", u32s({1})), "patches_reference", f32s({1}))),
       "bad field: 'patches_camera' is not an f32 tensor"},
      {"a target type without a serial", of(with(two_entries(), "cal_target_type", QxdType::u(1))),
       "missing field 'cal_target_serial'"},
  };
  for (const Case& c : cases) {
    const auto got = parse_colour_profile(c.fields);
    // Stops before error() is read from a result that holds a profile.
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().display(), c.text) << c.name;
  }
}

TEST(ColourProfile, WordTables) {
  const char* idt[] = {"absolute", "relative", "creative", "technical"};
  const char* tier[] = {"unit", "model", "assumed"};
  const char* transfer[] = {"linear", "srgb", "gamma2", "gamma22"};
  // The words are listed in the numeric order of the enumerators, so the index is the expected
  // value. Reordering an enum breaks these loops.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(idt_class_word(idt[i]).value(), static_cast<IdtClass>(i));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(profile_tier_word(tier[i]).value(), static_cast<ProfileTier>(i));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(transfer_curve_word(transfer[i]).value(), static_cast<TransferCurve>(i));
  EXPECT_EQ(profile_tier_word("unit ").error().display(), "bad field: unknown profile tier 'unit '");
  EXPECT_EQ(transfer_curve_word("").error().display(), "bad field: unknown transfer ''");
}

TEST(ColourProfile, TheDocumentSection) {
  const auto present = testing::built_document({{"colour_profile", two_entries()}});
  auto header = QxdHeader::parse(present);
  ASSERT_TRUE(header);
  const auto got = read_colour_profile_section(present, header->toc);
  // Two layers are tested: the outer one says that reading succeeded, the inner one that the
  // document has the section. An absent section is a success holding nullopt, as checked below.
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->entries.size(), 2u);

  const auto absent = testing::built_document({{"other", two_entries()}});
  header = QxdHeader::parse(absent);
  ASSERT_TRUE(header);
  EXPECT_EQ(read_colour_profile_section(absent, header->toc).value(), std::nullopt);

  const base::Bytes broken = testing::hand_document({{"colour_profile", 0, 9}}, testing::plain_body(two_entries()));
  header = QxdHeader::parse(broken);
  // The header must still parse, so that the refusal comes from reading the section and not from
  // the header.
  ASSERT_TRUE(header);
  const auto refused = read_colour_profile_section(broken, header->toc);
  ASSERT_FALSE(refused);
  // The first 24 characters are exactly this prefix with its final space; the detail that follows
  // is left open.
  EXPECT_EQ(refused.error().display().substr(0, 24), "QXD parse: field parse: ");
}

}  // namespace
}  // namespace qxd
