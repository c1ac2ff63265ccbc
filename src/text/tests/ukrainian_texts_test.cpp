// The Ukrainian table: its edge cases, key by key, and its count forms
// against the Russian table's.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/text/ui_text_languages.hpp"
#include "text_testing.hpp"
#include "translations/frame.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::glyphs;
using testing::kU64Max;
using testing::LanguageScope;

constexpr std::string_view kUkrainianJoinTail = " — введи слова того, що в тебе в руці";

std::string ukrainian_join(std::string_view count, std::string_view phrase) {
  return std::string(count) + " " + std::string(phrase) + std::string(kUkrainianJoinTail);
}

TEST(UkrainianTexts, EdgeCases) {
  LanguageScope ukrainian(12);
  BaseScope base(10);
  const std::pair<UiTextKey, std::string> cases[] = {
      // The three forms by the ordered test, on the whole 64-bit count.
      {ui_key<80>(0), "0 вузлів"},
      {ui_key<80>(1), "1 вузол"},
      {ui_key<80>(2), "2 вузли"},
      {ui_key<80>(4), "4 вузли"},
      {ui_key<80>(5), "5 вузлів"},
      {ui_key<80>(11), "11 вузлів"},
      {ui_key<80>(12), "12 вузлів"},
      {ui_key<80>(14), "14 вузлів"},
      {ui_key<80>(21), "21 вузол"},
      {ui_key<80>(22), "22 вузли"},
      {ui_key<80>(25), "25 вузлів"},
      {ui_key<80>(101), "101 вузол"},
      {ui_key<80>(111), "111 вузлів"},
      {ui_key<80>(112), "112 вузлів"},
      {ui_key<80>(122), "122 вузли"},
      {ui_key<80>(211), "211 вузлів"},
      {ui_key<80>(kU64Max), "18446744073709551615 вузлів"},
      {ui_key<80>((std::uint64_t{1} << 32) + 1), "4294967297 вузлів"},  // never read as 1 in 32 bits
      // Key 301: the phrase carries the verb.
      {ui_key<301>(1), ukrainian_join("1", "пристрій просить приєднатися")},
      {ui_key<301>(21), ukrainian_join("21", "пристрій просить приєднатися")},
      {ui_key<301>(3), ukrainian_join("3", "пристрої просять приєднатися")},
      {ui_key<301>(11), ukrainian_join("11", "пристроїв просять приєднатися")},
      {ui_key<301>(5), ukrainian_join("5", "пристроїв просять приєднатися")},
      // Key 93: the phrase carries the participle.
      {ui_key<93>(1), "1 твоє повідомлення доставлено"},
      {ui_key<93>(3), "3 твої повідомлення доставлено"},
      {ui_key<93>(13), "13 твоїх повідомлень доставлено"},
      {ui_key<92>(22), "22 нові повідомлення"},
      {ui_key<92>(12), "12 нових повідомлень"},
      {ui_key<92>(101), "101 нове повідомлення"},
      {ui_key<94>(2), "спілкуєтеся вже 2 дні"},
      {ui_key<94>(11), "спілкуєтеся вже 11 днів"},
      {ui_key<304>(1), "звіряю… (1 пристрій)"},
      {ui_key<95>(3), "ідентичність закріплена від першого згортання · 3 пристрої у їхньому флоті"},
      // Key 239: one and few are one word; only the first count chooses it.
      {ui_key<239>(2, 1, 1), "2 повідомлення · 1 надіслано · 1 отримано"},
      {ui_key<239>(1, 5, 5), "1 повідомлення · 5 надіслано · 5 отримано"},
      {ui_key<239>(5, 1, 2), "5 повідомлень · 1 надіслано · 2 отримано"},
      // Key 99: the fleet part closes the text, or there is none.
      {ui_key<99>(1, std::nullopt), "⚠ 1 спроба записати твій пристрій"},
      {ui_key<99>(2, "Марія"), "⚠ 2 спроби записати твій пристрій — флот: Марія"},
      {ui_key<437>("r", 3), "Запис QXD · r · 3 рядки · торкнись Назад, щоб побачити список"},
      {ui_key<439>(11, "4 KB"), "11 записів · 4 KB · найновіше внизу · торкнись рядка, щоб побачити його QXD"},
      {ui_key<88>("2s", false), "годинник збився — 2s назад"},
      {ui_key<88>("2s", true), "годинник збився — 2s вперед"},
      {ui_key<348>("ph", true),
       "Введи свій handle, щоб відкликати пристрій ph. УВАГА: тоді пристрій, який ти тримаєш, лишиться "
       "ЄДИНИМ, хто зможе його поновити."},
      {ui_key<551>("a.wav", true), "▶︎ запис · a.wav — дістаю…"},
      {ui_key<553>("a", "b", "c", false), "a b · c — торкнись для дій"},
      {ui_key<553>("a", "", "c", true), "a · c"},
      {ui_key<615>("Lun", "Zila"), "Zila крапка Lun"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      // The ASCII apostrophe inside words.
      {ui_key<225>("Марія"), "ім'я: “Марія” (їхнє опубліковане ім'я)"},
      {ui_key<262>(1), "Зв'язати"},
      {ui_key<310>("Планшет"), "Пристрій Планшет прив'язано — він позеленів?"},
      // Names in the nominative: after a colon, before a dash or after a noun.
      {ui_key<67>("Марія"), "Марія — додано"},
      {ui_key<335>("Планшет"), "Планшет — знайдено поруч"},
      {ui_key<311>("Планшет"), "Додаю пристрій Планшет…"},
      {ui_key<336>("Планшет"), "Пристрій Планшет просить піти з твого флоту — схвали це: Налаштування → Флот."},
      {ui_key<45>("Марія"), "☎ шлемо хвилю — Марія…"},
      // Units straight after the number.
      {ui_key<89>(3), "3год"},
      {ui_key<104>(5), "5хв тому"},
      {ui_key<101>(), "межа вкладення — 256 MB"},
      {ui_key<428>(), "Жорсткий журнал — цей пристрій, 24год (кожен рядок пишеться на диск)"},
      {ui_key<441>("a", "b", 50), "Журнал на пристрої · a з b (50%) · сам зникає через 24–48год"},
      {ui_key<578>(0, "tail"), "… (раніше на хості: 0 байтів)\ntail"},
      {ui_key<580>(-1), "(виводу нема, exit -1)"},
      // Lists and landmarks, with their empty ends.
      {ui_key<17>(14), "Про"},
      {ui_key<17>(15), ""},
      {ui_key<18>(0), "Про"},
      {ui_key<218>(4), "звук"},
      {ui_key<218>(10), ""},
      {ui_key<174>(8), "зводжу всі 12 в одну"},
      {ui_key<174>(200), "перевіряю захищений канал"},
      {ui_key<164>(120), ""},
      {ui_key<164>(86400), "доба"},
      {ui_key<164>(3600), "година"},
      {ui_key<130>(92), ""},
      {ui_key<130>(-12), ""},
      {ui_key<130>(-11), "волосина"},
      {ui_key<112>(44), ""},
      {ui_key<112>(19), "шістдесят чотири кілобайти"},
      {ui_key<166>(8), "байт"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<290>(true), "Торкніться ще раз — очистити все"},
      {ui_key<598>(), "…(stop отримано — тут нічого не виконується; якщо команда була в дорозі, цей хост "
                      "перезапустився і її потік втрачено)"},
      {ui_key<480>(), "no wave yet this session"},
      {ui_key<168>(), "цієї сесії хвиль іще не було"},
      {ui_key<546>(), "Національний ID / ІПН"},
      {ui_key<619>(), "Що таке основа десять"},
      {ui_key<123>(0), "nothing yet"},
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

TEST(UkrainianTexts, TheFormNeverFollowsTheDigitsShown) {
  LanguageScope ukrainian(12);
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  const Case cases[] = {
      // A count of 0 in base 12 is Ukrainian "empty", and still takes many.
      {12, ui_key<80>(0), "порожньо вузлів"},
      {12, ui_key<93>(0), "порожньо твоїх повідомлень доставлено"},
      {16, ui_key<80>(12), "C вузлів"},
      {16, ui_key<80>(21), "15 вузол"},
      {12, ui_key<301>(21), ukrainian_join(format_count(21), "пристрій просить приєднатися")},
      {12, ui_key<89>(12), glyphs("10") + "год"},
  };
  for (const auto& c : cases) {
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

// The Ukrainian rule is stated as an ordered test, the Russian one by digits;
// they agree on every count below a million and at the 32- and 64-bit edges.
TEST(UkrainianTexts, CountFormsAgreeWithRussian) {
  using translations::PluralFamily;
  std::uint64_t parted = 0, parted_count = 0;
  for (std::uint64_t n = 0; n < 1000000; ++n) {
    if (plural_form(PluralFamily::EastSlavic, n) != plural_form(PluralFamily::EastSlavicOrdered, n)) {
      if (parted_count++ == 0) parted = n;
    }
  }
  EXPECT_EQ(parted_count, 0u) << "first at " << parted;
  // Through both tables: each one's words for key 80, by form, on the counts
  // where a rule could slip (every ending below a thousand, the 32- and
  // 64-bit edges).
  const auto form_of = [](std::uint8_t language, std::uint64_t n, const std::vector<std::string>& words) {
    LanguageScope scope(language);
    BaseScope base(10);
    const std::string text = ui_text(ui_key<80>(n)).to_string();
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (text.ends_with(" " + words[i])) return static_cast<int>(i);
    }
    return -1;
  };
  std::vector<std::uint64_t> counts = {(std::uint64_t{1} << 32) - 1, std::uint64_t{1} << 32,
                                       (std::uint64_t{1} << 32) + 1, kU64Max - 1, kU64Max};
  for (std::uint64_t n = 0; n < 1000; ++n) counts.push_back(n);
  const std::vector<std::string> russian = {"пир", "пира", "пиров"}, ukrainian = {"вузол", "вузли", "вузлів"};
  for (std::uint64_t n : counts) {
    EXPECT_NE(form_of(10, n, russian), -1) << n;
    EXPECT_EQ(form_of(10, n, russian), form_of(12, n, ukrainian)) << n;
  }
}

TEST(UkrainianTexts, FixedTextsWithoutNumbersOrArrows) {
  LanguageScope ukrainian(12);
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    EXPECT_TRUE(text.is_borrowed());
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  EXPECT_TRUE(first.starts_with("Кожна шкала рахує подвоєння"));
  EXPECT_NE(first.find("−Tera"), std::string::npos);
  EXPECT_NE(ui_text(ui_key<620>()).view().find("від " + glyphs("0") + " до " + glyphs("E")), std::string_view::npos);
  EXPECT_NE(ui_text(ui_key<389>()).view().find("хендла"), std::string_view::npos);
}

}  // namespace
}  // namespace qorvat::text
