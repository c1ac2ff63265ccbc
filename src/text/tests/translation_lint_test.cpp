// Each language's typographic rules, as data: one row per language and rule,
// checked over every text the language answers itself (each variant of each
// key, in base 10), skipping the texts it keeps in English.

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "translations/tables.hpp"
#include "qorvat/text/ui_text.hpp"
#include "text_testing.hpp"
#include "translation_samples.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::LanguageScope;
using translations::Kind;
using translations::kShapes;

constexpr std::string_view kNoBreakSpace = "\u00A0", kNarrowNoBreakSpace = "\u202F";
constexpr std::string_view kTypographicApostrophe = "\u2019";
constexpr std::string_view kPlay = "\u25B6\uFE0E";

enum class Rule {
  SpaceBeforeMarks,      // a plain space before every : ; ? !, except in `keys`
  NoSpaceBeforeMarks,    // no space before : ? !
  NoNoBreakSpace,        // neither U+00A0 nor U+202F
  AsciiApostropheIn,     // `keys` write the ASCII apostrophe, never U+2019
  NoTypographicApostrophe,
  OpensWithPlay,         // `keys` open with U+25B6 U+FE0E
  ApostropheOnlyIn,      // no apostrophe, ASCII or U+2019, outside `keys`
};

struct LintRow {
  std::uint8_t language;
  std::string_view code;
  const translations::Table* table;
  Rule rule;
  std::set<std::uint16_t> keys;
};

const std::vector<LintRow>& rows() {
  static const std::vector<LintRow> r = {
      {4, "fr", &translations::french::kTable, Rule::SpaceBeforeMarks, {173, 187}},
      {4, "fr", &translations::french::kTable, Rule::NoNoBreakSpace, {}},
      {4, "fr", &translations::french::kTable, Rule::AsciiApostropheIn,
       {251, 253, 271, 276, 278, 280, 388, 389, 583, 619, 620}},
      {6, "de", &translations::german::kTable, Rule::NoSpaceBeforeMarks, {}},
      {6, "de", &translations::german::kTable, Rule::NoNoBreakSpace, {}},
      {6, "de", &translations::german::kTable, Rule::NoTypographicApostrophe, {}},
      {6, "de", &translations::german::kTable, Rule::OpensWithPlay, {8, 219, 551}},
      {3, "pt", &translations::portuguese::kTable, Rule::NoTypographicApostrophe, {}},
      {3, "pt", &translations::portuguese::kTable, Rule::NoNoBreakSpace, {}},
      {13, "it", &translations::italian::kTable, Rule::NoNoBreakSpace, {}},
      {13, "it", &translations::italian::kTable, Rule::NoSpaceBeforeMarks, {}},
      {13, "it", &translations::italian::kTable, Rule::AsciiApostropheIn, {214, 253, 276, 388, 389, 619, 620}},
      {2, "mi", &translations::maori::kTable, Rule::NoSpaceBeforeMarks, {}},
      {2, "mi", &translations::maori::kTable, Rule::NoNoBreakSpace, {}},
      {2, "mi", &translations::maori::kTable, Rule::ApostropheOnlyIn, {299, 302}},
      {2, "mi", &translations::maori::kTable, Rule::AsciiApostropheIn, {299, 302}},
      {7, "sw", &translations::swahili::kTable, Rule::NoSpaceBeforeMarks, {}},
      {7, "sw", &translations::swahili::kTable, Rule::NoNoBreakSpace, {}},
      {7, "sw", &translations::swahili::kTable, Rule::ApostropheOnlyIn, {299, 302}},
      {7, "sw", &translations::swahili::kTable, Rule::AsciiApostropheIn, {299, 302}},
      {7, "sw", &translations::swahili::kTable, Rule::OpensWithPlay, {8, 219, 551}},
      {5, "id", &translations::indonesian::kTable, Rule::NoSpaceBeforeMarks, {}},
      {5, "id", &translations::indonesian::kTable, Rule::NoNoBreakSpace, {}},
      {5, "id", &translations::indonesian::kTable, Rule::ApostropheOnlyIn, {299, 302}},
      {5, "id", &translations::indonesian::kTable, Rule::AsciiApostropheIn, {299, 302}},
      {5, "id", &translations::indonesian::kTable, Rule::OpensWithPlay, {8, 219, 551}},
  };
  return r;
}

std::string describe(Rule rule) {
  switch (rule) {
    case Rule::SpaceBeforeMarks: return "SpaceBeforeMarks";
    case Rule::NoSpaceBeforeMarks: return "NoSpaceBeforeMarks";
    case Rule::NoNoBreakSpace: return "NoNoBreakSpace";
    case Rule::AsciiApostropheIn: return "AsciiApostropheIn";
    case Rule::NoTypographicApostrophe: return "NoTypographicApostrophe";
    case Rule::OpensWithPlay: return "OpensWithPlay";
    case Rule::ApostropheOnlyIn: return "ApostropheOnlyIn";
  }
  return "?";
}

void PrintTo(const LintRow& row, std::ostream* out) { *out << row.code << " " << describe(row.rule); }

bool kept(const LintRow& row, std::uint16_t id) {
  const auto& k = row.table->words.kept_in_english;
  return std::ranges::find(k, id) != k.end();
}

// The first break of `rule` in `text`, or the empty text.
std::string broken(Rule rule, bool listed, std::string_view text) {
  switch (rule) {
    case Rule::SpaceBeforeMarks:
      if (listed) return {};
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::string_view(":;?!").find(text[i]) == std::string_view::npos) continue;
        if (i == 0 || text[i - 1] != ' ') return "no space before '" + std::string(1, text[i]) + "'";
      }
      return {};
    case Rule::NoSpaceBeforeMarks:
      for (std::size_t i = 1; i < text.size(); ++i) {
        if (std::string_view(":?!").find(text[i]) != std::string_view::npos && text[i - 1] == ' ') {
          return "a space before '" + std::string(1, text[i]) + "'";
        }
      }
      return {};
    case Rule::NoNoBreakSpace:
      if (text.find(kNoBreakSpace) != std::string_view::npos) return "U+00A0";
      if (text.find(kNarrowNoBreakSpace) != std::string_view::npos) return "U+202F";
      return {};
    case Rule::AsciiApostropheIn:
      if (!listed) return {};
      if (text.find(kTypographicApostrophe) != std::string_view::npos) return "U+2019 in an ASCII-apostrophe key";
      return {};
    case Rule::NoTypographicApostrophe:
      return text.find(kTypographicApostrophe) != std::string_view::npos ? "U+2019" : "";
    case Rule::OpensWithPlay:
      return listed && !text.starts_with(kPlay) ? "does not open with ▶︎" : "";
    case Rule::ApostropheOnlyIn:
      if (listed) return {};
      if (text.find('\'') != std::string_view::npos) return "an ASCII apostrophe";
      return text.find(kTypographicApostrophe) != std::string_view::npos ? "U+2019" : "";
  }
  return {};
}

class TranslationLint : public ::testing::TestWithParam<LintRow> {};

TEST_P(TranslationLint, HoldsForEveryTextOfTheLanguage) {
  const LintRow& row = GetParam();
  LanguageScope scope(row.language);
  BaseScope base(10);
  for (std::uint16_t id = 0; id < kUiTextKeyCount; ++id) {
    if (kShapes[id].kind == Kind::English || kept(row, id)) continue;
    for (const auto& sample : testing::samples_of(id)) {
      const UiText got = ui_text(sample.key);
      EXPECT_EQ(broken(row.rule, row.keys.contains(id), got.view()), "")
          << "key " << id << " variant " << sample.variant << ": " << got.view();
    }
  }
}

// The keys a rule is about are the language's own texts (and those that must
// write the ASCII apostrophe hold one), so a key left out of the rule's reach
// shows.
TEST_P(TranslationLint, ItsKeysAreAnsweredByTheLanguage) {
  const LintRow& row = GetParam();
  LanguageScope scope(row.language);
  for (std::uint16_t id : row.keys) {
    EXPECT_NE(kShapes[id].kind, Kind::English) << id;
    if (row.rule == Rule::SpaceBeforeMarks) continue;  // its keys are the exceptions
    EXPECT_FALSE(kept(row, id)) << id;
    if (row.rule == Rule::AsciiApostropheIn) {
      EXPECT_NE(ui_text(testing::samples_of(id).front().key).view().find('\''), std::string_view::npos) << id;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationLint, ::testing::ValuesIn(rows()), [](const auto& info) {
  return std::string(info.param.code) + "_" + describe(info.param.rule);
});

// The rule checks themselves, on texts that break them.
TEST(TranslationLint, FindsTheBreaks) {
  EXPECT_NE(broken(Rule::SpaceBeforeMarks, false, "erreur: x"), "");
  EXPECT_NE(broken(Rule::SpaceBeforeMarks, false, "sûr\u00A0?"), "");
  EXPECT_NE(broken(Rule::SpaceBeforeMarks, false, "?"), "");
  EXPECT_EQ(broken(Rule::SpaceBeforeMarks, false, "erreur : x ; sûr ? oui !"), "");
  EXPECT_EQ(broken(Rule::SpaceBeforeMarks, true, "CLUTCH: x"), "");
  EXPECT_NE(broken(Rule::NoSpaceBeforeMarks, false, "Fehler : x"), "");
  EXPECT_EQ(broken(Rule::NoSpaceBeforeMarks, false, "Fehler: x — sicher?"), "");
  EXPECT_NE(broken(Rule::NoNoBreakSpace, false, "a\u202Fb"), "");
  EXPECT_NE(broken(Rule::AsciiApostropheIn, true, "l’atome"), "");
  EXPECT_EQ(broken(Rule::AsciiApostropheIn, false, "l’atome"), "");
  EXPECT_NE(broken(Rule::NoTypographicApostrophe, false, "it’s"), "");
  EXPECT_NE(broken(Rule::OpensWithPlay, true, "\u25B6 Abspielen"), "");  // without the text selector
  EXPECT_EQ(broken(Rule::OpensWithPlay, true, "\u25B6\uFE0E Abspielen"), "");
  EXPECT_NE(broken(Rule::ApostropheOnlyIn, false, "can't"), "");
  EXPECT_NE(broken(Rule::ApostropheOnlyIn, false, "can’t"), "");
  EXPECT_EQ(broken(Rule::ApostropheOnlyIn, true, "ehara a 'kiwi'"), "");
}

}  // namespace
}  // namespace qorvat::text
