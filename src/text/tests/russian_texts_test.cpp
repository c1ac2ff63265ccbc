// The Russian table: its edge cases, key by key.

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/text/ui_text_languages.hpp"
#include "text_testing.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::glyphs;
using testing::kU64Max;
using testing::LanguageScope;

// Checks the Russian output of ui_text, where a counted noun has three forms and the words around
// it change too. Expected strings for key 301 are put together by russian_join from a count, a
// noun, a verb and the tail declared here, while most other rows spell the text out in full. The
// first table stays in base 10. The second changes the base per row to show that grammar follows
// the number and not its digits, and the last test holds a fixed text to the same words in three
// bases.
constexpr std::string_view kRussianJoinTail = " во флот — введи слова того, что у тебя в руках";

// The caller passes noun and verb separately because they do not change together: устройства and
// устройств both go with просятся, and only the singular устройство takes просится. The tail
// begins with its own space, so none is added before it.
std::string russian_join(std::string_view count, std::string_view noun, std::string_view verb) {
  return std::string(count) + " " + std::string(noun) + " " + std::string(verb) + std::string(kRussianJoinTail);
}

TEST(RussianTexts, EdgeCases) {
  LanguageScope russian(10);
  BaseScope base(10);
  // Key 80 shows the rule for the forms. Counts whose last two digits are 11 to 14 take many;
  // otherwise a last digit of 1 takes one, 2 to 4 take few, and the rest take many. So 21 gives
  // пир, 111 gives пиров and 122 gives пира. For key 99 the presence of the owner decides, not its
  // content: an empty name still prints the bracketed part, and only std::nullopt drops it. Keys
  // 217 and 553 leave out an empty part together with its separator.
  const std::pair<UiTextKey, std::string> cases[] = {
      // The three forms on the last digits of the whole 64-bit count.
      {ui_key<80>(0), "0 пиров"},
      {ui_key<80>(1), "1 пир"},
      {ui_key<80>(2), "2 пира"},
      {ui_key<80>(4), "4 пира"},
      {ui_key<80>(5), "5 пиров"},
      {ui_key<80>(11), "11 пиров"},
      {ui_key<80>(12), "12 пиров"},
      {ui_key<80>(14), "14 пиров"},
      {ui_key<80>(21), "21 пир"},
      {ui_key<80>(22), "22 пира"},
      {ui_key<80>(25), "25 пиров"},
      {ui_key<80>(101), "101 пир"},
      {ui_key<80>(111), "111 пиров"},
      {ui_key<80>(112), "112 пиров"},
      {ui_key<80>(122), "122 пира"},
      {ui_key<80>(kU64Max), "18446744073709551615 пиров"},
      {ui_key<80>((std::uint64_t{1} << 32) + 1), "4294967297 пиров"},  // never read as 1 in 32 bits
      {ui_key<80>((std::uint64_t{1} << 32) - 1), "4294967295 пиров"},
      // Key 301: the noun and its verb agree with the count.
      {ui_key<301>(1), russian_join("1", "устройство", "просится")},
      {ui_key<301>(21), russian_join("21", "устройство", "просится")},
      {ui_key<301>(3), russian_join("3", "устройства", "просятся")},
      {ui_key<301>(11), russian_join("11", "устройств", "просятся")},
      {ui_key<301>(5), russian_join("5", "устройств", "просятся")},
      // Keys 92, 93, 94 and 304: the words after the count, where English has them inside.
      {ui_key<92>(22), "22 новых сообщения"},
      {ui_key<92>(12), "12 новых сообщений"},
      {ui_key<92>(101), "101 новое сообщение"},
      {ui_key<93>(1), "доставлено 1 твоё сообщение"},
      {ui_key<93>(3), "доставлено 3 твоих сообщения"},
      {ui_key<93>(7), "доставлено 7 твоих сообщений"},
      {ui_key<94>(1), "переписка идёт 1 день"},
      {ui_key<94>(2), "переписка идёт 2 дня"},
      {ui_key<94>(15), "переписка идёт 15 дней"},
      {ui_key<304>(31), "сверяем… (31 устройство)"},
      {ui_key<304>(44), "сверяем… (44 устройства)"},
      {ui_key<95>(113), "личность закреплена с первой свёртки · 113 устройств во флоте"},
      // Key 99: the fleet part after "во флот", or nothing.
      {ui_key<99>(1, std::nullopt), "⚠ 1 попытка записать твоё устройство во флот"},
      {ui_key<99>(2, "Мария"), "⚠ 2 попытки записать твоё устройство во флот (владелец: Мария)"},
      {ui_key<99>(5, ""), "⚠ 5 попыток записать твоё устройство во флот (владелец: )"},
      // Key 239: only the first count chooses the word.
      {ui_key<239>(1, 7, 9), "1 сообщение · отправлено 7 · получено 9"},
      {ui_key<239>(3, 1, 1), "3 сообщения · отправлено 1 · получено 1"},
      {ui_key<437>("r", 21), "Запись QXD · r · 21 строка · коснись Назад, чтобы вернуться к списку"},
      {ui_key<437>("r", 0), "Запись QXD · r · 0 строк · коснись Назад, чтобы вернуться к списку"},
      {ui_key<439>(2, "4 KB"), "2 записи · 4 KB · самое новое внизу · коснись строки, чтобы увидеть её QXD"},
      {ui_key<88>("2s", false), "часы сбились — 2s назад"},
      {ui_key<88>("2s", true), "часы сбились — 2s вперёд"},
      {ui_key<348>("ph", false), "Введи свой handle, чтобы подтвердить отзыв устройства ph."},
      {ui_key<348>("ph", true),
       "Введи свой handle, чтобы подтвердить отзыв устройства ph. ВНИМАНИЕ: после этого устройство у тебя в "
       "руках останется ЕДИНСТВЕННЫМ, кто может его восстановить."},
      {ui_key<551>("a.wav", true), "▶︎ запись · a.wav — забираем…"},
      {ui_key<551>("a.wav", false), "▶︎ запись · a.wav"},
      {ui_key<553>("a", "b", "c", false), "a b · c — коснись для действий"},
      {ui_key<553>("a", "", "c", true), "a · c"},
      {ui_key<217>("", "b", "c", ""), "b · c"},
      {ui_key<615>("Lun", "Zila"), "Zila точка Lun"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      // Lists and landmarks, with their empty ends.
      {ui_key<17>(0), "Ты"},
      {ui_key<17>(12), "Основание"},
      {ui_key<17>(15), ""},
      {ui_key<18>(0), "О человеке"},
      {ui_key<262>(0), "О молекуле"},
      {ui_key<218>(2), "сырая картинка"},
      {ui_key<218>(10), ""},
      {ui_key<174>(6), "запечатываем 12 секретов на их ключи"},
      {ui_key<174>(200), "проверяем защищённый канал"},
      {ui_key<164>(120), ""},
      {ui_key<164>(86400), "сутки"},
      {ui_key<164>(3600), "час"},
      {ui_key<164>(-1), ""},
      {ui_key<130>(92), ""},
      {ui_key<130>(-12), ""},
      {ui_key<130>(-11), "волос"},
      {ui_key<112>(44), ""},
      {ui_key<112>(19), "шестьдесят четыре килобайта"},
      {ui_key<166>(8), "байт"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<269>(true), "Включить звук"},
      {ui_key<289>(true), "Нажмите ещё раз — очистить волны"},
      // Names stay in the nominative: after a colon or a noun that carries the case.
      {ui_key<67>("Мария"), "добавлено: Мария"},
      {ui_key<336>("Планшет"), "Устройство Планшет просит уйти из твоего флота — одобри это в Настройках → Флот."},
      {ui_key<297>("Tablet"), "Tablet   · рядом"},
      {ui_key<299>("луна"), "'луна' — не одно из слов"},
      {ui_key<102>(3), "3д назад"},
      {ui_key<428>(), "Жёсткий журнал — это устройство, 24 ч (каждая строка пишется на диск)"},
      {ui_key<441>("a", "b", 50), "Журнал на устройстве · a из b (50%) · сам истекает через 24–48 ч"},
      {ui_key<578>(0, "tail"), "… (0 байт раньше на хосте)\ntail"},
      {ui_key<580>(-1), "(вывода нет, exit -1)"},
      {ui_key<319>("f", 2, 3), "Signatures: fleet floor f — 2 of 3 devices declared the full basket"},
      {ui_key<480>(), "no wave yet this session"},
      {ui_key<168>(), "в этой сессии волн ещё не было"},
      {ui_key<490>(), "Журнал"},
      {ui_key<546>(), "Национальный ID / СНИЛС"},
      {ui_key<396>(), "Цвета участников (временно → перцептивная L≈50%)"},
      {ui_key<619>(), "Что такое основание десять"},
      {ui_key<109>(20), "a millisecond"},
  };
  // EXPECT_EQ does not stop the test, so one run reports every row that differs.
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

TEST(RussianTexts, TheFormNeverFollowsTheDigitsShown) {
  LanguageScope russian(10);
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // The rows in base 16 are picked so that the shown digits would mislead. 21 is shown as 15,
  // which read as decimal would take many, yet the count ends in 1 and takes one. 33 is shown as
  // 21, which would take one, yet the count ends in 3 and takes few. In base 12 a count of 1
  // appears as the glyph for 0 and still takes пир. Key 101 shows 256 as 194, since 1 * 144 + 9 *
  // 12 + 4 = 256, and key 319 keeps decimal digits.
  const Case cases[] = {
      // A count of 0 in base 12 is Russian "empty", and still takes many.
      {12, ui_key<80>(0), "пусто пиров"},
      {12, ui_key<92>(0), "пусто новых сообщений"},
      {12, ui_key<93>(0), "доставлено пусто твоих сообщений"},
      {16, ui_key<80>(12), "C пиров"},
      {16, ui_key<80>(21), "15 пир"},
      {16, ui_key<80>(33), "21 пира"},
      {12, ui_key<80>(1), glyphs("0") + " пир"},
      {12, ui_key<301>(21), russian_join(format_count(21), "устройство", "просится")},
      {12, ui_key<101>(), "предел вложения: " + glyphs("194") + " МБ"},
      {12, ui_key<319>("f", 12, 21), "Signatures: fleet floor f — 12 of 21 devices declared the full basket"},
  };
  for (const auto& c : cases) {
    BaseScope scope(c.base);
    // The base is a std::uint8_t, which a stream would print as a character, so it is cast to int
    // for the message.
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

TEST(RussianTexts, FixedTextsWithoutNumbersOrArrows) {
  LanguageScope russian(10);
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    // A borrowed text was not built for this call, which fits a key whose words do not depend on
    // the base.
    EXPECT_TRUE(text.is_borrowed());
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  // The prefix ties the text to its Russian wording; the loop alone shows only that the three
  // passes agree with each other.
  EXPECT_TRUE(first.starts_with("Каждая шкала считает удвоения"));
  // The search compares bytes, so the sign before Tera has to be the same minus character as in
  // the table; an ASCII hyphen would not be found.
  EXPECT_NE(first.find("−Tera"), std::string::npos);
  // The view is searched within the same expression because the UiText it comes from is a
  // temporary that ends with the statement.
  EXPECT_NE(ui_text(ui_key<620>()).view().find("от " + glyphs("0") + " до " + glyphs("E")), std::string_view::npos);
  EXPECT_NE(ui_text(ui_key<389>()).view().find("хэндла"), std::string_view::npos);
}

}  // namespace
}  // namespace qorvat::text
