// Each language's typographic rules, as data: one row per language and rule,
// checked over every text the language answers itself (each variant of each
// key, in base 10), skipping the texts it keeps in English.

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <utf8proc.h>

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

// These marks are searched for as UTF-8 byte strings, U+00A0 being C2 A0 and U+202F being E2 80
// AF. No valid UTF-8 character holds another's bytes, so a plain find() gives no false match and
// needs no decoding.
constexpr std::string_view kNoBreakSpace = "\u00A0", kNarrowNoBreakSpace = "\u202F";
constexpr std::string_view kTypographicApostrophe = "\u2019";
// Two code points: the triangle and the variation selector U+FE0E that asks for its text form. The
// triangle alone does not satisfy starts_with(kPlay).
constexpr std::string_view kPlay = "\u25B6\uFE0E";
constexpr std::string_view kLowOpeningQuote = "\u201E";

// What `keys` means depends on the rule: exceptions for SpaceBeforeMarks and DandaEndsSentences,
// the only keys checked for AsciiApostropheIn and OpensWithPlay, the only places allowed for
// ApostropheOnlyIn. The other rules ignore it. A new rule needs a case in both describe() and
// broken(); without the latter it falls through to the empty result and passes on every text.
enum class Rule {
  SpaceBeforeMarks,      // a plain space before every : ; ? !, except in `keys`
  NoSpaceBeforeMarks,    // no space before : ? !
  NoNoBreakSpace,        // neither U+00A0 nor U+202F
  AsciiApostropheIn,     // `keys` write the ASCII apostrophe, never U+2019
  NoTypographicApostrophe,
  OpensWithPlay,         // `keys` open with U+25B6 U+FE0E
  NoneOf,                // no text holds any of `absent`
  NoLowOpeningQuote,     // never the low quotation mark U+201E
  NoCombiningMark,       // no combining diacritic (U+0300 to U+036F): letters are precomposed
  NoNuktaLetter,         // no precomposed nukta letter U+0958 to U+095F
  NoDevanagariDigit,     // no U+0966 to U+096F
  DandaEndsSentences,    // no "." right after a Devanagari character, except in `keys`
  ApostropheOnlyIn,      // the ASCII apostrophe in `keys` only, and never U+2019
};

// `language` selects the texts through LanguageScope, while `table` is read only for its list of
// keys kept in English. Both must name the same language, or one language's texts would be checked
// with another's skip list.
struct LintRow {
  std::uint8_t language;
  std::string_view code;
  const translations::Table* table;
  Rule rule;
  std::set<std::uint16_t> keys;
  // Read by NoneOf alone; the default lets the rows of other rules leave it out.
  std::vector<std::string_view> absent = {};
};

// Built on the first call, so it does not depend on the order in which static objects are
// initialised. A language and rule may be paired in one row only, because the two together form
// the test's name and GoogleTest refuses duplicates; further keys or absent parts go into the
// existing row.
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
      {10, "ru", &translations::russian::kTable, Rule::NoSpaceBeforeMarks, {}},
      {10, "ru", &translations::russian::kTable, Rule::NoNoBreakSpace, {}},
      {10, "ru", &translations::russian::kTable, Rule::NoTypographicApostrophe, {}},
      {10, "ru", &translations::russian::kTable, Rule::AsciiApostropheIn, {299, 302}},
      {10, "ru", &translations::russian::kTable, Rule::OpensWithPlay, {8, 219, 551}},
      // No opening angle quote (» marks keys 97 and 98) nor the scales' arrows,
      // where the explanations write a minus sign.
      {10, "ru", &translations::russian::kTable, Rule::NoneOf, {}, {"«", "\u2191", "\u2193"}},
      {12, "uk", &translations::ukrainian::kTable, Rule::NoSpaceBeforeMarks, {}},
      {12, "uk", &translations::ukrainian::kTable, Rule::NoNoBreakSpace, {}},
      // The apostrophe inside words is the ASCII one, never U+2019 or U+02BC.
      {12, "uk", &translations::ukrainian::kTable, Rule::NoTypographicApostrophe, {}},
      {12, "uk", &translations::ukrainian::kTable, Rule::AsciiApostropheIn, {225, 299, 302, 332, 505}},
      {12, "uk", &translations::ukrainian::kTable, Rule::OpensWithPlay, {8, 219, 551}},
      {12, "uk", &translations::ukrainian::kTable, Rule::NoneOf, {}, {"«", "\u02BC", "\u2191", "\u2193"}},
      {14, "pl", &translations::polish::kTable, Rule::NoSpaceBeforeMarks, {}},
      {14, "pl", &translations::polish::kTable, Rule::NoNoBreakSpace, {}},
      {14, "pl", &translations::polish::kTable, Rule::NoTypographicApostrophe, {}},
      {14, "pl", &translations::polish::kTable, Rule::AsciiApostropheIn, {299, 302}},
      {14, "pl", &translations::polish::kTable, Rule::NoLowOpeningQuote, {}},
      {14, "pl", &translations::polish::kTable, Rule::OpensWithPlay, {8, 219, 551}},
      {9, "tr", &translations::turkish::kTable, Rule::NoSpaceBeforeMarks, {}},
      {9, "tr", &translations::turkish::kTable, Rule::NoNoBreakSpace, {}},
      {9, "tr", &translations::turkish::kTable, Rule::NoTypographicApostrophe, {}},
      {9, "tr", &translations::turkish::kTable, Rule::AsciiApostropheIn,
       {272, 276, 280, 299, 302, 347, 348, 361, 371, 389, 437, 439, 508, 599, 605, 607, 611, 620}},
      {9, "tr", &translations::turkish::kTable, Rule::NoCombiningMark, {}},
      {9, "tr", &translations::turkish::kTable, Rule::OpensWithPlay, {8, 219, 551}},
      {15, "tl", &translations::filipino::kTable, Rule::NoSpaceBeforeMarks, {}},
      {15, "tl", &translations::filipino::kTable, Rule::NoNoBreakSpace, {}},
      {15, "tl", &translations::filipino::kTable, Rule::NoTypographicApostrophe, {}},
      {15, "tl", &translations::filipino::kTable, Rule::AsciiApostropheIn, {299, 302}},
      {15, "tl", &translations::filipino::kTable, Rule::OpensWithPlay, {8, 219, 551}},
      {11, "hi", &translations::hindi::kTable, Rule::NoNoBreakSpace, {}},
      {11, "hi", &translations::hindi::kTable, Rule::NoSpaceBeforeMarks, {}},
      {11, "hi", &translations::hindi::kTable, Rule::NoTypographicApostrophe, {}},
      {11, "hi", &translations::hindi::kTable, Rule::ApostropheOnlyIn, {299, 302}},
      {11, "hi", &translations::hindi::kTable, Rule::OpensWithPlay, {8, 219, 551}},
      {11, "hi", &translations::hindi::kTable, Rule::NoNuktaLetter, {}},
      {11, "hi", &translations::hindi::kTable, Rule::NoDevanagariDigit, {}},
      {11, "hi", &translations::hindi::kTable, Rule::DandaEndsSentences, {66}},
      {8, "vi", &translations::vietnamese::kTable, Rule::NoNoBreakSpace, {}},
      {8, "vi", &translations::vietnamese::kTable, Rule::NoSpaceBeforeMarks, {}},
      {8, "vi", &translations::vietnamese::kTable, Rule::OpensWithPlay, {8, 219, 551}},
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

// The result becomes part of a parameterised test name, where GoogleTest accepts only letters,
// digits and underscores. The "?" after the switch would be refused there. With no default case, a
// compiler that warns about unhandled enumerators can point out a missing one.
std::string describe(Rule rule) {
  switch (rule) {
    case Rule::SpaceBeforeMarks: return "SpaceBeforeMarks";
    case Rule::NoSpaceBeforeMarks: return "NoSpaceBeforeMarks";
    case Rule::NoNoBreakSpace: return "NoNoBreakSpace";
    case Rule::AsciiApostropheIn: return "AsciiApostropheIn";
    case Rule::NoTypographicApostrophe: return "NoTypographicApostrophe";
    case Rule::OpensWithPlay: return "OpensWithPlay";
    case Rule::NoneOf: return "NoneOf";
    case Rule::NoLowOpeningQuote: return "NoLowOpeningQuote";
    case Rule::NoCombiningMark: return "NoCombiningMark";
    case Rule::NoNuktaLetter: return "NoNuktaLetter";
    case Rule::NoDevanagariDigit: return "NoDevanagariDigit";
    case Rule::DandaEndsSentences: return "DandaEndsSentences";
    case Rule::ApostropheOnlyIn: return "ApostropheOnlyIn";
  }
  return "?";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of LintRow.
// A failing row then prints as, for example, "fr NoNoBreakSpace".
void PrintTo(const LintRow& row, std::ostream* out) { *out << row.code << " " << describe(row.rule); }

// True for a key the language deliberately leaves in English: its text would be judged by rules
// that are not meant for English.
bool kept(const LintRow& row, std::uint16_t id) {
  const auto& k = row.table->words.kept_in_english;
  return std::ranges::find(k, id) != k.end();
}

// The code points of `text`, a malformed byte as U+FFFD.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t at = 0; at < text.size();) {
    utf8proc_int32_t c = 0;
    // utf8proc_iterate returns the number of bytes read, or a negative error code, in which case
    // `c` holds no usable character. Hence `n` is tested before `c` is used.
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                    static_cast<utf8proc_ssize_t>(text.size() - at), &c);
    out.push_back(n > 0 ? static_cast<char32_t>(c) : U'\uFFFD');
    // A bad byte moves the position by one, so the loop always ends and the characters after it
    // are still decoded: the bytes 61 FF 62 give 'a', U+FFFD, 'b'.
    at += n > 0 ? static_cast<std::size_t>(n) : 1;
  }
  return out;
}

std::string code_point_name(char32_t c) {
  // Room enough for the longest result: "U+", eight hexadecimal digits and the terminator make 11.
  // Shorter values are padded to four digits, so 0x95B becomes "U+095B".
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// The whole Devanagari block, which includes the danda U+0964 and the digits, so a "." directly
// after a danda counts as a break too.
bool is_devanagari(char32_t c) { return c >= 0x0900 && c <= 0x097F; }

// The first break of `rule` in `text`, or the empty text.
std::string broken(Rule rule, bool listed, std::string_view text, const std::vector<std::string_view>& absent = {}) {
  // An empty result means the rule holds; anything else is the description shown in the failure.
  // `listed` tells whether the text's key is in the row's `keys`, and each case decides what that
  // changes.
  switch (rule) {
    case Rule::NoNuktaLetter:
    case Rule::NoDevanagariDigit: {
      // Both ranges are inclusive: 0x0958 + 7 is 0x095F, the last nukta letter, and 0x0966 + 9 is
      // 0x096F, the last digit.
      const char32_t from = rule == Rule::NoNuktaLetter ? 0x0958 : 0x0966, to = from + (rule == Rule::NoNuktaLetter ? 7 : 9);
      for (char32_t c : code_points(text)) {
        if (c >= from && c <= to) return code_point_name(c);
      }
      return {};
    }
    case Rule::ApostropheOnlyIn:
      // Tested before `listed` is looked at, so being in `keys` excuses the ASCII apostrophe but
      // not U+2019.
      if (text.find(kTypographicApostrophe) != std::string_view::npos) return "U+2019";
      return !listed && text.find('\'') != std::string_view::npos ? "an apostrophe outside its keys" : "";
    case Rule::DandaEndsSentences: {
      if (listed) return {};
      // Decoded first because a Devanagari character takes three bytes in UTF-8, and the single
      // byte before the "." would not identify it. Starting at 1 leaves a "." that opens the text
      // alone.
      const std::vector<char32_t> cps = code_points(text);
      for (std::size_t i = 1; i < cps.size(); ++i) {
        if (cps[i] == U'.' && is_devanagari(cps[i - 1])) return "\".\" after " + code_point_name(cps[i - 1]);
      }
      return {};
    }
    case Rule::SpaceBeforeMarks:
      if (listed) return {};
      // Going byte by byte is enough, since an ASCII mark never occurs inside a multi-byte
      // character.
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::string_view(":;?!").find(text[i]) == std::string_view::npos) continue;
        // A mark that opens the text breaks the rule, and so does the second of two adjoining
        // marks: in "oui ?!" the '!' follows '?', not a space. A no-break space does not count
        // either, as its last byte is not ' '.
        if (i == 0 || text[i - 1] != ' ') return "no space before '" + std::string(1, text[i]) + "'";
      }
      return {};
    case Rule::NoSpaceBeforeMarks:
      // Starts at 1 because a mark that opens the text has nothing before it. Only the plain space
      // is looked for; each language with this rule also has a NoNoBreakSpace row, which covers
      // the other two.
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
      // Other keys may use U+2019 freely. That a listed key really holds an ASCII apostrophe is
      // checked by ItsKeysAreAnsweredByTheLanguage, not here.
      if (!listed) return {};
      if (text.find(kTypographicApostrophe) != std::string_view::npos) return "U+2019 in an ASCII-apostrophe key";
      return {};
    case Rule::NoTypographicApostrophe:
      return text.find(kTypographicApostrophe) != std::string_view::npos ? "U+2019" : "";
    case Rule::OpensWithPlay:
      return listed && !text.starts_with(kPlay) ? "does not open with ▶︎" : "";
    case Rule::NoneOf:
      // The parts are tried in the row's order, so the one reported is the first listed, not
      // necessarily the first to occur in the text.
      for (std::string_view part : absent) {
        if (text.find(part) != std::string_view::npos) return "holds " + std::string(part);
      }
      return {};
    case Rule::NoLowOpeningQuote:
      return text.find(kLowOpeningQuote) != std::string_view::npos ? "U+201E" : "";
    case Rule::NoCombiningMark:
      // U+0300 to U+036F are 0xCC 0x80 to 0xCD 0xAF in UTF-8.
      for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        // The casts matter where char is signed: a byte 0xCC would then be negative and never
        // equal 0xCC.
        const auto lead = static_cast<unsigned char>(text[i]), next = static_cast<unsigned char>(text[i + 1]);
        // Lead byte 0xCC covers U+0300 to U+033F with any second byte. Lead 0xCD starts at U+0340
        // and goes beyond the range, so its second byte is limited: CD AF is U+036F, while CD B0
        // is already the Greek letter U+0370.
        if (lead == 0xCC || (lead == 0xCD && next <= 0xAF)) return "a combining mark";
      }
      return {};
  }
  return {};
}

// Each row of rows() runs both TEST_P bodies below. Those runs are registered under the
// "Languages/" prefix, which keeps them apart from the plain TEST that uses the same suite name.
class TranslationLint : public ::testing::TestWithParam<LintRow> {};

TEST_P(TranslationLint, HoldsForEveryTextOfTheLanguage) {
  const LintRow& row = GetParam();
  // ui_text() is given only a key, so the language and the number base come from these two scopes,
  // which must live until the loop is done.
  LanguageScope scope(row.language);
  BaseScope base(10);
  for (std::uint16_t id = 0; id < kUiTextKeyCount; ++id) {
    if (kShapes[id].kind == Kind::English || kept(row, id)) continue;
    for (const auto& sample : testing::samples_of(id)) {
      const UiText got = ui_text(sample.key);
      // Comparing with the empty text, rather than testing a flag, puts the description of the
      // break into the failure. EXPECT lets the loop go on, so one run reports the broken texts of
      // all keys.
      EXPECT_EQ(broken(row.rule, row.keys.contains(id), got.view(), row.absent), "")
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
  // A row without keys has nothing to check here and passes.
  for (std::uint16_t id : row.keys) {
    EXPECT_NE(kShapes[id].kind, Kind::English) << id;
    // Such an exception may even be kept in English, where the lint skips it anyway.
    if (row.rule == Rule::SpaceBeforeMarks) continue;  // its keys are the exceptions
    EXPECT_FALSE(kept(row, id)) << id;
    if (row.rule == Rule::AsciiApostropheIn || row.rule == Rule::ApostropheOnlyIn) {
      // Only the key's first sample is looked at, so the apostrophe has to appear in that variant.
      EXPECT_NE(ui_text(testing::samples_of(id).front().key).view().find('\''), std::string_view::npos) << id;
    }
  }
}

// The generated names read like
// "Languages/TranslationLint.HoldsForEveryTextOfTheLanguage/de_OpensWithPlay", so a test filter
// can pick out one language or one rule.
INSTANTIATE_TEST_SUITE_P(Languages, TranslationLint, ::testing::ValuesIn(rows()), [](const auto& info) {
  return std::string(info.param.code) + "_" + describe(info.param.rule);
});

// The rule checks themselves, on texts that break them.
TEST(TranslationLint, FindsTheBreaks) {
  EXPECT_NE(broken(Rule::SpaceBeforeMarks, false, "erreur: x"), "");
  // The no-break space is C2 A0 in UTF-8, so the byte before '?' is A0 and the plain space is
  // still missing.
  EXPECT_NE(broken(Rule::SpaceBeforeMarks, false, "sûr\u00A0?"), "");
  EXPECT_NE(broken(Rule::SpaceBeforeMarks, false, "?"), "");
  EXPECT_EQ(broken(Rule::SpaceBeforeMarks, false, "erreur : x ; sûr ? oui !"), "");
  EXPECT_EQ(broken(Rule::SpaceBeforeMarks, true, "CLUTCH: x"), "");
  EXPECT_NE(broken(Rule::NoSpaceBeforeMarks, false, "Fehler : x"), "");
  EXPECT_EQ(broken(Rule::NoSpaceBeforeMarks, false, "Fehler: x — sicher?"), "");
  EXPECT_NE(broken(Rule::NoNoBreakSpace, false, "a\u202Fb"), "");
  EXPECT_NE(broken(Rule::AsciiApostropheIn, true, "l’atome"), "");
  // The same text as above passes once its key is not listed.
  EXPECT_EQ(broken(Rule::AsciiApostropheIn, false, "l’atome"), "");
  EXPECT_NE(broken(Rule::NoTypographicApostrophe, false, "it’s"), "");
  EXPECT_NE(broken(Rule::OpensWithPlay, true, "\u25B6 Abspielen"), "");  // without the text selector
  EXPECT_EQ(broken(Rule::OpensWithPlay, true, "\u25B6\uFE0E Abspielen"), "");
  EXPECT_NE(broken(Rule::NoneOf, false, "шкала \u2191Ter", {"\u2191"}), "");
  EXPECT_EQ(broken(Rule::NoneOf, false, "шкала −Ter", {"\u2191"}), "");
  EXPECT_NE(broken(Rule::NoLowOpeningQuote, false, "\u201Enowy właściciel\u201D"), "");
  EXPECT_EQ(broken(Rule::NoLowOpeningQuote, false, "\u201Cnowy właściciel\u201D"), "");
  EXPECT_NE(broken(Rule::NoCombiningMark, false, "i\u0307ptal"), "");  // a dotted i built from two code points
  EXPECT_NE(broken(Rule::NoCombiningMark, false, "s\u0327"), "");
  // U+036F, the last mark of the range, after letters that are all precomposed: this pins the
  // upper bound CD AF.
  EXPECT_EQ(broken(Rule::NoCombiningMark, false, "İptal ış ü\u036F"), "a combining mark");
  EXPECT_EQ(broken(Rule::NoCombiningMark, false, "İptal · ışın → ▶︎"), "");
  EXPECT_NE(broken(Rule::ApostropheOnlyIn, false, "'x'"), "");
  EXPECT_NE(broken(Rule::ApostropheOnlyIn, true, "x’"), "");
  EXPECT_EQ(broken(Rule::ApostropheOnlyIn, true, "'x'"), "");
  EXPECT_NE(broken(Rule::NoNuktaLetter, false, "\u095B"), "");            // precomposed ज़
  // The separate nukta is U+093C, below the range that starts at U+0958.
  EXPECT_EQ(broken(Rule::NoNuktaLetter, false, "\u091C\u093C"), "");       // ज + nukta
  EXPECT_NE(broken(Rule::NoDevanagariDigit, false, "\u0967\u0968"), "");
  EXPECT_EQ(broken(Rule::NoDevanagariDigit, false, "12"), "");
  EXPECT_NE(broken(Rule::DandaEndsSentences, false, "\u0939\u0948."), "");  // है.
  // The "." follows a space here, not the danda, so it may begin a suffix such as ".Lun".
  EXPECT_EQ(broken(Rule::DandaEndsSentences, false, "\u0939\u0948\u0964 .Lun"), "");
  EXPECT_EQ(broken(Rule::DandaEndsSentences, true, "\u0939\u0948..."), "");
  EXPECT_NE(broken(Rule::ApostropheOnlyIn, false, "can't"), "");
  // Fails by the U+2019 test, where the line above fails by the ASCII one.
  EXPECT_NE(broken(Rule::ApostropheOnlyIn, false, "can’t"), "");
  EXPECT_EQ(broken(Rule::ApostropheOnlyIn, true, "ehara a 'kiwi'"), "");
}

}  // namespace
}  // namespace qorvat::text
