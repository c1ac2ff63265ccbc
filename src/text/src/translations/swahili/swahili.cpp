// The Swahili table: its words and lists, and its entries by key hundreds
// (swahili_000.hpp to swahili_500.hpp).
//
// A counted noun stands before its number and changes by its noun class, so
// the entries that count hold the noun in their templates: the count picks
// the singular template or the entry.

#include "translations/catalogue.hpp"
#include "swahili_000.hpp"
#include "swahili_100.hpp"
#include "swahili_200.hpp"
#include "swahili_300.hpp"
#include "swahili_400.hpp"
#include "swahili_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::swahili {

namespace {

// Kept in English: the direct-path notes, the wave page's hearing, voice and
// last-wave texts, the signature lines and TOKEN; the rest show only the
// key's values, units or names.
constexpr std::uint16_t kKeptInEnglish[] = {
    24,  34,  35,  55,  89,  90,  91,  173, 217, 319, 320, 321, 326, 327, 413, 460, 462,
    463, 464, 465, 466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479,
    480, 481, 482, 483, 484, 485, 486, 487, 488, 489, 567, 581, 603, 608,
};

// Keys whose entry holds the noun; the one-templates below take a count of 1.
// "rekodi" (key 439) is the same for one and many.
constexpr std::uint16_t kNounInTemplate[] = {80, 95, 99, 437, 439};
constexpr CountedTemplate kForOne[] = {
    {80, "mshirika {}"},
    {95, "utambulisho umebandikwa tangu mkunjo wa kwanza · kifaa {} katika kundi lake"},
    {99, "⚠ jaribio {} la kukiandikisha kifaa chako{}"},
    {437, "Rekodi QXD · {} · mstari {} · gusa Rudi kwa orodha"},
};

// Key 239 puts its count word before the number of messages.
constexpr ArgOrder kOrders[] = {{239, {2, 1, 3, 4, 0}}};

constexpr Words kWords = {
    .plural = PluralFamily::ExactlyOne,
    .flag_set = {{
        {244, "Gusa tena — mfukuze"},
        {269, "Washa sauti"},
        {270, "Gusa tena — ondoka"},
        {289, "Gusa tena — futa mawimbi"},
        {290, "Gusa tena — futa yote"},
        {350, "Achia — una uhakika?"},
        {352, "Idhinisha kuondoka — una uhakika?"},
        {353, "Rejesha — una uhakika?"},
        {354, "Batilisha — una uhakika?"},
        {362, "Batilisha — una uhakika?"},
        {367, "Futa kabisa — una uhakika?"},
        {368, "Achia — una uhakika?"},
    }},
    .pages = {"Wewe", "Kundi", "Usalama", "Urejeshaji", "Muonekano", "Arifa", "Masasisho", "Uchunguzi", "Mawazo",
              "Hazina", "Wimbi", "Lugha", "Msingi", "Mazungumzo", "Kuhusu", ""},
    .panel_tabs = {"Kumhusu", "Kati yenu", "Simamia"},
    .molecule_tabs = {"Kuhusu", "Funga", "Simamia"},
    .attachment_kinds = {"faili", "picha", "picha ghafi", "video", "sauti", "maandishi", "msimbo", "mkusanyo",
                         "programu", "waraka", ""},
    .stages = {"tunatengeneza funguo\nelliptic curves, zilizojaribiwa kwa muda mrefu",
               "tunatengeneza funguo\nlattices, zilizojengwa kwa enzi ya quantum",
               "tunatengeneza funguo\ncode-based, ile nyepesi",
               "tunatengeneza funguo\ncode-based, ile nzito (ile ya polepole)",
               "tunatuma funguo zetu za umma",
               "tunasubiri funguo zao za umma",
               "tunafunga siri {} kwa funguo zao",
               "tunasubiri siri {} zao zilizofungwa",
               "tunaunganisha zote {} kuwa moja",
               "tumetuma ushahidi wetu\ntunasubiri wao",
               "tunathibitisha kuwa ushahidi wa pande zote mbili unalingana",
               "tunajaribu mkondo salama"},
    .sizes = {"biti moja", "baiti moja", "baiti kumi na sita", "baiti mia moja", "kilobaiti moja", "kilobaiti nane",
              "kilobaiti sitini na nne", "megabaiti moja", "megabaiti nane", "megabaiti sitini na nne",
              "gigabaiti moja", "terabaiti moja"},
    .lengths = {"unywele mmoja", "sisimizi", "sarafu", "mkono", "mstari wa hidrojeni", "tai mwenye kipara", "mtu",
                "nyangumi bluu", "uwanja wa mpira", "kilomita, maili", "Everest", "nusukipenyo cha Dunia",
                "Mwezi, sekunde-mwanga", "Jua", "mwaka-mwanga", "ulimwengu unaoonekana"},
    .durations = {"sekunde moja", "dakika moja", "saa moja", "siku moja", "mwezi mmoja", "mwaka mmoja"},
    .bit_sizes = {"baiti moja", "kilobaiti moja", "megabaiti moja", "gigabaiti moja"},
    .new_messages = {"ujumbe mpya {}", "jumbe mpya {}"},
    .days = {"mnazungumza kwa muda wa siku {}", "mnazungumza kwa muda wa siku {}"},  // one form
    .messages = {"ujumbe", "jumbe"},
    .clock_behind = "nyuma",
    .clock_ahead = "mbele",
    .enrol_fleet = " katika kundi la {}",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " ONYO: hii huacha kifaa ulichoshika mkononi kuwa PEKEE kinachoweza kukirejesha.",
    .fetching = " — inaleta…",
    .attachment_name = " {}",
    .tap_for_actions = " — gusa kwa vitendo",
    .orders = kOrders,
    .by_count = kForOne,
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
    .noun_in_template = kNounInTemplate,
};

static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::swahili
