// The Italian table: its edge cases, key by key.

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

TEST(ItalianTexts, EdgeCases) {
  LanguageScope italian(13);
  BaseScope base(10);
  // Key 239 chooses singular or plural by its first count alone, so 1 received message still reads
  // "1 ricevuti". Key 99 drops the whole phrase about the fleet when no name is given. The last
  // argument of key 348 decides whether the warning is appended to an otherwise equal sentence.
  const std::pair<UiTextKey, std::string> cases[] = {
      // "pari" for one and many alike.
      {ui_key<80>(0), "0 pari"},
      {ui_key<80>(1), "1 pari"},
      {ui_key<80>(2), "2 pari"},
      {ui_key<92>(1), "1 messaggio nuovo"},
      {ui_key<92>(0), "0 messaggi nuovi"},
      {ui_key<94>(2), "conversate nell’arco di 2 giorni"},
      {ui_key<239>(1, 5, 1), "1 messaggio · 5 inviati · 1 ricevuti"},
      {ui_key<99>(2, "Ada"), "⚠ 2 tentativi di iscrivere il tuo dispositivo nella flotta di Ada"},
      {ui_key<99>(1, std::nullopt), "⚠ 1 tentativo di iscrivere il tuo dispositivo"},
      // No elision: the preposition stays whole before a name.
      {ui_key<311>("Anna"), "Aggiunta di Anna…"},
      {ui_key<424>("alpha", "2.0"), "Installazione di alpha 2.0…"},
      {ui_key<348>("ph", true),
       "Scrivi il tuo handle per confermare la revoca di ph. ATTENZIONE: così il dispositivo che hai in mano "
       "resta l’UNICO in grado di ripristinarlo."},
      {ui_key<348>("ph", false), "Scrivi il tuo handle per confermare la revoca di ph."},
      {ui_key<88>("2s", false), "orologio sfasato — 2s indietro"},
      {ui_key<17>(14), "Informazioni"},
      {ui_key<17>(15), ""},
      {ui_key<262>(0), "Info"},
      {ui_key<218>(10), ""},
      {ui_key<174>(11), "proviamo il canale sicuro"},
      {ui_key<174>(255), "proviamo il canale sicuro"},
      {ui_key<164>(86400), "un giorno"},
      {ui_key<164>(7200), ""},
      {ui_key<164>(0), ""},
      {ui_key<166>(8), "un byte"},
      {ui_key<166>(16), ""},
      {ui_key<112>(3), "un byte"},
      {ui_key<112>(4), ""},
      {ui_key<112>(44), ""},
      {ui_key<130>(0), "la riga dell’idrogeno"},
      {ui_key<130>(-12), ""},
      {ui_key<130>(1), ""},
      {ui_key<130>(92), ""},
      {ui_key<297>("tablet"), "tablet   · qui vicino"},
      {ui_key<369>(), "Sicurezza: forte   ·   Recupero: non configurato"},
      {ui_key<71>(), "È già nei tuoi contatti"},
      {ui_key<102>(3), "3g fa"},
      {ui_key<190>(), " · blob non ancora qui"},
      {ui_key<619>(), "Cos'è la base dieci"},
      {ui_key<532>(), "Email"},
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

TEST(ItalianTexts, NumbersFollowTheDisplayBase) {
  LanguageScope italian(13);
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // Zero takes the plural noun even where base 12 shows it as a word instead of a digit. The 10 in
  // key 174 is no count but part of the wording, so it is twelve in plain dozenal and not a
  // logarithm.
  const Case cases[] = {
      {12, ui_key<80>(0), "vuoto pari"},
      {12, ui_key<92>(0), "vuoto messaggi nuovi"},
      {12, ui_key<174>(8), "uniamo tutti e " + glyphs("10") + " in uno"},
  };
  for (const auto& c : cases) {
    // Constructed inside the loop, so its lifetime is one case and the next row starts with a
    // scope of its own.
    BaseScope scope(c.base);
    // A uint8_t streams as a character, and 12 or 16 would print as a control code, so the base is
    // widened to int for the message.
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

TEST(ItalianTexts, FixedTextsWithDozenalDigitsAndNoNumber) {
  LanguageScope italian(13);
  std::string first;
  // Key 116 must give one and the same borrowed text in all three bases, although the display base
  // changes around it.
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    EXPECT_TRUE(text.is_borrowed());
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  // This lookup comes after the loop, with none of its base scopes alive. The glyphs for zero and
  // eleven are therefore expected without this test selecting base 12.
  EXPECT_NE(ui_text(ui_key<620>()).view().find("da " + glyphs("0") + " a " + glyphs("E")), std::string_view::npos);
}

}  // namespace
}  // namespace qorvat::text
