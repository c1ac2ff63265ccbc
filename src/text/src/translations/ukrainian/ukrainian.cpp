// The Ukrainian table: its words and lists, and its entries by key hundreds
// (ukrainian_000.hpp to ukrainian_500.hpp). Counts take one of three forms.

#include "translations/catalogue.hpp"
#include "translations/tables.hpp"
#include "ukrainian_000.hpp"
#include "ukrainian_100.hpp"
#include "ukrainian_200.hpp"
#include "ukrainian_300.hpp"
#include "ukrainian_400.hpp"
#include "ukrainian_500.hpp"

namespace qorvat::text::translations::ukrainian {

namespace {

// Kept in English: the wave page's hearing, voice and last-wave block, the
// direct-path notes, the signature lines and TOKEN; the rest are the same
// word in both languages, or show only the key's values.
constexpr std::uint16_t kKeptInEnglish[] = {
    24,  34,  35,  55,  173, 217, 319, 320, 321, 326, 327, 413, 460, 462, 463, 464, 465, 466, 467, 468,
    469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481, 482, 483, 484, 485, 486, 487, 488,
    489, 567, 581, 603, 608,
};

// The words after a count, where English writes its noun inside the
// template or shows none; in keys 93 and 301 the phrase carries the rest of
// the clause (the participle, the verb).
constexpr CountWords kCountWords[] = {
    {92, {"нове повідомлення", "нові повідомлення", "нових повідомлень"}},
    {93, {"твоє повідомлення доставлено", "твої повідомлення доставлено", "твоїх повідомлень доставлено"}},
    {94, {"день", "дні", "днів"}},
    {301, {"пристрій просить приєднатися", "пристрої просять приєднатися", "пристроїв просять приєднатися"}},
    {304, {"пристрій", "пристрої", "пристроїв"}},
};

// Lists here are read by position, so a new or moved string shifts the meaning of those after it.
// Count lists run one, few, many, as in 1 вузол, 2 вузли, 5 вузлів; .messages repeats повідомлення
// because its first two forms are spelled alike, and dropping the repeat would move повідомлень
// out of third place. In .lengths, "кілометр, миля" is one item with a comma inside it, not two.
// Designated initializers must follow the declaration order of Words, and a field left out, such
// as .noun_in_template, takes its default.
constexpr Words kWords = {
    .plural = PluralFamily::EastSlavicOrdered,
    .flag_set = {{
        {244, "Торкнись ще раз — вигнати"},
        {269, "Увімкнути звук"},
        {270, "Торкнись ще раз — вийти"},
        {289, "Торкніться ще раз — очистити хвилі"},
        {290, "Торкніться ще раз — очистити все"},
        {350, "Звільнити — точно?"},
        {352, "Схвалити вихід — точно?"},
        {353, "Поновити — точно?"},
        {354, "Відкликати — точно?"},
        {362, "Відкликати — точно?"},
        {367, "Стерти — точно?"},
        {368, "Звільнити — точно?"},
    }},
    .pages = {"Ти", "Флот", "Безпека", "Відновлення", "Вигляд", "Сповіщення", "Оновлення", "Діагностика",
              "Ідеї", "Сейф", "Хвиля", "Мова", "Основа", "Розмови", "Про", ""},
    .panel_tabs = {"Про", "Між вами", "Керування"},
    .molecule_tabs = {"Про молекулу", "Зв'язати", "Керування"},
    .attachment_kinds = {"файл", "зображення", "сире зображення", "відео", "звук", "текст", "код", "архів",
                         "програма", "документ", ""},
    .stages = {"роблю ключі\nеліптичні криві, перевірені часом",
               "роблю ключі\nґратки, зроблені для квантової доби",
               "роблю ключі\nна кодах, спритні",
               "роблю ключі\nна кодах, важковагові (ті, що повільні)",
               "надсилаю наші відкриті ключі",
               "чекаю на їхні відкриті ключі",
               "запечатую {} таємниць їхніми ключами",
               "чекаю на їхні {} запечатаних таємниць",
               "зводжу всі {} в одну",
               "наш доказ надіслано\nчекаю на їхній",
               "звіряю, чи збігаються обидва докази",
               "перевіряю захищений канал"},
    .sizes = {"біт", "байт", "шістнадцять байтів", "сто байтів", "кілобайт", "вісім кілобайтів",
              "шістдесят чотири кілобайти", "мегабайт", "вісім мегабайтів", "шістдесят чотири мегабайти",
              "гігабайт", "терабайт"},
    .lengths = {"волосина", "мурашка", "монета", "долоня", "воднева лінія", "білоголовий орлан", "людина",
                "синій кит", "футбольне поле", "кілометр, миля", "Еверест", "радіус Землі",
                "Місяць, світлова секунда", "Сонце", "світловий рік", "видимий Всесвіт"},
    .durations = {"секунда", "хвилина", "година", "доба", "місяць", "рік"},
    .bit_sizes = {"байт", "кілобайт", "мегабайт", "гігабайт"},
    .peers = {"вузол", "вузли", "вузлів"},
    .fleet_devices = {"пристрій", "пристрої", "пристроїв"},
    .attempts = {"спроба", "спроби", "спроб"},
    .messages = {"повідомлення", "повідомлення", "повідомлень"},
    .lines = {"рядок", "рядки", "рядків"},
    .records = {"запис", "записи", "записів"},
    .clock_behind = "назад",
    .clock_ahead = "вперед",
    .enrol_fleet = " — флот: {}",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " УВАГА: тоді пристрій, який ти тримаєш, лишиться ЄДИНИМ, хто зможе його поновити.",
    .fetching = " — дістаю…",
    .attachment_name = " {}",
    .tap_for_actions = " — торкнись для дій",
    .orders = {},
    .by_count = {},
    .count_words = kCountWords,
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
};

// Runs while compiling: any result other than kNoKey stops the build, so a malformed entry cannot
// reach a running program. kWords is passed beside the entries because it holds the table's
// exceptions, such as kCountWords and kKeptInEnglish. This works only while kWords and the six
// entry lists remain constant expressions.
static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

// Joins the six lists into one Texts value at compile time, so nothing is built at start-up. The
// arguments must stay the same lists that the assertion above receives: a list added only here
// would go in unchecked, and one added only there would be checked but never reach the table.
constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

// Stands outside the unnamed namespace, unlike the two values it is built from, which stay private
// to this source file. A const at namespace scope has internal linkage unless an earlier
// declaration makes it extern, so the includes above matter to whether other units can link to it.
// kTexts and kWords have static storage, so they remain valid for the whole run even if Table only
// refers to them.
const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::ukrainian
