// The Polish table: its three count forms and its edge cases, key by key.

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

// The end of key 301's text, the same for all three count forms. The noun and the verb before it
// change with the count.
constexpr std::string_view kAskTail = " o dołączenie — wpisz słowa z tego, które trzymasz w ręce";

// One for 1 alone; few by the last digits (2 to 4, not 12 to 14); many for
// the rest, 21 and 101 among them.
TEST(PolishTexts, CountsTakeOneOfThreeForms) {
  LanguageScope polish(14);
  BaseScope base(10);
  struct Case {
    std::uint64_t n;
    std::string new_messages, asking;  // keys 92 and 301
  };
  // Each form starts with a space so that it can follow the digits directly. For key 301 the verb
  // changes along with the noun: plural for few, singular again for many.
  const std::string one = " nowa wiadomość", few = " nowe wiadomości", many = " nowych wiadomości";
  const std::string ask_one = " urządzenie prosi", ask_few = " urządzenia proszą", ask_many = " urządzeń prosi";
  // The last two digits decide before the last one. 112 ends in 12 and takes many, while 122 ends
  // in 22 and takes few. The two largest values end in 15 and 14, so both take many, the second in
  // spite of its final 4.
  const Case cases[] = {
      {1, one, ask_one},       {2, few, ask_few},       {4, few, ask_few},       {5, many, ask_many},
      {12, many, ask_many},    {14, many, ask_many},    {21, many, ask_many},    {22, few, ask_few},
      {101, many, ask_many},   {112, many, ask_many},   {122, few, ask_few},     {0, many, ask_many},
      {kU64Max, many, ask_many},  // ...615
      {kU64Max - 1, many, ask_many},  // ...614
  };
  for (const Case& c : cases) {
    // std::to_string writes decimal, which matches the counts in the texts because base 10 is in
    // force here.
    const std::string n = std::to_string(c.n);
    EXPECT_EQ(ui_text(ui_key<92>(c.n)), n + c.new_messages) << c.n;
    EXPECT_EQ(ui_text(ui_key<301>(c.n)), n + c.asking + std::string(kAskTail)) << c.n;
  }
}

TEST(PolishTexts, EdgeCases) {
  LanguageScope polish(14);
  BaseScope base(10);
  // Key 239 inflects just the message count; the other two numbers stand after a colon, where the
  // wording need not agree with them. Key 99 puts the name in brackets, uninflected, and leaves
  // the brackets out when there is no name. Key 93 keeps one wording even for 1.
  const std::pair<UiTextKey, std::string> cases[] = {
      {ui_key<80>(1), "1 peer"},
      {ui_key<80>(3), "3 peery"},
      {ui_key<80>(0), "0 peerów"},
      // Key 304 shows its devices after the count, in the count's form.
      {ui_key<304>(1), "dopasowywanie… (1 urządzenie)"},
      {ui_key<304>(3), "dopasowywanie… (3 urządzenia)"},
      {ui_key<304>(5), "dopasowywanie… (5 urządzeń)"},
      {ui_key<95>(22), "tożsamość przypięta od pierwszego złożenia · 22 urządzenia we flocie tej osoby"},
      {ui_key<437>("A", 1), "Wpis QXD · A · 1 wiersz · dotknij Wstecz, by wrócić do listy"},
      {ui_key<437>("A", 13), "Wpis QXD · A · 13 wierszy · dotknij Wstecz, by wrócić do listy"},
      {ui_key<439>(24, "3 MB"), "24 wpisy · 3 MB · najnowsze na dole · dotknij wiersza, by zobaczyć jego QXD"},
      {ui_key<99>(2, "Ala"), "⚠ 2 próby dołączenia twojego urządzenia do floty (Ala)"},
      {ui_key<99>(5, std::nullopt), "⚠ 5 prób dołączenia twojego urządzenia"},
      {ui_key<99>(1, std::nullopt), "⚠ 1 próba dołączenia twojego urządzenia"},
      // Two forms only, by the count being 1.
      {ui_key<94>(1), "rozmowa przez 1 dzień"},
      {ui_key<94>(2), "rozmowa przez 2 dni"},
      {ui_key<94>(5), "rozmowa przez 5 dni"},
      {ui_key<239>(1, 2, 5), "1 wiadomość · wysłane: 2 · odebrane: 5"},
      {ui_key<239>(3, 2, 1), "3 wiadomości · wysłane: 2 · odebrane: 1"},
      {ui_key<93>(1), "dostarczono 1 z twoich wiadomości"},
      {ui_key<88>("2s", false), "zegar rozstrojony — 2s do tyłu"},
      {ui_key<88>("2s", true), "zegar rozstrojony — 2s do przodu"},
      {ui_key<348>("ph", false), "Wpisz swój handle, by potwierdzić unieważnienie urządzenia ph."},
      {ui_key<348>("ph", true),
       "Wpisz swój handle, by potwierdzić unieważnienie urządzenia ph. UWAGA: zostawia to urządzenie, które "
       "trzymasz w ręce, jako JEDYNE zdolne je przywrócić."},
      {ui_key<347>("ph"), "Wpisz swój handle, by potwierdzić przywrócenie urządzenia ph."},
      {ui_key<551>("2 MB", true), "▶︎ nagranie · 2 MB — pobieranie…"},
      {ui_key<553>("📎", "a.txt", "2 MB", false), "📎 a.txt · 2 MB — dotknij, by zobaczyć akcje"},
      {ui_key<89>(3), "3h"},
      {ui_key<90>(3), "3min"},
      {ui_key<104>(3), "3min temu"},
      {ui_key<441>("1 MB", "8 MB", 12), "Log na urządzeniu · 1 MB z 8 MB (12%) · sam wygasa po 24–48h"},
      {ui_key<299>("kot"), "'kot' nie jest jednym z tych słów"},
      {ui_key<514>("Ala"), "Dodano “Ala”"},
      {ui_key<297>("tablet"), "tablet   · w pobliżu"},
      {ui_key<396>(), "Kolory rozmówców (tymczasowe → percepcyjne L≈50%)"},
      {ui_key<66>(), "poza siecią: nasłuch w pobliżu..."},
      {ui_key<510>(), "Przeciągnij i upuść obraz na okno programu Qorvat"},
      {ui_key<619>(), "Czym jest podstawa dziesięć"},
      {ui_key<17>(14), "O programie"},
      {ui_key<17>(15), ""},
      {ui_key<262>(1), "Zwiąż"},
      {ui_key<218>(8), "program"},
      {ui_key<218>(10), ""},
      {ui_key<174>(7), "czekanie na ich 12 zapieczętowanych sekretów"},
      {ui_key<174>(11), "testowanie bezpiecznego kanału"},
      {ui_key<174>(255), "testowanie bezpiecznego kanału"},
      {ui_key<164>(86400), "doba"},
      {ui_key<164>(120), ""},
      {ui_key<166>(8), "bajt"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<130>(-11), "włos"},
      {ui_key<130>(-12), ""},
      {ui_key<130>(92), ""},
      {ui_key<130>(15), "Everest"},
      {ui_key<112>(19), "sześćdziesiąt cztery kilobajty"},
      {ui_key<112>(44), ""},
      {ui_key<269>(true), "Wyłącz wyciszenie"},
      {ui_key<290>(true), "Stuknij ponownie — wyczyść wszystko"},
      // Kept in English: English answers them.
      {ui_key<34>(), "☎ no direct path"},
      {ui_key<480>(), "no wave yet this session"},
      {ui_key<168>(), "w tej sesji jeszcze bez fali"},
      {ui_key<109>(30), "a second"},
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

// The form follows the count itself, whatever the base shows for it.
TEST(PolishTexts, FormsFollowTheCountInEveryBase) {
  LanguageScope polish(14);
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    // The ending alone is compared because the number in front differs by base: 12 is shown as 12
    // in decimal and C in hexadecimal, and as a logarithm in dozenal. 22 reads 16 in hexadecimal,
    // whose last digit would suggest many, yet the form must stay few.
    EXPECT_TRUE(ui_text(ui_key<92>(12)).view().ends_with(" nowych wiadomości")) << int(b);
    EXPECT_TRUE(ui_text(ui_key<92>(22)).view().ends_with(" nowe wiadomości")) << int(b);
    // In key 304 the noun is the last word inside the brackets, so the expected ending includes
    // the closing one.
    EXPECT_TRUE(ui_text(ui_key<304>(22)).view().ends_with(" urządzenia)")) << int(b);
  }
  // Declared after the loop, this scope stays in force for the remaining checks of the test.
  BaseScope dozenal(12);
  // Zero is replaced by a word in dozenal, but the noun after it keeps the form for many, as in
  // the other bases.
  EXPECT_EQ(ui_text(ui_key<92>(0)), "pusto nowych wiadomości");
  EXPECT_EQ(ui_text(ui_key<301>(0)), "pusto urządzeń prosi" + std::string(kAskTail));
  EXPECT_EQ(ui_text(ui_key<80>(0)), "pusto peerów");
  // This number is part of the wording and picks no form; it is twelve in plain dozenal digits,
  // not a logarithm.
  EXPECT_EQ(ui_text(ui_key<174>(8)), "łączenie wszystkich " + glyphs("10") + " w jeden");
}

TEST(PolishTexts, FixedTextsWithDozenalDigitsAndNoNumber) {
  LanguageScope polish(14);
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    // The result is kept in a named object so that its borrowed state and its view can both be
    // checked while it is alive.
    const UiText text = ui_text(ui_key<116>());
    EXPECT_TRUE(text.is_borrowed());
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  // Key 620 names the digits from zero to eleven, and its glyphs are expected outside the loop's
  // base scopes. The search is for this fragment alone, so the rest of the sentence may be
  // reworded freely.
  EXPECT_NE(ui_text(ui_key<620>()).view().find("od " + glyphs("0") + " do " + glyphs("E")), std::string_view::npos);
}

}  // namespace
}  // namespace qorvat::text
