// The Spanish table: its edge cases, key by key.

#include <limits>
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

// Checks the Spanish output of ui_text: plurals, optional parts, named landmarks and the edges of
// lists. Each test selects language 1 first, then renders keys and compares the result with the
// expected text. Base 10 serves the large table, and a second table sets the base per row. Two
// smaller tests show that key 116 is the same in every base tried and that text carried by a key
// reaches the output byte for byte.
TEST(SpanishTexts, EdgeCases) {
  LanguageScope spanish(1);
  BaseScope base(10);
  // Landmark keys answer only exact values. Key 164 names 3600 seconds, but 59, 61 and 86399 give
  // an empty string, as does -3600. Key 166 takes bits, so 8589934592, which is 2^33 bits or 2^30
  // bytes, is a gigabyte; key 112 takes the exponent instead, so 43 stands for 2^43 bits, a
  // terabyte. Key 130 accepts negative values and is tried at both ends of std::int32_t, where
  // adding an offset before checking the range could overflow.
  const std::pair<UiTextKey, std::string> cases[] = {
      {ui_key<80>(1), "1 par"},
      {ui_key<80>(0), "0 pares"},
      {ui_key<80>(2), "2 pares"},
      {ui_key<92>(1), "1 mensaje nuevo"},
      {ui_key<92>(0), "0 mensajes nuevos"},
      {ui_key<94>(1), "conversando a lo largo de 1 día"},
      {ui_key<94>(3), "conversando a lo largo de 3 días"},
      {ui_key<95>(1), "identidad fijada desde el primer pliegue · 1 dispositivo en su flota"},
      {ui_key<99>(1, std::nullopt), "⚠ 1 intento de inscribir tu dispositivo"},
      {ui_key<99>(3, "ana"), "⚠ 3 intentos de inscribir tu dispositivo en la flota de ana"},
      {ui_key<239>(1, 2, 0), "1 mensaje · 2 enviados · 0 recibidos"},
      {ui_key<437>("r", 1), "Entrada QXD · r · 1 línea · toca Atrás para la lista"},
      {ui_key<439>(2, "4 KB"), "2 entradas · 4 KB · lo más nuevo abajo · toca una fila para su QXD"},
      {ui_key<88>("2s", false), "reloj desfasado — 2s atrasado"},
      {ui_key<88>("2s", true), "reloj desfasado — 2s adelantado"},
      {ui_key<17>(0), "Tú"},
      {ui_key<17>(11), "Idioma"},
      {ui_key<17>(15), ""},
      {ui_key<17>(16), ""},
      {ui_key<18>(1), "Entre ustedes"},
      {ui_key<18>(3), ""},
      {ui_key<262>(1), "Enlazar"},
      {ui_key<218>(7), "archivo comprimido"},
      {ui_key<218>(10), ""},
      {ui_key<218>(200), ""},
      {ui_key<174>(0), "creando claves\ncurvas elípticas, las probadas por el tiempo"},
      {ui_key<174>(6), "sellando 12 secretos a sus claves"},
      {ui_key<174>(8), "combinando los 12 en uno"},
      {ui_key<174>(11), "probando el canal seguro"},
      {ui_key<174>(255), "probando el canal seguro"},
      {ui_key<164>(3600), "una hora"},
      {ui_key<164>(7200), ""},
      {ui_key<164>(59), ""},
      {ui_key<164>(61), ""},
      {ui_key<164>(86399), ""},
      {ui_key<164>(-3600), ""},
      {ui_key<166>(8'589'934'592), "un gigabyte"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<112>(43), "un terabyte"},
      {ui_key<112>(44), ""},
      {ui_key<112>(1), ""},
      {ui_key<130>(-11), "un cabello"},
      {ui_key<130>(91), "el universo observable"},
      {ui_key<130>(-12), ""},
      {ui_key<130>(1), ""},
      {ui_key<130>(92), ""},
      {ui_key<130>(std::numeric_limits<std::int32_t>::min()), ""},
      {ui_key<130>(std::numeric_limits<std::int32_t>::max()), ""},
      {ui_key<244>(true), "Toca otra vez — échalo"},
      {ui_key<269>(false), "Silenciar"},
      {ui_key<269>(true), "Activar sonido"},
      {ui_key<352>(true), "Aprobar la salida — ¿seguro?"},
      {ui_key<367>(false), "Borrar todo"},
      {ui_key<217>("", "b", "c", "d"), "b · c · d"},
      {ui_key<217>("a", "b", "c", ""), "a · b · c"},
      {ui_key<348>("ph", false), "Escribe tu handle para confirmar la revocación de ph."},
      {ui_key<348>("ph", true),
       "Escribe tu handle para confirmar la revocación de ph. ADVERTENCIA: esto deja al dispositivo "
       "que tienes en la mano como el ÚNICO capaz de restituirlo."},
      {ui_key<347>("ph"), "Escribe tu handle para confirmar la restitución de ph."},
      {ui_key<551>("a.wav", true), "▶︎ grabación · a.wav — trayendo…"},
      {ui_key<551>("a.wav", false), "▶︎ grabación · a.wav"},
      {ui_key<553>("a", "b", "c", false), "a b · c — toca para acciones"},
      {ui_key<553>("a", "", "c", true), "a · c"},
      {ui_key<615>("Lun", "Zila"), "Zila punto Lun"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      {ui_key<580>(-1), "(sin salida, exit -1)"},
      {ui_key<581>("out", 2), "out\n[exit 2]"},
      {ui_key<578>(1234, "tail"), "… (1234 bytes anteriores en el host)\ntail"},
      {ui_key<441>("a", "b", 50), "Registro en el dispositivo · a de b (50%) · caduca solo en 24–48h"},
      {ui_key<101>(), "el límite de adjuntos es 256 MB"},
      {ui_key<336>("tablet"), "tablet pide salir de tu flota — apruébalo en Ajustes → Flota."},
      {ui_key<321>(), "locked out on the chain"},
      {ui_key<497>(), "Send as an idea"},
      {ui_key<603>(), "velmask"},
      {ui_key<604>(), "conoce más sobre velmask en"},
      {ui_key<622>(), "Idioma"},
  };
  // The loop only borrows each pair by reference, so neither the key nor the expected string is
  // copied.
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

TEST(SpanishTexts, NumbersFollowTheDisplayBase) {
  LanguageScope spanish(1);
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // The word for zero belongs to counts such as those of keys 80 and 92; key 578 shows its 0 bytes
  // as a digit. Likewise a count of 1 appears as the glyph for 0, while the fixed 12 in key 174 is
  // plain place value, 10 in base 12. Key 101 shows 256 as 194 in base 12 and as 100 in base 16.
  // For a negative exit code the sign stays an ASCII hyphen and only the digits become glyphs.
  const Case cases[] = {
      // A count of 0 in base 12 is Spanish "empty", and still takes the plural.
      {12, ui_key<80>(0), "vacío pares"},
      {12, ui_key<92>(0), "vacío mensajes nuevos"},
      {12, ui_key<80>(1), glyphs("0") + " par"},
      {12, ui_key<101>(), "el límite de adjuntos es " + glyphs("194") + " MB"},
      {16, ui_key<101>(), "el límite de adjuntos es 100 MB"},
      {12, ui_key<174>(7), "esperando sus " + glyphs("10") + " secretos sellados"},
      // Key 319 shows its device counts in decimal whatever the base.
      {12, ui_key<319>("x", 10, 12), "Signatures: fleet floor x — 10 of 12 devices declared the full basket"},
      {16, ui_key<319>("x", 10, 12), "Signatures: fleet floor x — 10 of 12 devices declared the full basket"},
      {12, ui_key<578>(0, "t"), "… (" + glyphs("0") + " bytes anteriores en el host)\nt"},
      {12, ui_key<580>(-1), "(sin salida, exit -" + glyphs("1") + ")"},
  };
  for (const auto& c : cases) {
    // The scope is made anew for each row, so the base in force at the call is the one in that
    // row.
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

TEST(SpanishTexts, KeyOneHundredSixteenIsFixedInEveryBase) {
  LanguageScope spanish(1);
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    EXPECT_TRUE(text.is_borrowed());
    // Only the first pass stores the text; bases 12 and 16 must then reproduce what base 10 gave.
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  // This also proves that first is not empty, so the comparisons in the loop were made against
  // real text.
  EXPECT_TRUE(first.starts_with("Cada escala cuenta duplicaciones"));
}

TEST(SpanishTexts, TextsOfTheKeyAreInsertedVerbatim) {
  LanguageScope spanish(1);
  // The length is given because the constructor without it would stop at the NUL and keep three
  // bytes. The seven are two braces, the stray byte, the NUL and three bytes for the last
  // character.
  const std::string odd("{}\xFF\0\xE2\x80\xB9", 7);  // a placeholder, a stray byte, a NUL, ‹
  // The braces in the argument must not be taken for a placeholder once inserted, and the byte
  // that is not valid UTF-8 must be neither replaced nor dropped.
  EXPECT_EQ(ui_text(ui_key<337>(odd)).view(), odd + " salió de la flota.");
  // An empty argument leaves the template around it untouched, so the two spaces that enclosed it
  // now stand side by side.
  EXPECT_EQ(ui_text(ui_key<36>("")).view(), "☎  — ⚠ sin ruta directa");
}

}  // namespace
}  // namespace qorvat::text
