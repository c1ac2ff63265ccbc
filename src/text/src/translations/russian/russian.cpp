// The Russian table: its words and lists, and its entries by key hundreds
// (russian_000.hpp to russian_500.hpp). Counts take one of three forms.

#include "translations/catalogue.hpp"
#include "russian_000.hpp"
#include "russian_100.hpp"
#include "russian_200.hpp"
#include "russian_300.hpp"
#include "russian_400.hpp"
#include "russian_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::russian {

namespace {

// Kept in English: the wave page's hearing, voice and last-wave block, the
// direct-path notes, the signature lines and TOKEN; the rest are the same
// word in both languages, or show only the key's values.
constexpr std::uint16_t kKeptInEnglish[] = {
    24,  34,  35,  55,  173, 217, 319, 320, 321, 326, 327, 413, 460, 462, 463, 464, 465, 466, 467, 468,
    469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481, 482, 483, 484, 485, 486, 487, 488,
    489, 567, 581, 603, 608,
};

// The words after a count, where English writes its noun inside the template
// or shows none: the noun agrees with the count, and in key 301 the verb too.
constexpr CountWords kCountWords[] = {
    {92, {"новое сообщение", "новых сообщения", "новых сообщений"}},
    {93, {"твоё сообщение", "твоих сообщения", "твоих сообщений"}},
    {94, {"день", "дня", "дней"}},
    {301, {"устройство", "устройства", "устройств"}, {"просится", "просятся", "просятся"}},
    {304, {"устройство", "устройства", "устройств"}},
};

// Designated initialisers must follow the member order of Words, and list entries are told apart
// by position alone, so a translation may change a word but not its place. Count lists give three
// forms in the order of Russian grammar: 1 and 21 take "пир", 2 and 24 "пира", 5, 11 and 12
// "пиров". flag_set holds a second text for twelve keys; eleven ask for confirmation, while 269 is
// a plain switch label. Fragments bring their own leading space or separator because they are
// joined to other text. enrol_fleet puts the name after "владелец:", so it needs no case ending.
constexpr Words kWords = {
    .plural = PluralFamily::EastSlavic,
    .flag_set = {{
        {244, "Коснись ещё раз — выгнать"},
        {269, "Включить звук"},
        {270, "Нажми ещё раз — выйти"},
        {289, "Нажмите ещё раз — очистить волны"},
        {290, "Нажмите ещё раз — очистить всё"},
        {350, "Освободить — точно?"},
        {352, "Одобрить уход — точно?"},
        {353, "Восстановить — точно?"},
        {354, "Отозвать — точно?"},
        {362, "Отозвать — точно?"},
        {367, "Стереть — точно?"},
        {368, "Освободить — точно?"},
    }},
    .pages = {"Ты", "Флот", "Защита", "Восстановление", "Вид", "Уведомления", "Обновления", "Диагностика",
              "Идеи", "Сейф", "Волна", "Язык", "Основание", "Беседы", "О программе", ""},
    .panel_tabs = {"О человеке", "Между вами", "Управление"},
    .molecule_tabs = {"О молекуле", "Связать", "Управление"},
    .attachment_kinds = {"файл", "картинка", "сырая картинка", "видео", "аудио", "текст", "код", "архив",
                         "программа", "документ", ""},
    .stages = {"делаем ключи\nэллиптические кривые, проверенные временем",
               "делаем ключи\nрешётки, сделанные для квантовой эпохи",
               "делаем ключи\nна кодах, шустрые",
               "делаем ключи\nна кодах, тяжеловес (медленные)",
               "отправляем наши открытые ключи",
               "ждём их открытые ключи",
               "запечатываем {} секретов на их ключи",
               "ждём их {} запечатанных секретов",
               "сводим все {} в один",
               "наше доказательство отправлено\nждём их",
               "сверяем, что оба доказательства совпали",
               "проверяем защищённый канал"},
    .sizes = {"бит", "байт", "шестнадцать байт", "сто байт", "килобайт", "восемь килобайт",
              "шестьдесят четыре килобайта", "мегабайт", "восемь мегабайт", "шестьдесят четыре мегабайта",
              "гигабайт", "терабайт"},
    .lengths = {"волос", "муравей", "монета", "ладонь", "линия водорода", "белоголовый орлан", "человек",
                "синий кит", "футбольное поле", "километр, миля", "Эверест", "радиус Земли",
                "Луна, световая секунда", "Солнце", "световой год", "наблюдаемая вселенная"},
    .durations = {"секунда", "минута", "час", "сутки", "месяц", "год"},
    .bit_sizes = {"байт", "килобайт", "мегабайт", "гигабайт"},
    .peers = {"пир", "пира", "пиров"},
    .fleet_devices = {"устройство", "устройства", "устройств"},
    .attempts = {"попытка", "попытки", "попыток"},
    .messages = {"сообщение", "сообщения", "сообщений"},
    .lines = {"строка", "строки", "строк"},
    .records = {"запись", "записи", "записей"},
    .clock_behind = "назад",
    .clock_ahead = "вперёд",
    .enrol_fleet = " (владелец: {})",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning =
        " ВНИМАНИЕ: после этого устройство у тебя в руках останется ЕДИНСТВЕННЫМ, кто может его восстановить.",
    .fetching = " — забираем…",
    .attachment_name = " {}",
    .tap_for_actions = " — коснись для действий",
    .orders = {},
    .by_count = {},
    .count_words = kCountWords,
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
};

// Runs while compiling: unless the result equals kNoKey, the build stops and a malformed table
// can't ship. The function returns a key rather than a yes or no, so a compiler that prints both
// sides of a failed comparison shows which entry to look at. It has to be usable in a constant
// expression, as do all its arguments, which is why kWords and the entry arrays are constexpr.
static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

// Joins the six sparse arrays into one Texts at compile time. The arrays named here and in the
// assertion above must stay the same: one added only here would go into the table unchecked, and
// one added only there would be checked but not shown. A new hundred therefore needs its include
// and a place in both lists.
constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

// The one name in this file outside the unnamed namespace, and so the only way for other code to
// reach kTexts and kWords. A const at namespace scope is local to its source file unless an
// earlier declaration makes it extern, so the headers included above matter to the linkage as well
// as to the types. Both arguments are compile-time constants, so they are ready before any
// start-up code runs.
const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::russian
