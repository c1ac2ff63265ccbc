// The Polish table: its words and lists, and its entries by key hundreds
// (polish_000.hpp to polish_500.hpp).

#include "translations/catalogue.hpp"
#include "polish_000.hpp"
#include "polish_100.hpp"
#include "polish_200.hpp"
#include "polish_300.hpp"
#include "polish_400.hpp"
#include "polish_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::polish {

namespace {

// Kept in English: the direct-path notes, the signature lines and the whole
// wave page (462 to 490); the rest are the same word in both languages, or
// show only the key's values and units.
constexpr std::uint16_t kKeptInEnglish[] = {
    24,  34,  35,  55,  89,  91,  173, 217, 249, 268, 319, 320, 321, 325, 326, 327, 331, 332, 413, 430,
    460, 462, 463, 464, 465, 466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480,
    481, 482, 483, 484, 485, 486, 487, 488, 489, 490, 567, 581, 603, 608,
};

// Three templates of key 301, one per form; the entry is the many form.
constexpr CountedTemplate kByCount[] = {
    {301, "{} urządzenie prosi o dołączenie — wpisz słowa z tego, które trzymasz w ręce",
     "{} urządzenia proszą o dołączenie — wpisz słowa z tego, które trzymasz w ręce"},
};

// Key 304 names its devices after the count, in the count's form.
constexpr CountWords kCountWords[] = {
    {304, {"urządzenie", "urządzenia", "urządzeń"}},
};

constexpr Words kWords = {
    .plural = PluralFamily::Polish,
    .flag_set = {{
        {244, "Dotknij ponownie — wyrzuć"},
        {269, "Wyłącz wyciszenie"},
        {270, "Dotknij ponownie — wyjdź"},
        {289, "Stuknij ponownie — wyczyść fale"},
        {290, "Stuknij ponownie — wyczyść wszystko"},
        {350, "Zwolnij — na pewno?"},
        {352, "Zatwierdź odejście — na pewno?"},
        {353, "Przywróć — na pewno?"},
        {354, "Unieważnij — na pewno?"},
        {362, "Unieważnij — na pewno?"},
        {367, "Wymaż — na pewno?"},
        {368, "Zwolnij — na pewno?"},
    }},
    .pages = {"Ty", "Flota", "Bezpieczeństwo", "Odzyskiwanie", "Wygląd", "Powiadomienia", "Aktualizacje",
              "Diagnostyka", "Pomysły", "Skarbiec", "Fala", "Język", "Podstawa", "Rozmowy", "O programie", ""},
    .panel_tabs = {"O osobie", "Między wami", "Zarządzanie"},
    .molecule_tabs = {"O cząsteczce", "Zwiąż", "Zarządzaj"},
    .attachment_kinds = {"plik", "obraz", "obraz surowy", "wideo", "dźwięk", "tekst", "kod", "archiwum",
                         "program", "dokument", ""},
    .stages = {"tworzenie kluczy\nkrzywe eliptyczne, sprawdzone przez czas",
               "tworzenie kluczy\nkraty, zrobione na erę kwantową",
               "tworzenie kluczy\noparte na kodach, ten zwinny",
               "tworzenie kluczy\noparte na kodach, ten ciężki (ten wolny)",
               "wysyłanie naszych kluczy publicznych",
               "czekanie na ich klucze publiczne",
               "pieczętowanie {} sekretów ich kluczami",
               "czekanie na ich {} zapieczętowanych sekretów",
               "łączenie wszystkich {} w jeden",
               "nasz dowód wysłany\nczekanie na ich",
               "sprawdzanie, czy oba dowody się zgadzają",
               "testowanie bezpiecznego kanału"},
    .sizes = {"bit", "bajt", "szesnaście bajtów", "sto bajtów", "kilobajt", "osiem kilobajtów",
              "sześćdziesiąt cztery kilobajty", "megabajt", "osiem megabajtów", "sześćdziesiąt cztery megabajty",
              "gigabajt", "terabajt"},
    .lengths = {"włos", "mrówka", "moneta", "dłoń", "linia wodoru", "orzeł bielik", "człowiek",
                "płetwal błękitny", "boisko piłkarskie", "kilometr, mila", "Everest", "promień Ziemi",
                "Księżyc, sekunda świetlna", "Słońce", "rok świetlny", "obserwowalny Wszechświat"},
    .durations = {"sekunda", "minuta", "godzina", "doba", "miesiąc", "rok"},
    .bit_sizes = {"bajt", "kilobajt", "megabajt", "gigabajt"},
    .peers = {"peer", "peery", "peerów"},
    .new_messages = {"{} nowa wiadomość", "{} nowe wiadomości", "{} nowych wiadomości"},
    .days = {"rozmowa przez {} dzień", "rozmowa przez {} dni"},
    .fleet_devices = {"urządzenie", "urządzenia", "urządzeń"},
    .attempts = {"próba", "próby", "prób"},
    .messages = {"wiadomość", "wiadomości"},
    .lines = {"wiersz", "wiersze", "wierszy"},
    .records = {"wpis", "wpisy", "wpisów"},
    .clock_behind = "do tyłu",
    .clock_ahead = "do przodu",
    .enrol_fleet = " do floty ({})",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " UWAGA: zostawia to urządzenie, które trzymasz w ręce, jako JEDYNE zdolne je przywrócić.",
    .fetching = " — pobieranie…",
    .attachment_name = " {}",
    .tap_for_actions = " — dotknij, by zobaczyć akcje",
    .orders = {},
    .by_count = kByCount,
    .count_words = kCountWords,
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
};

static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::polish
