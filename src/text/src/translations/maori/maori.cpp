// The Maori table: its words and lists, and its entries by key hundreds
// (maori_000.hpp to maori_500.hpp).
//
// Counted nouns keep one form; "ngā" before the noun marks every count but
// one. The noun stands in the templates, so where English passes it as a word
// of its own the count picks the whole template instead.

#include "translations/catalogue.hpp"
#include "maori_000.hpp"
#include "maori_100.hpp"
#include "maori_200.hpp"
#include "maori_300.hpp"
#include "maori_400.hpp"
#include "maori_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::maori {

namespace {

// Keys whose entry is the template for every count but one.
constexpr std::uint16_t kNounInTemplate[] = {80, 95, 99, 239, 437, 439};
constexpr CountedTemplate kForOne[] = {
    {80, "{} hoa tūhono"},
    {95, "kua titia te tuakiri mai i te hononga tuatahi · {} pūrere i tō rātou kāhui"},
    {99, "⚠ {} ngana ki te whakauru i tō pūrere{}"},
    {239, "{} karere · {} i tukuna · {} i tae mai"},
    {437, "Rēkoata QXD · {} · {} rārangi · pāwhiritia a Hoki mō te rārangi katoa"},
    {439, "{} rēkoata · {} · ko te hou kei raro · pāwhiritia he rārangi mō tōna QXD"},
};

// Kept in English: the handle, the units after a number, the signature lines,
// LAN and WAN, the product and version line, TOKEN and "dozenal"; the rest
// show only the key's values with the English separators.
constexpr std::uint16_t kKeptInEnglish[] = {
    24, 55, 89, 90, 91, 173, 217, 319, 320, 321, 326, 327, 413, 460, 567, 603, 608, 616,
};

constexpr Words kWords = {
    .plural = PluralFamily::ExactlyOne,
    .flag_set = {{
        {244, "Pāwhiritia anō — panaia rātou"},
        {269, "Whakaoho"},
        {270, "Pāwhiritia anō — wehe"},
        {289, "Pātō anō — mukua ngā ngaru"},
        {290, "Pātō anō — mukua katoa"},
        {350, "Tuku — e tino hiahia ana?"},
        {352, "Whakaae ki te wehenga — e tino hiahia ana?"},
        {353, "Whakahoki — e tino hiahia ana?"},
        {354, "Tango mana — e tino hiahia ana?"},
        {362, "Tango mana — e tino hiahia ana?"},
        {367, "Ūkui — e tino hiahia ana?"},
        {368, "Tuku — e tino hiahia ana?"},
    }},
    .pages = {"Ko koe", "Kāhui", "Haumaru", "Whakaoranga", "Āhua", "Pānui", "Whakahōu", "Tātari", "Whakaaro",
              "Pātaka", "Ngaru", "Reo", "Pūtake", "Ngā kōrero", "Mō", ""},
    .panel_tabs = {"Mō", "I waenganui i a kōrua", "Whakahaere"},
    .molecule_tabs = {"Mō", "Here", "Whakahaere"},
    .attachment_kinds = {"kōnae", "pikitia", "pikitia mata", "ataata", "oro", "kupu", "waehere", "pūranga",
                         "hōtaka", "tuhinga", ""},
    .stages = {"e hanga kī ana\nelliptic curves, kua roa e whakamātauria ana",
               "e hanga kī ana\nlattices, i hangaia mō te ao quantum",
               "e hanga kī ana\ncode-based, te mea tere",
               "e hanga kī ana\ncode-based, te mea taumaha (te mea pōturi)",
               "e tuku ana i ō mātou kī tūmatanui",
               "e tatari ana ki ō rātou kī tūmatanui",
               "e raka ana i ngā muna {} ki ō rātou kī",
               "e tatari ana ki ā rātou muna {} kua rakaina",
               "e whakakotahi ana i ngā {} kia kotahi",
               "kua tukuna tā mātou tohu\ne tatari ana ki tā rātou",
               "e whakaū ana i te ōrite o ngā tohu e rua",
               "e whakamātau ana i te hongere haumaru"},
    .sizes = {"kotahi moka", "kotahi paita", "tekau mā ono paita", "kotahi rau paita", "kotahi kirōpaita",
              "e waru kirōpaita", "ono tekau mā whā kirōpaita", "kotahi mekapaita", "e waru mekapaita",
              "ono tekau mā whā mekapaita", "kotahi kikapaita", "kotahi terapaita"},
    .lengths = {"he makawe", "he pōpokorua", "he moni", "he ringa", "te rārangi hauwai", "he ēkara pākira",
                "he tangata", "he tohorā kikorangi", "he papa whutupōro", "he kiromita, he maero", "a Everest",
                "te pūtoro o Papatūānuku", "te Marama, he hēkona-māramatanga", "te Rā", "he tau-māramatanga",
                "te ao whānui e kitea ana"},
    .durations = {"he hēkona", "he meneti", "he hāora", "he rā", "he marama", "he tau"},
    .bit_sizes = {"he paita", "he kilobyte", "he megabyte", "he gigabyte"},
    .new_messages = {"{} karere hou", "{} ngā karere hou"},
    // The plural puts the number after the noun.
    .days = {"e kōrero ana mō te {} rā", "e kōrero ana mō ngā rā {}"},
    .clock_behind = "kei muri",
    .clock_ahead = "kei mua",
    .enrol_fleet = " ki te kāhui a {}",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " KIA TŪPATO: mā tēnei ka noho ko te pūrere kei tō ringa ANAKE hei whakahoki.",
    .fetching = " — e tiki ana…",
    .attachment_name = " {}",
    .tap_for_actions = " — pāwhiritia mō ngā mahi",
    .orders = {},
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

}  // namespace qorvat::text::translations::maori
