// The Maori table: its edge cases, key by key.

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

// The part of key 95's text before the count. A string_view and a string literal cannot be joined
// with +, so the cases copy it into a std::string first.
constexpr std::string_view kMaoriFirstFold = "kua titia te tuakiri mai i te hononga tuatahi · ";

TEST(MaoriTexts, EdgeCases) {
  LanguageScope maori(2);
  // The expected texts spell counts in decimal, up to the twenty digits of the largest 64-bit
  // value, so the base has to be 10 for this whole table.
  BaseScope base(10);
  // Empty arguments vanish together with their separator: key 217 with an empty first part starts
  // at "b", and key 553 with an empty second part gives "a · c" without a double space. A true
  // last argument of key 553 also drops the closing invitation to tap. For key 88, false means the
  // clock is behind and true that it is ahead.
  const std::pair<UiTextKey, std::string> cases[] = {
      // "ngā" marks every count but one; the noun has one form.
      {ui_key<80>(1), "1 hoa tūhono"},
      {ui_key<80>(0), "0 ngā hoa tūhono"},
      {ui_key<80>(2), "2 ngā hoa tūhono"},
      {ui_key<80>(kU64Max), "18446744073709551615 ngā hoa tūhono"},
      {ui_key<92>(1), "1 karere hou"},
      {ui_key<92>(0), "0 ngā karere hou"},
      {ui_key<92>(2), "2 ngā karere hou"},
      // The plural of key 94 puts the number last.
      {ui_key<94>(1), "e kōrero ana mō te 1 rā"},
      {ui_key<94>(2), "e kōrero ana mō ngā rā 2"},
      {ui_key<94>(0), "e kōrero ana mō ngā rā 0"},
      {ui_key<95>(1), std::string(kMaoriFirstFold) + "1 pūrere i tō rātou kāhui"},
      {ui_key<95>(0), std::string(kMaoriFirstFold) + "0 ngā pūrere i tō rātou kāhui"},
      {ui_key<95>(2), std::string(kMaoriFirstFold) + "2 ngā pūrere i tō rātou kāhui"},
      {ui_key<99>(1, std::nullopt), "⚠ 1 ngana ki te whakauru i tō pūrere"},
      {ui_key<99>(0, std::nullopt), "⚠ 0 ngā ngana ki te whakauru i tō pūrere"},
      {ui_key<99>(2, "Aroha"), "⚠ 2 ngā ngana ki te whakauru i tō pūrere ki te kāhui a Aroha"},
      // Only the first count of key 239 picks the form.
      {ui_key<239>(1, 5, 1), "1 karere · 5 i tukuna · 1 i tae mai"},
      {ui_key<239>(2, 1, 0), "2 ngā karere · 1 i tukuna · 0 i tae mai"},
      {ui_key<239>(0, 0, 0), "0 ngā karere · 0 i tukuna · 0 i tae mai"},
      {ui_key<437>("r", 1), "Rēkoata QXD · r · 1 rārangi · pāwhiritia a Hoki mō te rārangi katoa"},
      {ui_key<437>("r", 2), "Rēkoata QXD · r · 2 ngā rārangi · pāwhiritia a Hoki mō te rārangi katoa"},
      {ui_key<439>(1, "4 KB"), "1 rēkoata · 4 KB · ko te hou kei raro · pāwhiritia he rārangi mō tōna QXD"},
      {ui_key<439>(0, "4 KB"), "0 ngā rēkoata · 4 KB · ko te hou kei raro · pāwhiritia he rārangi mō tōna QXD"},
      // One template for every count.
      {ui_key<93>(1), "1 o ō karere kua tae"},
      {ui_key<301>(1), "1 ngā pūrere e tono ana kia hono — tāurua ngā kupu o te mea kei tō ringa"},
      {ui_key<304>(1), "e whakataurite ana… (1 ngā pūrere)"},
      // The reinstatement prompt names reinstating, the revocation revoking.
      {ui_key<347>("ph"), "Tāurua tō handle hei whakaū i te whakahoki i a ph."},
      {ui_key<348>("ph", false), "Tāurua tō handle hei whakaū i te tango mana i a ph."},
      {ui_key<348>("ph", true),
       "Tāurua tō handle hei whakaū i te tango mana i a ph. KIA TŪPATO: mā tēnei ka noho ko te pūrere kei tō "
       "ringa ANAKE hei whakahoki."},
      {ui_key<88>("2s", false), "kei te hē te karaka — 2s kei muri"},
      {ui_key<88>("2s", true), "kei te hē te karaka — 2s kei mua"},
      {ui_key<17>(0), "Ko koe"},
      {ui_key<17>(12), "Pūtake"},
      {ui_key<17>(15), ""},
      {ui_key<18>(1), "I waenganui i a kōrua"},
      {ui_key<262>(1), "Here"},
      {ui_key<218>(2), "pikitia mata"},
      {ui_key<218>(10), ""},
      {ui_key<174>(6), "e raka ana i ngā muna 12 ki ō rātou kī"},
      {ui_key<174>(11), "e whakamātau ana i te hongere haumaru"},
      {ui_key<174>(255), "e whakamātau ana i te hongere haumaru"},
      {ui_key<164>(1), "he hēkona"},
      {ui_key<164>(7200), ""},
      {ui_key<166>(8192), "he kilobyte"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<130>(-11), "he makawe"},
      {ui_key<130>(24), "te pūtoro o Papatūānuku"},
      {ui_key<130>(-12), ""},
      {ui_key<130>(1), ""},
      {ui_key<130>(92), ""},
      {ui_key<112>(19), "ono tekau mā whā kirōpaita"},
      {ui_key<112>(44), ""},
      {ui_key<244>(true), "Pāwhiritia anō — panaia rātou"},
      {ui_key<289>(true), "Pātō anō — mukua ngā ngaru"},
      {ui_key<269>(true), "Whakaoho"},
      {ui_key<217>("", "b", "c", "d"), "b · c · d"},
      {ui_key<551>("a.wav", true), "▶︎ hopukanga · a.wav — e tiki ana…"},
      {ui_key<553>("a", "b", "c", false), "a b · c — pāwhiritia mō ngā mahi"},
      {ui_key<553>("a", "", "c", true), "a · c"},
      {ui_key<615>("Lun", "Zila"), "Zila ira Lun"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      {ui_key<441>("a", "b", 50), "Rangitaki ā-pūrere · a o b (50%) · ka pau i te 24–48h"},
      {ui_key<297>("papa"), "papa   · pātata"},
      {ui_key<299>("kiwi"), "ehara a 'kiwi' i tētahi o ngā kupu"},
      {ui_key<369>(), "Haumaru: kaha   ·   Whakaoranga: kāore anō kia whakaritea"},
      {ui_key<66>(), "tuimotu: e whakarongo ana ki te takiwā..."},
      {ui_key<89>(3), "3h"},
      {ui_key<413>("2.0"), "Qorvat 2.0"},
      {ui_key<604>(), "kimihia anō mō velmask i"},
  };
  // Many rows share a key id, so on a failure the id narrows the search and the expected text
  // identifies the row.
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

TEST(MaoriTexts, NumbersFollowTheDisplayBase) {
  LanguageScope maori(2);
  // The key is built when the table is, before any of the loop's base scopes exist. It carries the
  // arguments, and the number is formatted later, when ui_text runs under the row's base.
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // The rows cover differing ways to write a number. The count 1 is a logarithm and shows as 0.
  // The size 194 is plain dozenal for 256, and 18 in key 428 is hexadecimal for 24. Key 580 takes
  // a signed number: the minus stays an ordinary character and just the magnitude becomes glyphs.
  const Case cases[] = {
      // A count of 0 in base 12 is "kau", and still takes "ngā".
      {12, ui_key<92>(0), "kau ngā karere hou"},
      {12, ui_key<80>(0), "kau ngā hoa tūhono"},
      {12, ui_key<94>(0), "e kōrero ana mō ngā rā kau"},
      {12, ui_key<92>(1), glyphs("0") + " karere hou"},
      {12, ui_key<174>(8), "e whakakotahi ana i ngā " + glyphs("10") + " kia kotahi"},
      {12, ui_key<101>(), "ko te rahi mōrahi o te āpitihanga he " + glyphs("194") + " MB"},
      {16, ui_key<428>(), "Rangitaki mārō — tēnei pūrere, 18h (tuhia ia rārangi ki te kōpae)"},
      {12, ui_key<580>(-1), "(kāore he putanga, putanga -" + glyphs("1") + ")"},
  };
  for (const auto& c : cases) {
    // The scope has to precede ui_text in the body, because the base is not an argument of the
    // call.
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

TEST(MaoriTexts, FixedTextsWithDozenalDigitsAndNoNumber) {
  LanguageScope maori(2);
  // Empty marks that no base has been tried yet, so the text from base 10 becomes the reference
  // for 12 and 16.
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    // The view compared below belongs to this object, so the object is named and kept for the
    // whole loop pass instead of being a temporary.
    const UiText text = ui_text(ui_key<116>());
    EXPECT_TRUE(text.is_borrowed());
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  // Key 620 writes the digits zero and eleven as their glyphs.
  EXPECT_NE(ui_text(ui_key<620>()).view().find("mai i " + glyphs("0") + " ki " + glyphs("E")),
            std::string_view::npos);
}

}  // namespace
}  // namespace qorvat::text
