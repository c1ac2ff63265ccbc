// The Swahili table: its edge cases, key by key.

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/text/ui_text_languages.hpp"
#include "text_testing.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::glyphs;
using testing::kU64Max;
using testing::LanguageScope;

// Checks the Swahili output of ui_text, where the noun comes before its number and often changes
// at its front, as in mshirika and washirika. The two constants here hold wording shared by
// several expected strings, so that those rows show only the part that varies. The first table
// runs in base 10 and the second picks a base per row. The last test compares key 116 across three
// bases and looks for dozenal glyphs in key 620.
constexpr std::string_view kSwahiliFirstFold = "utambulisho umebandikwa tangu mkunjo wa kwanza · ";
// The 4 KB in this tail is the size argument passed to key 439, so rows that use the tail must
// pass the same text.
constexpr std::string_view kSwahiliRecordsTail = " · 4 KB · mpya zaidi chini · gusa safu kwa QXD yake";

TEST(SwahiliTexts, EdgeCases) {
  LanguageScope swahili(7);
  BaseScope base(10);
  // Singular is for exactly 1, so 0 is plural: washirika 0, vifaa 0. In key 99 the linking word
  // changes with the noun, jaribio 1 la but majaribio 2 ya, so the two cannot be chosen apart.
  // Keys 112 and 166 name the same sizes from different arguments: 3 is the exponent of 2^3 bits
  // and 8 the bits themselves, and both give baiti moja. Key 174 keeps its last text past the end,
  // where keys 17 and 218 turn empty.
  const std::pair<UiTextKey, std::string> cases[] = {
      // The noun stands before its number, singular for exactly 1.
      {ui_key<80>(1), "mshirika 1"},
      {ui_key<80>(0), "washirika 0"},
      {ui_key<80>(2), "washirika 2"},
      {ui_key<80>(kU64Max), "washirika 18446744073709551615"},
      {ui_key<92>(1), "ujumbe mpya 1"},
      {ui_key<92>(0), "jumbe mpya 0"},
      {ui_key<95>(1), std::string(kSwahiliFirstFold) + "kifaa 1 katika kundi lake"},
      {ui_key<95>(0), std::string(kSwahiliFirstFold) + "vifaa 0 katika kundi lake"},
      {ui_key<99>(1, std::nullopt), "⚠ jaribio 1 la kukiandikisha kifaa chako"},
      {ui_key<99>(2, std::nullopt), "⚠ majaribio 2 ya kukiandikisha kifaa chako"},
      {ui_key<99>(0, "Amani"), "⚠ majaribio 0 ya kukiandikisha kifaa chako katika kundi la Amani"},
      {ui_key<437>("r", 1), "Rekodi QXD · r · mstari 1 · gusa Rudi kwa orodha"},
      {ui_key<437>("r", 3), "Rekodi QXD · r · mistari 3 · gusa Rudi kwa orodha"},
      // The word of key 239 comes first and follows the number of messages alone.
      {ui_key<239>(1, 5, 1), "ujumbe 1 · zilizotumwa 5 · zilizopokelewa 1"},
      {ui_key<239>(2, 1, 1), "jumbe 2 · zilizotumwa 1 · zilizopokelewa 1"},
      // Keys 94 and 439 have one form for every count.
      {ui_key<94>(1), "mnazungumza kwa muda wa siku 1"},
      {ui_key<94>(2), "mnazungumza kwa muda wa siku 2"},
      {ui_key<439>(1, "4 KB"), "rekodi 1" + std::string(kSwahiliRecordsTail)},
      {ui_key<439>(2, "4 KB"), "rekodi 2" + std::string(kSwahiliRecordsTail)},
      {ui_key<93>(1), "kati ya jumbe zako, 1 zimefika"},
      {ui_key<301>(1), "vifaa 1 vinaomba kujiunga — andika maneno ya kile kilicho mkononi mwako"},
      {ui_key<304>(2), "inalinganisha… (vifaa 2)"},
      // Units written as words come before the number.
      {ui_key<101>(), "kikomo cha kiambatisho ni MB 256"},
      {ui_key<578>(1234, "t"), "… (baiti 1234 za awali kwa mwenyeji)\nt"},
      {ui_key<102>(3), "3d zilizopita"},
      {ui_key<441>("a", "b", 50), "Kumbukumbu ya kifaa · a kati ya b (50%) · hujiisha baada ya 24–48h"},
      {ui_key<88>("2s", false), "saa imekosea — 2s nyuma"},
      {ui_key<88>("2s", true), "saa imekosea — 2s mbele"},
      {ui_key<348>("ph", false), "Andika handle yako ili kuthibitisha kukibatilisha ph."},
      {ui_key<348>("ph", true),
       "Andika handle yako ili kuthibitisha kukibatilisha ph. ONYO: hii huacha kifaa ulichoshika mkononi kuwa "
       "PEKEE kinachoweza kukirejesha."},
      {ui_key<347>("ph"), "Andika handle yako ili kuthibitisha kukirejesha ph."},
      {ui_key<17>(9), "Hazina"},
      {ui_key<17>(15), ""},
      {ui_key<18>(0), "Kumhusu"},
      {ui_key<262>(1), "Funga"},
      {ui_key<218>(9), "waraka"},
      {ui_key<218>(10), ""},
      {ui_key<174>(7), "tunasubiri siri 12 zao zilizofungwa"},
      {ui_key<174>(11), "tunajaribu mkondo salama"},
      {ui_key<174>(255), "tunajaribu mkondo salama"},
      {ui_key<164>(86400), "siku moja"},
      {ui_key<164>(7200), ""},
      {ui_key<164>(0), ""},
      {ui_key<166>(8), "baiti moja"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<112>(3), "baiti moja"},
      {ui_key<112>(4), ""},
      {ui_key<112>(44), ""},
      {ui_key<130>(0), "mstari wa hidrojeni"},
      {ui_key<130>(30), "Mwezi, sekunde-mwanga"},
      {ui_key<130>(-12), ""},
      {ui_key<130>(1), ""},
      {ui_key<130>(92), ""},
      {ui_key<297>("tab"), "tab   · karibu"},
      {ui_key<302>("x y"), "'x y' hailingani na kifaa chochote kinachoomba kujiunga"},
      {ui_key<551>("a.wav", true), "▶︎ rekodi · a.wav — inaleta…"},
      {ui_key<553>("a", "b", "c", false), "a b · c — gusa kwa vitendo"},
      {ui_key<615>("Lun", "Zila"), "Zila nukta Lun"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      {ui_key<190>(), " · blob bado haijafika"},
      {ui_key<34>(), "☎ no direct path"},
      {ui_key<33>(), "☎ wimbi linaloingia — ⚠ hakuna njia ya moja kwa moja"},
      {ui_key<604>(), "jifunze zaidi kuhusu velmask kwenye"},
  };
  // The id is streamed only when a row fails; it names the key but not its arguments.
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

TEST(SwahiliTexts, NumbersFollowTheDisplayBase) {
  LanguageScope swahili(7);
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // Key 92 with a count of 0 appears in bases 12 and 10 to show that only the number changes, tupu
  // against 0, while the plural jumbe stays. With a count of 1, base 12 shows the glyph for 0, yet
  // the noun is the singular mshirika because it follows the count. Key 101 keeps MB in front of
  // the number in both bases: 256 is 194 in base 12 and 100 in base 16.
  const Case cases[] = {
      // A count of 0 in base 12 is "tupu", and still takes the plural.
      {12, ui_key<92>(0), "jumbe mpya tupu"},
      {10, ui_key<92>(0), "jumbe mpya 0"},
      {12, ui_key<80>(0), "washirika tupu"},
      {12, ui_key<80>(1), "mshirika " + glyphs("0")},
      {12, ui_key<101>(), "kikomo cha kiambatisho ni MB " + glyphs("194")},
      {16, ui_key<101>(), "kikomo cha kiambatisho ni MB 100"},
      {12, ui_key<174>(6), "tunafunga siri " + glyphs("10") + " kwa funguo zao"},
  };
  for (const auto& c : cases) {
    // The base must be set before ui_text is called, since the expected number depends on it; the
    // key holds just the value.
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

TEST(SwahiliTexts, FixedTextsWithDozenalDigitsAndNoNumber) {
  LanguageScope swahili(7);
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    EXPECT_TRUE(text.is_borrowed());
    if (first.empty()) first = text.to_string();
    // In the first pass this compares the text with its own copy; the passes in 12 and 16 are the
    // ones that can show a difference.
    EXPECT_EQ(text.view(), first);
  }
  // Key 620 is checked for its digits alone, so its other wording may change without touching this
  // test.
  EXPECT_NE(ui_text(ui_key<620>()).view().find("kutoka " + glyphs("0") + " hadi " + glyphs("E")),
            std::string_view::npos);
}

}  // namespace
}  // namespace qorvat::text
