// The German table: its edge cases, key by key.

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

// Checks the German texts through ui_text, with the shared language and display base set by scope
// objects that restore them afterwards. One table of cases covers wording in base 10, a second
// repeats chosen keys in bases 12 and 16, and a last test makes sure that texts which merely show
// dozenal symbols stay the same in every base. German needs its own rows above all where the verb
// or the word order depends on a value.
constexpr std::string_view kJoinTail = " — tippe die Wörter von dem in deiner Hand";

TEST(GermanTexts, EdgeCases) {
  LanguageScope german(6);
  BaseScope base(10);
  // In key 301 the verb changes with the noun, so the whole template is chosen by the count. The
  // row with 2^32 + 1 = 4294967297 guards the width: cut to 32 bits it would be 1 and pick "Gerät
  // will". Key 304 has no singular and says "1 Geräte". Landmarks need an exact hit, so key 130
  // names 0 and 15 but leaves 1 empty instead of taking the nearest one. Key 553 leaves out its
  // second text together with its space when that text is empty.
  const std::pair<UiTextKey, std::string> cases[] = {
      {ui_key<80>(1), "1 Peer"},
      {ui_key<80>(0), "0 Peers"},
      {ui_key<80>(2), "2 Peers"},
      {ui_key<92>(1), "1 neue Nachricht"},
      {ui_key<92>(0), "0 neue Nachrichten"},
      {ui_key<94>(1), "im Gespräch über 1 Tag"},
      {ui_key<94>(7), "im Gespräch über 7 Tage"},
      // Key 301 chooses its template by the count, where English does not.
      {ui_key<301>(1), "1 Gerät will beitreten" + std::string(kJoinTail)},
      {ui_key<301>(2), "2 Geräte wollen beitreten" + std::string(kJoinTail)},
      {ui_key<301>(0), "0 Geräte wollen beitreten" + std::string(kJoinTail)},
      {ui_key<301>((std::uint64_t{1} << 32) + 1), "4294967297 Geräte wollen beitreten" + std::string(kJoinTail)},
      {ui_key<304>(1), "gleiche ab… (1 Geräte)"},
      {ui_key<93>(1), "1 deiner Nachrichten zugestellt"},
      {ui_key<239>(1, 5, 1), "1 Nachricht · 5 gesendet · 1 empfangen"},
      // The direction word closes the sentence.
      {ui_key<88>("2s", false), "Uhr falsch — geht 2s nach"},
      {ui_key<88>("2s", true), "Uhr falsch — geht 2s vor"},
      // The fleet part sits between "dein Gerät" and "aufzunehmen".
      {ui_key<99>(2, "Agathe"), "⚠ 2 Versuche, dein Gerät in die Flotte von Agathe aufzunehmen"},
      {ui_key<99>(1, std::nullopt), "⚠ 1 Versuch, dein Gerät aufzunehmen"},
      {ui_key<348>("ph", false), "Tippe dein Handle, um den Widerruf von ph zu bestätigen."},
      {ui_key<348>("ph", true),
       "Tippe dein Handle, um den Widerruf von ph zu bestätigen. WARNUNG: damit ist das Gerät in deiner Hand "
       "das EINZIGE, das es wieder zulassen kann."},
      {ui_key<347>("ph"), "Tippe dein Handle, um ph wieder zuzulassen."},
      // No elision in German: the name follows as it is.
      {ui_key<311>("Agathe"), "Füge Agathe hinzu…"},
      {ui_key<419>("beta", "2.0"), "beta 2.0 holen"},
      {ui_key<190>(), " · Blob noch nicht hier"},
      {ui_key<396>(), "Farben der Beteiligten (Platzhalter → wahrnehmungstreu L≈50%)"},
      {ui_key<619>(), "Was Basis zehn ist"},
      {ui_key<17>(6), "Updates"},
      {ui_key<17>(15), ""},
      {ui_key<18>(1), "Zwischen euch"},
      {ui_key<218>(2), "Rohbild"},
      {ui_key<218>(10), ""},
      {ui_key<174>(7), "wir warten auf ihre 12 versiegelten Geheimnisse"},
      {ui_key<174>(11), "wir testen den sicheren Kanal"},
      {ui_key<174>(255), "wir testen den sicheren Kanal"},
      {ui_key<164>(86400), "ein Tag"},
      {ui_key<164>(7200), ""},
      {ui_key<164>(0), ""},
      {ui_key<166>(8), "ein Byte"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<112>(3), "ein Byte"},
      {ui_key<112>(4), ""},
      {ui_key<112>(44), ""},
      {ui_key<130>(0), "die Wasserstofflinie"},
      {ui_key<130>(15), "der Everest"},
      {ui_key<130>(-12), ""},
      {ui_key<130>(1), ""},
      {ui_key<130>(92), ""},
      {ui_key<269>(false), "Stumm"},
      {ui_key<269>(true), "Laut"},
      {ui_key<352>(true), "Austritt zulassen — sicher?"},
      {ui_key<297>("Tablet"), "Tablet   · in der Nähe"},
      {ui_key<302>("mond"), "'mond' passt zu keinem Gerät, das beitreten will"},
      {ui_key<551>("a.wav", true), "▶︎ Aufnahme · a.wav — wird geholt…"},
      {ui_key<553>("a", "b", "c", false), "a b · c — tippen für Aktionen"},
      {ui_key<553>("a", "", "c", true), "a · c"},
      {ui_key<615>("Lun", "Zila"), "Zila Punkt Lun"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      {ui_key<102>(3), "vor 3d"},
      {ui_key<578>(1234, "tail"), "… (1234 frühere Bytes auf dem Host)\ntail"},
      {ui_key<441>("a", "b", 50), "Protokoll auf dem Gerät · a von b (50%) · läuft nach 24–48h von selbst ab"},
      {ui_key<608>(), "TOKEN"},
      {ui_key<623>(), "Einstellungen"},
  };
  // Each row builds its text anew under the two scopes above, and a failure names the key and lets
  // the other rows run.
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

TEST(GermanTexts, NumbersFollowTheDisplayBase) {
  LanguageScope german(6);
  struct Case {
    // Kept per row and applied only around the lookup, so rows of different bases can stand side
    // by side.
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // The plural is chosen from the count and not from its digits, so 0 takes "Geräte" even when it
  // is shown as "leer". The limit in key 101 is 256 = 1·144 + 9·12 + 4, hence 194 in base 12, and
  // 26 = 1·16 + 10 gives 1A in base 16.
  const Case cases[] = {
      // A count of 0 in base 12 is German "empty", and takes the plural template.
      {12, ui_key<92>(0), "leer neue Nachrichten"},
      {12, ui_key<301>(0), "leer Geräte wollen beitreten" + std::string(kJoinTail)},
      {12, ui_key<301>(1), glyphs("0") + " Gerät will beitreten" + std::string(kJoinTail)},
      {16, ui_key<301>(26), "1A Geräte wollen beitreten" + std::string(kJoinTail)},
      {12, ui_key<101>(), "Anhänge sind auf " + glyphs("194") + " MB begrenzt"},
  };
  for (const auto& c : cases) {
    // Ends with each row, so no base leaks into the next one or out of the test.
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

TEST(GermanTexts, FixedTextsWithDozenalDigitsAndNoNumber) {
  LanguageScope german(6);
  std::string first;
  // A text that was formatted by mistake would differ between these bases or lose its borrowed
  // state.
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    EXPECT_TRUE(text.is_borrowed());
    // Copies the text of the first pass; the two later passes are measured against it.
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  EXPECT_TRUE(first.starts_with("Jede Skala zählt"));
  // Searches inside the text, since the range of symbols stands in the middle of a sentence. It
  // names twelve symbols, so the last one, written E here, stands for eleven.
  EXPECT_NE(ui_text(ui_key<620>()).view().find("zwölf Symbole, " + glyphs("0") + " bis " + glyphs("E")),
            std::string_view::npos);
}

}  // namespace
}  // namespace qorvat::text
