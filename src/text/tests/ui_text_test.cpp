/*
 * Checks the text lookup from the outside: a key carries an id and its arguments, and ui_text
 * turns it into a text according to two settings, the language and the display base. Both are set
 * by scope objects that must be open while the lookup runs, not while the key is built. Most tests
 * are tables of keys and exact texts, in English unless a language scope is open. The rest cover
 * what surrounds the lookup: whether a text is borrowed or owned, how keys made at run time are
 * checked, the mark put before right-to-left names, and French elision.
 */
#include "qorvat/text/ui_text.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "qorvat/text/ui_text_languages.hpp"
#include "text_testing.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::glyphs;
using testing::LanguageScope;

// A key with a plausible value for every parameter of its signature.
UiTextKey sample_key(std::uint16_t id) {
  // Arguments must be added in the order of the signature's letters, because UiTextKey::make
  // checks them against it.
  std::vector<UiArg> args;
  for (char kind : kUiTextSignatures[id]) {
    switch (kind) {
      case 't': args.push_back(UiArg::text("x")); break;
      case 'o': args.push_back(UiArg::optional_text("x")); break;
      case 'f': args.push_back(UiArg::flag(false)); break;
      case 'e': args.push_back(UiArg::enumeration(0)); break;
      case 'u': args.push_back(UiArg::u32(0)); break;
      case 'i': args.push_back(UiArg::i32(0)); break;
      // Not 0, because a key that answers only certain numbers would give an empty text: key 166
      // has one for 8 ("a byte") and none for 0.
      case 'q': args.push_back(UiArg::u64(8)); break;
      case 'l': args.push_back(UiArg::i64(1)); break;
      // A kind added to the signatures needs a case above. Without one the argument list comes out
      // one short, and this line marks the test as failed.
      default: ADD_FAILURE() << "unknown parameter kind " << kind << " of key " << id;
    }
  }
  auto key = UiTextKey::make(id, args);
  EXPECT_TRUE(key.has_value()) << id;
  return *key;
}

// Numbers 637 to 660 are not in use: English answers them with nothing.
constexpr bool key_in_use(std::uint16_t id) { return id < 637 || id > 660; }

TEST(UiText, EveryKeyHasATextInEveryLanguage) {
  // 0 is English and 1 to 15 are the translations. 16 is the first byte past them and 255 the
  // largest possible, so both ends of the range that falls back to English are tried.
  for (std::uint8_t language : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 255}) {
    LanguageScope scope(language);
    for (std::uint16_t id = 0; id < kUiTextKeyCount; ++id) {
      // An unused number gives an empty text, which the check below would count as a missing one.
      if (!key_in_use(id)) continue;
      UiTextKey key = sample_key(id);
      UiText text = ui_text(key);
      EXPECT_FALSE(text.empty()) << "key " << id << " language " << int(language);
      if (language > 15) {
        EXPECT_EQ(text, ui_text_english(key).view()) << id;
      }
    }
  }
}

TEST(UiText, FixedTextsAreBorrowedAndFormattedOnesOwned) {
  EXPECT_EQ(ui_text(ui_key<0>()), "Answer");
  EXPECT_TRUE(ui_text(ui_key<0>()).is_borrowed());
  EXPECT_EQ(ui_text(ui_key<627>()), "Arabic");
  // Taking an argument does not make a text owned. Here the flag or the number only picks one of
  // several fixed texts, so nothing has to be built.
  EXPECT_TRUE(ui_text(ui_key<244>(true)).is_borrowed());
  EXPECT_TRUE(ui_text(ui_key<17>(3)).is_borrowed());
  UiText formatted = ui_text(ui_key<70>("boom"));
  EXPECT_EQ(formatted, "error: boom");
  EXPECT_FALSE(formatted.is_borrowed());
  EXPECT_EQ(ui_text(ui_key<70>("")), "error: ");
  // This has to stay the last use of formatted, whose contents may be gone after the move.
  EXPECT_EQ(std::move(formatted).into_string(), "error: boom");
  EXPECT_EQ(ui_text(ui_key<60>()),
            "On your other device: Settings → Fleet → Add\nNearby? Just tap this device's name.\n"
            "Far away? Type these words there:");
}

TEST(UiText, TextsWithDozenalGlyphsAndConstants) {
  // The view outlives the UiText it came from, which works only while key 134 is a borrowed, fixed
  // text.
  std::string_view lesson = ui_text(ui_key<134>()).view();
  EXPECT_TRUE(lesson.starts_with("Twelve symbols, two more than arabic: \x1A for ten and \x1B for eleven."));
  // The second counts 2^30.40 oscillations whatever the display base.
  BaseScope base(10);
  // The exponent is written in base 12: 30 is 2 × 12 + 6, hence 26, and 0.40 is 4.8 twelfths, of
  // which the 4 is kept.
  EXPECT_NE(ui_text(ui_key<116>()).view().find("a second is " + glyphs("26·4") + " of them"),
            std::string_view::npos);
}

TEST(UiText, NumbersFollowTheDisplayBase) {
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // Numbers that belong to the wording are converted along with the arguments. In base 16 key 441
  // turns 50 into 32 (3 × 16 + 2) and its own 24 and 48 into 18 and 30. Key 319 is an exception:
  // its 10 and 12 stay decimal in base 12. Zero takes the plural, as a digit and as the word
  // "empty".
  const Case cases[] = {
      {10, ui_key<101>(), "attachment limit is 256 MB"},
      {16, ui_key<101>(), "attachment limit is 100 MB"},
      {12, ui_key<101>(), "attachment limit is " + glyphs("194") + " MB"},
      {10, ui_key<80>(1), "1 peer"},
      {10, ui_key<80>(0), "0 peers"},
      {12, ui_key<80>(0), "empty peers"},
      {12, ui_key<80>(1), glyphs("0") + " peer"},
      {10, ui_key<92>(1), "1 new message"},
      {10, ui_key<92>(2), "2 new messages"},
      {12, ui_key<92>(1), glyphs("0") + " new message"},
      {10, ui_key<94>(1), "chatting across 1 day"},
      {10, ui_key<239>(1, 2, 3), "1 message · 2 sent · 3 received"},
      {12, ui_key<319>("x", 10, 12), "Signatures: fleet floor x — 10 of 12 devices declared the full basket"},
      {16, ui_key<441>("a", "b", 50), "On-device log · a of b (32%) · self-expires 18–30h"},
      {16, ui_key<580>(-1), "(no output, exit -1)"},
      {10, ui_key<578>(1234, "tail"), "… (1234 earlier bytes on the host)\ntail"},
      {10, ui_key<174>(6), "locking 12 secrets to their keys"},
      {12, ui_key<174>(8), "combining all " + glyphs("10") + " into one"},
  };
  for (const auto& c : cases) {
    // Opened afresh for each row, so that one row's base does not carry over into the next.
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

// Keys differ in how they treat a number outside their list. Key 158 reads everything tried above
// 6 as Sunday and key 174 reads 255 as 11, but keys 17, 109, 123, 130, 164 and 166 give an empty
// text.
TEST(UiText, KeysThatChooseByFlagsAndNumbers) {
  BaseScope base(10);
  // Key 166 wants the exact value: 8 is a byte and 8 × 2^30 = 8'589'934'592 a gigabyte, but 16 is
  // nothing. Key 217 drops empty parts together with their separator, so "", "b", "c", "" gives "b
  // · c". Key 553 likewise leaves no double space when its second text is empty.
  const std::pair<UiTextKey, std::string> cases[] = {
      {ui_key<99>(3, std::nullopt), "⚠ 3 attempts to enrol your device"},
      {ui_key<99>(1, "ana"), "⚠ 1 attempt to enrol your device into ana's fleet"},
      {ui_key<88>("2s", true), "clock off — 2s ahead"},
      {ui_key<88>("2s", false), "clock off — 2s behind"},
      {ui_key<158>(0), "Monday"},
      {ui_key<158>(5), "Saturday"},
      {ui_key<158>(6), "Sunday"},
      {ui_key<158>(7), "Sunday"},
      {ui_key<158>(1000), "Sunday"},
      {ui_key<166>(8), "a byte"},
      {ui_key<166>(8'589'934'592), "a gigabyte"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<164>(3600), "an hour"},
      {ui_key<164>(-1), ""},
      {ui_key<130>(-1), "a hand"},
      {ui_key<130>(-2), ""},
      {ui_key<130>(91), "the observable universe"},
      {ui_key<109>(89), "the age of the universe"},
      {ui_key<109>(90), ""},
      {ui_key<112>(43), "a terabyte"},
      {ui_key<123>(12), "one for, four against"},
      {ui_key<123>(13), ""},
      {ui_key<174>(0), "making keys\nelliptic curves, the time-tested ones"},
      {ui_key<174>(11), "testing the secure channel"},
      {ui_key<174>(255), "testing the secure channel"},
      {ui_key<17>(14), "About"},
      {ui_key<17>(15), ""},
      {ui_key<18>(1), "Between you"},
      {ui_key<262>(1), "Bind"},
      {ui_key<218>(9), "document"},
      {ui_key<217>("", "b", "c", ""), "b · c"},
      {ui_key<217>("a", "b", "c", "d"), "a · b · c · d"},
      {ui_key<217>("a", "b", "c", ""), "a · b · c"},
      {ui_key<244>(true), "Tap again — boot them"},
      {ui_key<244>(false), "Boot"},
      {ui_key<269>(true), "Unmute"},
      {ui_key<362>(true), "Revoke — sure?"},
      {ui_key<368>(false), "Release"},
      {ui_key<348>("ph", false), "Enter your handle to confirm revoking ph."},
      {ui_key<348>("ph", true),
       "Enter your handle to confirm revoking ph. WARNING: this leaves the device you are holding "
       "as the ONLY one able to reinstate it."},
      {ui_key<551>("a.wav", true), "▶︎ recording · a.wav — fetching…"},
      {ui_key<551>("a.wav", false), "▶︎ recording · a.wav"},
      {ui_key<553>("a", "b", "c", false), "a b · c — tap for actions"},
      {ui_key<553>("a", "", "c", true), "a · c"},
      {ui_key<615>("5", "1"), "1 point 5"},
      {ui_key<615>(std::nullopt, "1"), "1"},
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
  // Owned even though it shows nothing but its argument, because key 615 builds its text in either
  // case. The empty answer of key 166 is borrowed, so an empty text needs no storage of its own.
  EXPECT_FALSE(ui_text(ui_key<615>(std::nullopt, "1")).is_borrowed());
  EXPECT_TRUE(ui_text(ui_key<166>(16)).is_borrowed());
  EXPECT_TRUE(ui_text(ui_key<617>()).view().starts_with("nobody can establish"));
  EXPECT_TRUE(ui_text(ui_key<617>()).view().find("\n~ ") != std::string_view::npos);
}

TEST(UiText, TranslationsFallBackToEnglish) {
  LanguageScope spanish(1);
  EXPECT_EQ(ui_text(ui_key<109>(30)), "a second");
  EXPECT_EQ(ui_text_spanish(ui_key<70>("x")), "error: x");
  // The function of a single language ignores the language scope: with Spanish in force it still
  // gives the Filipino "Arabe", and it falls back to English by itself for a key Filipino does not
  // translate.
  EXPECT_EQ(ui_text_filipino(ui_key<109>(30)), "a second");
  EXPECT_EQ(ui_text_filipino(ui_key<627>()), "Arabe");
}

// A key made from run-time arguments is refused, with an empty optional, when the number of
// arguments, their kind or the id does not fit. Key 80 takes one 64-bit count, so no argument and
// a text are both turned down.
TEST(UiText, RunTimeKeysAreCheckedAgainstTheirSignature) {
  const UiArg count = UiArg::u64(2);
  EXPECT_TRUE(UiTextKey::make(80, std::span(&count, 1)).has_value());
  EXPECT_FALSE(UiTextKey::make(80, {}).has_value());
  const UiArg word = UiArg::text("x");
  EXPECT_FALSE(UiTextKey::make(80, std::span(&word, 1)).has_value());
  // Ids start at 0, so the count itself is the first id out of range.
  EXPECT_FALSE(UiTextKey::make(kUiTextKeyCount, {}).has_value());
  EXPECT_EQ(UiTextKey::make(0, {})->id(), 0);
}

// The letters follow the order of the arguments, not the order in which the text shows them. Key
// 615 is "ot", yet "5", "1" reads "1 point 5", with the optional text last. A flag such as the f
// of key 553 has no place of its own in the text and only decides whether the closing hint
// appears.
TEST(UiText, SignaturesMatchThePlaceholdersOfTheEnglishTexts) {
  EXPECT_EQ(kUiTextSignatures[0], "");
  EXPECT_EQ(kUiTextSignatures[80], "q");
  EXPECT_EQ(kUiTextSignatures[99], "qo");
  EXPECT_EQ(kUiTextSignatures[437], "tq");
  EXPECT_EQ(kUiTextSignatures[481], "ttttt");
  EXPECT_EQ(kUiTextSignatures[553], "tttf");
  EXPECT_EQ(kUiTextSignatures[615], "ot");
}

// A right-to-left name that opens a translated line leaves the line left to
// right: the text starts with a left-to-right mark. A line the language's own
// words open, or a name on its own, is left as it is.
TEST(UiText, ARightToLeftNameOpeningALineKeepsTheLineLeftToRight) {
  constexpr std::string_view kArabic = "مريم", kHebrew = "שלום";
  struct Case {
    std::uint8_t language;
    // Gives the language's text without the mark, to compare with what ui_text returns. It must
    // belong to the same language as the byte above, since ui_text goes by the scope and this
    // function does not.
    UiText (*table)(const UiTextKey&);
    UiTextKey key;
    bool marked;
  } cases[] = {
      {11, ui_text_hindi, ui_key<336>(kArabic), true},     // "{} की तरफ़ से …"
      {11, ui_text_hindi, ui_key<336>(kHebrew), true},
      {10, ui_text_russian, ui_key<336>(kHebrew), false},  // "Устройство {} просит …"
      {0, ui_text_english, ui_key<336>(kArabic), true},    // "{} asks to leave …"
      {0, ui_text_english, ui_key<67>(kArabic), false},    // "added {}": English opens it
      {10, ui_text_russian, ui_key<67>(kHebrew), false},
      {0, ui_text_english, ui_key<336>("Ana"), false},
  };
  for (const Case& c : cases) {
    LanguageScope scope(c.language);
    const UiText own = c.table(c.key);
    const UiText shown = ui_text(c.key);
    SCOPED_TRACE(std::string(own.view()));
    if (c.marked) {
      // The mark must be the only difference: one U+200E in front, with the rest of the text
      // unchanged.
      EXPECT_EQ(shown.view(), "\u200E" + own.to_string());
    } else {
      EXPECT_EQ(shown.view(), own.view());
    }
  }
  // Two things are needed for true: the first strong letter is right-to-left, and left-to-right
  // letters come after it. Hence "12 · مريم abc" counts, its digits being skipped, while the bare
  // name does not.
  struct Line {
    std::string_view text;
    bool opens;
  } lines[] = {
      {"مريم", false},           // a name alone keeps its own direction
      {"שלום world", true},
      {"hello שלום", false},
      {"12 · مريم abc", true},    // digits and marks are not strong
      {"", false},
      {"\xFF\xFE", false},      // not UTF-8
  };
  for (const Line& l : lines) EXPECT_EQ(opens_right_to_left(l.text), l.opens) << l.text;
}

TEST(UiText, FrenchElision) {
  // The first character decides, and only if it is whole, valid UTF-8. The bytes C1 A1 would
  // decode to 0x61, an "a", if the overlong form were accepted, and "de " would wrongly be elided.
  // The literal "\xC9" "a" is split because a hex escape takes in every hex digit that follows, so
  // the a would become part of it.
  const std::pair<std::string_view, std::string> cases[] = {
      {"Été", "d’Été"},       {"été", "d’été"},         {"ami", "d’ami"},
      {"Ami", "d’Ami"},       {"yeux", "d’yeux"},       {"Ünal", "d’Ünal"},
      {"İzmir", "d’İzmir"},   {"homme", "de homme"},    {"chat", "de chat"},
      {"", "de "},            {"Ÿ", "de Ÿ"},            {"1er", "de 1er"},
      {"\xC3", "de \xC3"},  // a cut-off character is no letter: the full form, the bytes kept
      {"\xC9", "de \xC9"},  // not read as a Latin-1 É
      {"\xC9" "a", "de \xC9" "a"},
      {"\xC1\xA1", "de \xC1\xA1"},        // an overlong "a"
      {"\xED\xA0\x80", "de \xED\xA0\x80"},  // a surrogate
      {"\xC3\xA9t\xC3\xA9", "d’\xC3\xA9t\xC3\xA9"},  // a whole é still elides
  };
  // No language scope is needed, since the function works on the word alone.
  for (const auto& [word, want] : cases) EXPECT_EQ(french_de_elision(word), want) << word;
}

}  // namespace
}  // namespace qorvat::text
