// The Filipino table: chosen by "tl" and "fil", one form for every count,
// and its edge cases, key by key.

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "qorvat/text/language_codes.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/text/ui_text_languages.hpp"
#include "text_testing.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::LanguageScope;

// Checks the Filipino texts through ui_text, the lookup that follows the process-wide language and
// display base. Each test first sets these with scope objects, then builds keys and compares whole
// strings, so a wrong template, a misplaced value and a wrong number format all show up the same
// way. The scopes restore the former settings when they end, which keeps one test from changing
// the next.
TEST(FilipinoTexts, BothCodesReachTheTable) {
  for (std::string_view code : {"tl", "fil"}) {
    const std::uint8_t language = lang_index_from_code(code);
    EXPECT_EQ(language, 15) << code;
    // Lives for one pass of the loop, so the former language is back before the second code is
    // tried.
    LanguageScope scope(language);
    EXPECT_EQ(ui_text(ui_key<0>()), "Sagutin") << code;
    EXPECT_EQ(ui_text(ui_key<17>(1)), "Armada") << code;
  }
  // Two codes lead to index 15 but only one can come back from it, so a choice made as "tl" is
  // written as "fil".
  EXPECT_EQ(language_code(15), "fil");  // what the settings store writes
}

TEST(FilipinoTexts, EdgeCases) {
  LanguageScope filipino(15);
  // The base must be fixed even for keys without arguments: the 256 in key 101 is formatted at
  // lookup and would read 100 in base 16.
  BaseScope base(10);
  // Landmark keys answer only exact hits and give an empty text otherwise: key 164 knows 86400
  // seconds as a day but not 120, and key 130 knows -11 but not -12. Key 112 counts in powers of
  // two of a bit, so 19 means 2^19 bits, which is 65536 bytes or 64 kilobytes. List keys such as
  // 17 and 218 are empty one past their last entry.
  const std::pair<UiTextKey, std::string> cases[] = {
      // One template for every count.
      {ui_key<80>(1), "1 kapantay"},
      {ui_key<80>(2), "2 kapantay"},
      {ui_key<92>(1), "1 bagong mensahe"},
      {ui_key<92>(0), "0 bagong mensahe"},
      {ui_key<94>(1), "nag-uusap sa loob ng 1 na araw"},
      {ui_key<95>(3), "nakapako ang pagkakakilanlan mula sa unang tupi · 3 na device sa armada nila"},
      {ui_key<239>(1, 4, 2), "1 mensahe · 4 ipinadala · 2 natanggap"},
      {ui_key<239>(7, 4, 2), "7 mensahe · 4 ipinadala · 2 natanggap"},
      {ui_key<437>("A", 1), "Tala ng QXD · A · 1 na linya · pindutin ang Balik para sa listahan"},
      {ui_key<439>(5, "3 MB"), "5 na tala · 3 MB · pinakabago sa ibaba · pindutin ang hanay para sa QXD nito"},
      {ui_key<99>(2, std::nullopt), "⚠ 2 na pagtatangkang ipasok ang device mo"},
      {ui_key<99>(1, "Maria"), "⚠ 1 na pagtatangkang ipasok ang device mo sa armada ni Maria"},
      {ui_key<301>(1), "1 na device ang humihiling sumali — i-type ang mga salita ng hawak mo"},
      {ui_key<304>(2), "tinutugma… (2 na device)"},
      // Key 551 keeps its English template and shows its own suffix.
      {ui_key<551>("2 MB", true), "▶︎ recording · 2 MB — kinukuha…"},
      {ui_key<551>("2 MB", false), "▶︎ recording · 2 MB"},
      {ui_key<553>("📎", "a.txt", "2 MB", false), "📎 a.txt · 2 MB — pindutin para sa mga aksyon"},
      {ui_key<88>("2s", true), "mali ang orasan — 2s ang nauuna"},
      {ui_key<88>("2s", false), "mali ang orasan — 2s ang nahuhuli"},
      {ui_key<348>("ph", true),
       "I-type ang handle mo para kumpirmahin ang pagbawi sa ph. BABALA: dahil dito, ang device na hawak mo na "
       "lang ang MAKAKAPAGBALIK nito."},
      {ui_key<348>("ph", false), "I-type ang handle mo para kumpirmahin ang pagbawi sa ph."},
      {ui_key<290>(false), "Burahin ang kasaysayan"},
      {ui_key<290>(true), "Pindutin ulit — burahin lahat"},
      {ui_key<104>(3), "3m ang nakalipas"},
      {ui_key<101>(), "256 MB ang limitasyon sa kalakip"},
      {ui_key<418>("beta", "2.0"), "Nasa beta 2.0 ka na"},
      {ui_key<569>(), "alon"},
      {ui_key<455>(), "mga alon"},
      {ui_key<168>(), "wala pang alon ngayong session"},
      {ui_key<619>(), "Ano ang base sampu"},
      {ui_key<17>(15), ""},
      {ui_key<218>(2), "hilaw na larawan"},
      {ui_key<218>(10), ""},
      {ui_key<174>(11), "sinusubok ang ligtas na daluyan"},
      {ui_key<164>(120), ""},
      {ui_key<164>(86400), "isang araw"},
      {ui_key<130>(92), ""},
      {ui_key<130>(-12), ""},
      {ui_key<130>(-11), "isang hibla ng buhok"},
      {ui_key<166>(8), "isang byte"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<112>(19), "animnapu't apat na kilobyte"},
      // Kept in English: English answers them.
      {ui_key<70>("x"), "error: x"},
      {ui_key<21>(), "Speaker"},
      {ui_key<480>(), "no wave yet this session"},
      {ui_key<123>(0), "nothing yet"},
  };
  // A mismatch does not stop the loop, and the key number in the message tells which row failed.
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

TEST(FilipinoTexts, CountZeroInTheDozenalBase) {
  LanguageScope filipino(15);
  BaseScope dozenal(12);
  // In base 12 a count of 0 becomes a word, where base 10 shows the digit as in "0 bagong
  // mensahe"; the rest of the template stays the same.
  EXPECT_EQ(ui_text(ui_key<92>(0)), "wala bagong mensahe");
  EXPECT_EQ(ui_text(ui_key<80>(0)), "wala kapantay");
}

}  // namespace
}  // namespace qorvat::text
