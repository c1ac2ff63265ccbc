// The Hindi table: its edge cases, key by key, and the four templates that
// take their values in an order of their own.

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
using testing::LanguageScope;

// Checks the Hindi texts through ui_text while scope objects hold the language and the display
// base, and restores both at the end of each test. Beside the plain cases it looks closely at
// where values land, because Hindi often names the owner or the whole before the count or the
// part. Marker texts make that visible, and the last tests cover number bases and texts without
// numbers.
constexpr std::string_view kRevokeAsk = " को रद्द करने की पुष्टि के लिए अपना हैंडल लिखो।";

TEST(HindiTexts, EdgeCases) {
  LanguageScope hindi(11);
  BaseScope base(10);
  // Keys 92, 94, 99 and 437 switch template at exactly 1 and give 0 the plural, while keys 80, 95
  // and 239 keep one form. For key 99 a missing owner removes the whole fleet part and leaves no
  // double space. The 12 in key 174 at index 6 comes from the text and not from an argument. Past
  // the end, key 174 repeats its last entry for 255, but keys 17 and 218 answer with an empty
  // text.
  const std::pair<UiTextKey, std::string> cases[] = {
      // The whole template by the count, singular for exactly 1.
      {ui_key<92>(1), "1 नया संदेश"},
      {ui_key<92>(0), "0 नए संदेश"},
      {ui_key<92>(2), "2 नए संदेश"},
      {ui_key<94>(1), "1 दिन की बातचीत"},
      {ui_key<94>(7), "7 दिनों की बातचीत"},
      {ui_key<437>("r7", 1), "रिकॉर्ड QXD · r7 · 1 लाइन · सूची के लिए वापस दबाओ"},
      {ui_key<437>("r7", 0), "रिकॉर्ड QXD · r7 · 0 लाइनें · सूची के लिए वापस दबाओ"},
      // One noun for every count.
      {ui_key<80>(1), "1 साथी"},
      {ui_key<80>(2), "2 साथी"},
      {ui_key<95>(1), "पहली तह से पहचान पक्की · उनके बेड़े में 1 डिवाइस"},
      {ui_key<95>(2), "पहली तह से पहचान पक्की · उनके बेड़े में 2 डिवाइस"},
      {ui_key<239>(1, 5, 1), "1 संदेश · 5 भेजे · 1 मिले"},
      {ui_key<439>(1, "3 KB"),
       "1 रिकॉर्ड · 3 KB · सबसे नया सबसे नीचे · किसी पंक्ति का QXD देखने के लिए उस पर टैप करो"},
      {ui_key<93>(1), "तुम्हारे 1 संदेश पहुँच गए"},
      {ui_key<301>(2), "2 डिवाइस जुड़ना चाह रहे हैं — जो हाथ में है उसी के शब्द लिखो"},
      // The fleet part fills the first placeholder, the attempts follow.
      {ui_key<99>(1, "मरियम"), "⚠ तुम्हारे डिवाइस को मरियम के बेड़े में शामिल करने की 1 कोशिश"},
      {ui_key<99>(0, "मरियम"), "⚠ तुम्हारे डिवाइस को मरियम के बेड़े में शामिल करने की 0 कोशिशें"},
      {ui_key<99>(2, std::nullopt), "⚠ तुम्हारे डिवाइस को शामिल करने की 2 कोशिशें"},
      {ui_key<88>("2से", false), "घड़ी बेमेल — 2से पीछे"},
      {ui_key<88>("2से", true), "घड़ी बेमेल — 2से आगे"},
      {ui_key<348>("फ़ोन", false), "फ़ोन" + std::string(kRevokeAsk)},
      {ui_key<348>("फ़ोन", true),
       "फ़ोन" + std::string(kRevokeAsk) + " चेतावनी: इसके बाद जो डिवाइस तुम्हारे हाथ में है, सिर्फ़ वही इसे बहाल कर सकेगा।"},
      {ui_key<337>("फ़ोन"), "फ़ोन अब बेड़े में नहीं है।"},
      {ui_key<164>(86400), "एक दिन"},
      {ui_key<164>(7200), ""},
      {ui_key<164>(0), ""},
      {ui_key<166>(8), "एक बाइट"},
      {ui_key<166>(16), ""},
      {ui_key<112>(3), "एक बाइट"},
      {ui_key<112>(4), ""},
      {ui_key<112>(44), ""},
      {ui_key<130>(0), "हाइड्रोजन रेखा"},
      {ui_key<130>(-12), ""},
      {ui_key<130>(1), ""},
      {ui_key<130>(92), ""},
      {ui_key<174>(11), "सुरक्षित रास्ता जाँचा जा रहा है"},
      {ui_key<174>(255), "सुरक्षित रास्ता जाँचा जा रहा है"},
      {ui_key<174>(6), "12 राज़ उनकी चाबियों से सील किए जा रहे हैं"},
      {ui_key<17>(1), "बेड़ा"},
      {ui_key<17>(15), ""},
      {ui_key<18>(1), "तुम दोनों के बीच"},
      {ui_key<262>(1), "बाँधें"},
      {ui_key<218>(9), "दस्तावेज़"},
      {ui_key<218>(10), ""},
      {ui_key<269>(true), "आवाज़ चालू"},
      {ui_key<290>(true), "फिर से टैप करें — सब हटाएँ"},
      {ui_key<297>("फ़ोन"), "फ़ोन   · पास में"},
      {ui_key<369>(), "सुरक्षा: मज़बूत   ·   रिकवरी: अभी सेट नहीं"},
      {ui_key<299>("चाँद"), "'चाँद' उन शब्दों में से नहीं है"},
      {ui_key<551>("a.wav", true), "▶︎ रिकॉर्डिंग · a.wav — मँगाई जा रही है…"},
      {ui_key<553>("a", "b", "c", false), "a b · c — विकल्पों के लिए टैप करो"},
      {ui_key<553>("a", "", "c", true), "a · c"},
      {ui_key<615>("Lun", "Zila"), "Zila दशमलव Lun"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      {ui_key<102>(3), "3दि पहले"},
      {ui_key<89>(5), "5घं"},
      {ui_key<190>(), " · blob अभी यहाँ नहीं"},
      {ui_key<132>(), "अभी"},
      {ui_key<133>(), "ख़ाली"},
      {ui_key<34>(), "☎ no direct path"},
  };
  // The expected strings must match byte for byte, so a letter with a nukta has to be encoded here
  // as it is in the table.
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

// Each reordered template with marker texts: the markers show where each of
// the key's values lands.
TEST(HindiTexts, ReorderedTemplatesPlaceEachValue) {
  LanguageScope hindi(11);
  // Base 10 keeps the 256 inside keys 167 and 557 readable next to the markers.
  BaseScope base(10);
  // Key 441 carries size, limit and percent but shows the limit first; filling the places in key
  // order would swap size and limit and still read like a sensible sentence, which is why the
  // markers carry names. Key 99 likewise puts the owner, its second value, before the count. In
  // keys 167 and 557 the values keep their order, and the fixed 256 comes ahead of the loss.
  const std::pair<UiTextKey, std::string> cases[] = {
      {ui_key<99>(3, "@owner@"), "⚠ तुम्हारे डिवाइस को @owner@ के बेड़े में शामिल करने की 3 कोशिशें"},
      {ui_key<167>("@link@", "@loss@", "@buffer@"), "पिछली लहर — लिंक @link@ · 256 में से @loss@ खोए · बफ़र @buffer@"},
      {ui_key<441>("@size@", "@limit@", 50), "डिवाइस पर लॉग · @limit@ में से @size@ (50%) · 24–48घं में ख़ुद मिट जाता है"},
      {ui_key<557>("@a@", "@b@", "@loss@", "@buffer@"), "@a@ · @b@ · 256 में से @loss@ खोए · बफ़र @buffer@"},
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

TEST(HindiTexts, NumbersFollowTheDisplayBase) {
  LanguageScope hindi(11);
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // In key 441 the percent and both hours follow the base: 50 = 4·12 + 2 gives 42, 24 gives 20 and
  // 48 gives 40, while the texts a and b pass through unchanged. The 256 in key 167 becomes 100 in
  // base 16 although no argument carries it. The word shown for a count of 0 is the one that key
  // 133 answers with.
  const Case cases[] = {
      // A count of 0 in base 12 is the table's own "empty", and takes the plural.
      {12, ui_key<92>(0), "ख़ाली नए संदेश"},
      {12, ui_key<92>(1), glyphs("0") + " नया संदेश"},
      {12, ui_key<99>(0, std::nullopt), "⚠ तुम्हारे डिवाइस को शामिल करने की ख़ाली कोशिशें"},
      {12, ui_key<441>("a", "b", 50),
       "डिवाइस पर लॉग · b में से a (" + glyphs("42") + "%) · " + glyphs("20") + "–" + glyphs("40") +
           "घं में ख़ुद मिट जाता है"},
      {16, ui_key<167>("x", "y", "z"), "पिछली लहर — लिंक x · 100 में से y खोए · बफ़र z"},
  };
  for (const auto& c : cases) {
    // Set after the keys were built and before the lookup, which is the moment when the numbers
    // become digits.
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

TEST(HindiTexts, FixedTextsWithDozenalDigitsAndNoNumber) {
  LanguageScope hindi(11);
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    // Tested in each base, because a formatted text could by chance equal the first one and only
    // this check would tell.
    EXPECT_TRUE(text.is_borrowed());
    // The copy outlives the pass; the text it comes from does not.
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  // Checks the symbols together with the Hindi words between them, so a table that shows other
  // digits for the range fails here whatever the display base is.
  EXPECT_NE(ui_text(ui_key<620>()).view().find(glyphs("0") + " से " + glyphs("E") + " तक"), std::string_view::npos);
}

}  // namespace
}  // namespace qorvat::text
