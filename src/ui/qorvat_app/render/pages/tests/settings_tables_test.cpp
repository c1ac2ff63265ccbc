// The generated lines of the Base, Ideas and Wave settings pages.

#include <gtest/gtest.h>

#include "qorvat/text/lesson_rows.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_tables.hpp"

namespace qorvat::ui {
namespace {

class SettingsTables : public ::testing::Test {
 protected:
  // The display base is shared by the whole process and one test here changes it. Without the
  // reset, tests that expect dozenal digits would depend on the order they run in.
  void TearDown() override { text::set_display_base(12); }
};

TEST_F(SettingsTables, ScaleRowsAppendEveryValueOfTheTable) {
  std::vector<std::string> rows = {"empty"};
  scale_rows(ScaleTable::size_doublings, rows);
  // The entry already there plus 12 appended rows.
  ASSERT_EQ(rows.size(), 13u) << "appended after what the list held";
  EXPECT_EQ(rows[0], "empty");
  // A digit d is the character 0x10 + d, so \x10 is 0 and \x13 is 3. The number is a power of two
  // in bits: 2^3 bits make a byte, and \x13\x17 is 3 × 12 + 7 = 43, which is a terabyte of 2^40
  // bytes.
  EXPECT_EQ(rows[1], "\x10  Zil  a bit");
  EXPECT_EQ(rows[2], "\x13  Ter  a byte");
  EXPECT_EQ(rows[12], "\x13\x17  Ter Luna  a terabyte");

  rows.clear();
  scale_rows(ScaleTable::time_doublings, rows);
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[1], "\x11\x18  Zila Lunor  a millisecond");
  EXPECT_EQ(rows[10], "\x17\x15  Luna Teror  the age of the universe");

  rows.clear();
  scale_rows(ScaleTable::signed_steps, rows);
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0], "\u2193\x1B  \u2193Stelor  a hair") << "the down arrow and the digits of 11";
  EXPECT_EQ(rows[4], "\u2191\x10  \u2191Zil  the hydrogen line");
  EXPECT_EQ(rows[15], "\u2191\x17\x17  \u2191Luna Luna  the observable universe");
}

TEST_F(SettingsTables, MeasuresAndMassesAsMagnitudes) {
  const std::vector<std::string> sizes = measure_rows(text::kSlideRuleQuantities, 0);
  ASSERT_EQ(sizes.size(), 6u);
  // One dozen and eleven is 23, followed by one digit after the point.
  EXPECT_EQ(sizes[0], "\x11\x1B\u00B7\x10  a megabyte") << "2^23 bits";
  EXPECT_EQ(sizes[3], text::format_real_dozenal(3, 1) + "  three files, as a count");
  // Compares only the numbers, with the labels cut off. A kilobyte is 1/1024 of a megabyte and
  // moves the power of two by about 0.0014, far less than one dozenal place (1/12).
  EXPECT_EQ(sizes[5].substr(0, sizes[0].size() - std::string_view("  a megabyte").size()),
            sizes[0].substr(0, sizes[0].size() - std::string_view("  a megabyte").size()))
      << "a kilobyte on a megabyte vanishes at one digit";

  const std::vector<std::string> masses = mass_rows(text::kHowFineMassesKg, 0);
  ASSERT_EQ(masses.size(), 5u);
  EXPECT_EQ(masses[0], text::format_real_dozenal(3.5 / text::kHydrogenMassKg, 2) + "  a newborn");
  EXPECT_EQ(masses[4], text::format_real_dozenal(1500 / text::kHydrogenMassKg, 2) + "  a car");
  EXPECT_NE(masses[3].find("\u00B7"), std::string::npos);
  // The second argument is the index of the first label, so a part of the list keeps the labels it
  // has in the whole.
  EXPECT_EQ(mass_rows(std::span(text::kHowFineMassesKg).subspan(3), 3)[0], masses[3]) << "labels from the first index";
  // Starting at label 4, row 1 would need label 5, but there are only five. The row then ends
  // after the number and its two spaces.
  EXPECT_EQ(mass_rows(text::kHowFineMassesKg, 4)[1].substr(masses[1].find("  ")), "  ") << "past the labels";
}

TEST_F(SettingsTables, IdeaLinesShowTheStatusAndTheDetailOnlyWhenThere) {
  IdeaRecord waiting{.kind = "idea", .text = "dark mode", .answer = ""};
  // Bytes 1 to 32 in order, so the 01020304 in the header shows that the first four bytes are
  // used.
  for (std::uint8_t i = 0; i < 32; ++i) waiting.id[i] = static_cast<std::uint8_t>(i + 1);
  IdeaRecord answered = waiting;
  answered.kind = "fix";
  answered.status = "received";
  answered.detail = "(queued)";
  answered.answer = "in the next build";
  IdeaRecord plain = answered;
  plain.detail.clear();
  const IdeaRecord ideas[] = {waiting, answered, plain};
  EXPECT_EQ(idea_lines(ideas),
            (std::vector<IdeaLines>{
                {"01020304 \u00B7 idea \u00B7 \u2026", "dark mode", ""},
                {"01020304 \u00B7 fix \u00B7 received (queued)", "dark mode", "in the next build"},
                {"01020304 \u00B7 fix \u00B7 received", "dark mode", "in the next build"},
            }));
}

TEST_F(SettingsTables, GainsInTheDisplayBase) {
  struct Case {
    std::uint8_t base;
    std::uint32_t tenths;
    std::string want;
  };
  // The whole part follows the base, while the digit after the point stays a count of tenths: 15
  // in base 12 ends in 5, not 6. 255 in base 16 is 25 and 5 tenths, so 19.5; 1449 in base 12 is
  // 144, written 100, and 9 tenths.
  const Case cases[] = {
      {10, 15, "1.5"}, {10, 0, "0.0"}, {12, 15, "\x11.\x15"}, {12, 0, "\x10.\x10"}, {16, 255, "19.5"}, {12, 1449, "\x11\x10\x10.\x19"},
  };
  for (const Case& c : cases) {
    text::set_display_base(c.base);
    EXPECT_EQ(gain_text(c.tenths), c.want) << int{c.base} << " " << c.tenths;
  }
}

}  // namespace
}  // namespace qorvat::ui
