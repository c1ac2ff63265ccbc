// The Portuguese table: its edge cases, key by key.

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

// Checks the Portuguese output of ui_text by building typed keys with ui_key, rendering them and
// comparing whole strings. The language and the display base are set through scope objects that
// have to be alive when ui_text runs, because the same key gives different text under different
// settings. One table runs in base 10 and a second sets a base per row. The last test takes one
// key through bases 10, 12 and 16 to show that its text stays the same.
TEST(PortugueseTexts, EdgeCases) {
  LanguageScope portuguese(3);
  BaseScope base(10);
  // List keys treat an argument past their end in two ways: key 174 stays on its last text, so 11
  // and 200 read the same, while keys 17 and 218 give an empty string. Key 164 names exact spans
  // only: 2592000 is 30 * 86400 seconds and reads as a month, but 7200 has no name. Keys 462 and
  // 496 expect English although Portuguese is selected.
  const std::pair<UiTextKey, std::string> cases[] = {
      {ui_key<80>(1), "1 par"},
      {ui_key<80>(0), "0 pares"},
      {ui_key<80>(2), "2 pares"},
      {ui_key<92>(1), "1 mensagem nova"},
      {ui_key<92>(0), "0 mensagens novas"},
      // Key 93 chooses its template by the count, where English does not.
      {ui_key<93>(1), "1 mensagem sua entregue"},
      {ui_key<93>(0), "0 mensagens suas entregues"},
      {ui_key<93>(2), "2 mensagens suas entregues"},
      {ui_key<94>(1), "conversando ao longo de 1 dia"},
      {ui_key<95>(1), "identidade fixada desde a primeira dobra · 1 dispositivo na frota dessa pessoa"},
      // Each word of key 239 follows its own count.
      {ui_key<239>(1, 1, 1), "1 mensagem · 1 enviada · 1 recebida"},
      {ui_key<239>(1, 2, 0), "1 mensagem · 2 enviadas · 0 recebidas"},
      {ui_key<239>(3, 0, 1), "3 mensagens · 0 enviadas · 1 recebida"},
      {ui_key<301>(1), "1 dispositivos pedem para entrar — digite as palavras do que está na sua mão"},
      {ui_key<99>(1, std::nullopt), "⚠ 1 tentativa de inscrever seu dispositivo"},
      {ui_key<99>(2, "Ana"), "⚠ 2 tentativas de inscrever seu dispositivo na frota de Ana"},
      {ui_key<437>("r", 2), "Entrada QXD · r · 2 linhas · toque em Voltar para a lista"},
      {ui_key<88>("2s", true), "relógio desajustado — 2s adiantado"},
      {ui_key<352>(false), "Aprovar saída"},
      {ui_key<352>(true), "Aprovar a saída — tem certeza?"},
      {ui_key<348>("ph", true),
       "Digite seu handle para confirmar a revogação de ph. ATENÇÃO: isto deixa o dispositivo que você tem na "
       "mão como o ÚNICO capaz de reintegrá-lo."},
      {ui_key<17>(0), "Você"},
      {ui_key<17>(15), ""},
      {ui_key<18>(1), "Entre vocês"},
      {ui_key<218>(7), "arquivo compactado"},
      {ui_key<218>(10), ""},
      {ui_key<174>(6), "selando 12 segredos nas chaves do outro lado"},
      {ui_key<174>(11), "testando o canal seguro"},
      {ui_key<174>(200), "testando o canal seguro"},
      {ui_key<164>(2592000), "um mês"},
      {ui_key<164>(7200), ""},
      {ui_key<166>(8), "um byte"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<130>(2), "uma águia-careca"},
      {ui_key<130>(-12), ""},
      {ui_key<130>(1), ""},
      {ui_key<130>(92), ""},
      {ui_key<112>(44), ""},
      {ui_key<369>(), "Segurança: forte   ·   Recuperação: não configurada"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      {ui_key<615>("Lun", "Zila"), "Zila ponto Lun"},
      {ui_key<462>(), "How this device hears and speaks on a wave, what the last wave measured, and the wave "
                      "preferences."},
      {ui_key<496>(), ui_text_english(ui_key<496>()).to_string()},
      {ui_key<396>(), "Cores dos participantes (provisório → L≈50% perceptual)"},
      {ui_key<619>(), "O que é a base dez"},
      {ui_key<102>(3), "há 3d"},
  };
  // Rows often share a key id, so a failure is told apart by the compared strings as well as by
  // the id.
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

TEST(PortugueseTexts, NumbersFollowTheDisplayBase) {
  LanguageScope portuguese(3);
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // In base 12 a count of 1 is shown with the glyph for 0, and 2 with the glyph for 1, so the noun
  // must be chosen from the count itself. Key 239 with (1, 2, 0) therefore keeps the singular
  // mensagem beside a 0. In base 16, 26 is shown as 1A and takes the plural.
  const Case cases[] = {
      {12, ui_key<92>(0), "vazio mensagens novas"},
      {12, ui_key<93>(1), glyphs("0") + " mensagem sua entregue"},
      {12, ui_key<239>(1, 2, 0), glyphs("0") + " mensagem · " + glyphs("1") + " enviadas · vazio recebidas"},
      {16, ui_key<239>(26, 1, 1), "1A mensagens · 1 enviada · 1 recebida"},
  };
  for (const auto& c : cases) {
    // The keys were built before this scope began, so the base has to be read when ui_text runs,
    // not when a key is made.
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

TEST(PortugueseTexts, FixedTextsWithDozenalDigitsAndNoNumber) {
  LanguageScope portuguese(3);
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    EXPECT_TRUE(text.is_borrowed());
    // The base 10 pass fills first, and the passes in 12 and 16 are compared with it. It is a copy
    // because text ends with each pass.
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  EXPECT_NE(ui_text(ui_key<620>()).view().find("de " + glyphs("0") + " a " + glyphs("E")), std::string_view::npos);
}

}  // namespace
}  // namespace qorvat::text
