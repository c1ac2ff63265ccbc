// The Filipino table: its words and lists, and its entries by key hundreds
// (filipino_000.hpp to filipino_500.hpp). A noun after a number does not
// change, so every count shows one form, joined to it by "na" where the
// template says so.

#include "translations/catalogue.hpp"
#include "filipino_000.hpp"
#include "filipino_100.hpp"
#include "filipino_200.hpp"
#include "filipino_300.hpp"
#include "filipino_400.hpp"
#include "filipino_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::filipino {

namespace {

// Kept in English: the speaker and earpiece labels, the direct-path notes,
// the error lines, the network back button, the signature lines, a few
// profile fields and the whole wave page (462 to 490); the rest are the same
// word in both languages, or show only the key's values and units.
constexpr std::uint16_t kKeptInEnglish[] = {
    20,  21,  22,  24,  34,  35,  55,  70,  81,  89,  90,  91,  173, 217, 313, 319, 320, 321, 325,
    326, 327, 329, 331, 332, 413, 430, 460, 462, 463, 464, 465, 466, 467, 468, 469, 470, 471, 472,
    473, 474, 475, 476, 477, 478, 479, 480, 481, 482, 483, 484, 485, 486, 487, 488, 489, 490, 518,
    532, 534, 537, 567, 581, 603, 608,
};

constexpr Words kWords = {
    .plural = PluralFamily::OneForm,
    .flag_set = {{
        {244, "Pindutin ulit — itaboy sila"},
        {269, "Buksan ang tunog"},
        {270, "Pindutin muli — umalis"},
        {289, "Pindutin ulit — burahin ang mga alon"},
        {290, "Pindutin ulit — burahin lahat"},
        {350, "Pakawalan — sigurado?"},
        {352, "Aprubahan ang pag-alis — sigurado?"},
        {353, "Ibalik — sigurado?"},
        {354, "Bawiin — sigurado?"},
        {362, "Bawiin — sigurado?"},
        {367, "Burahin lahat — sigurado?"},
        {368, "Pakawalan — sigurado?"},
    }},
    .pages = {"Ikaw", "Armada", "Seguridad", "Pagbabalik", "Anyo", "Mga Abiso", "Mga Update", "Diyagnostiko",
              "Ideya", "Kaban", "Alon", "Wika", "Base", "Mga usapan", "Tungkol", ""},
    .panel_tabs = {"Tungkol", "Sa pagitan ninyo", "Pamahalaan"},
    .molecule_tabs = {"Tungkol", "Ibigkis", "Pamahalaan"},
    .attachment_kinds = {"file", "larawan", "hilaw na larawan", "video", "audio", "teksto", "code", "archive",
                         "programa", "dokumento", ""},
    .stages = {"gumagawa ng mga susi\nelliptic curves, ang subok na sa panahon",
               "gumagawa ng mga susi\nlattices, gawa para sa panahong quantum",
               "gumagawa ng mga susi\ncode-based, ang maliksi",
               "gumagawa ng mga susi\ncode-based, ang mabigat (ang mabagal)",
               "ipinapadala ang mga pampublikong susi namin",
               "hinihintay ang mga pampublikong susi nila",
               "kinakandado ang {} na lihim sa mga susi nila",
               "hinihintay ang {} na nakakandadong lihim nila",
               "pinagsasama ang lahat ng {} sa iisa",
               "naipadala na ang patunay namin\nhinihintay ang sa kanila",
               "kinukumpirma na magkatugma ang dalawang patunay",
               "sinusubok ang ligtas na daluyan"},
    .sizes = {"isang bit", "isang byte", "labing-anim na byte", "isang daang byte", "isang kilobyte",
              "walong kilobyte", "animnapu't apat na kilobyte", "isang megabyte", "walong megabyte",
              "animnapu't apat na megabyte", "isang gigabyte", "isang terabyte"},
    .lengths = {"isang hibla ng buhok", "isang langgam", "isang barya", "isang kamay", "ang linya ng haydroheno",
                "isang agilang kalbo", "isang tao", "isang asul na balyena", "isang football field",
                "isang kilometro, isang milya", "ang Everest", "ang radius ng Daigdig",
                "ang Buwan, isang segundong-liwanag", "ang Araw", "isang taong-liwanag", "ang nakikitang sansinukob"},
    .durations = {"isang segundo", "isang minuto", "isang oras", "isang araw", "isang buwan", "isang taon"},
    .bit_sizes = {"isang byte", "isang kilobyte", "isang megabyte", "isang gigabyte"},
    // The noun after a count, the same for every count.
    .peers = {"kapantay", "kapantay"},
    .new_messages = {"{} bagong mensahe", "{} bagong mensahe"},
    .days = {"nag-uusap sa loob ng {} na araw", "nag-uusap sa loob ng {} na araw"},
    .fleet_devices = {"device", "device"},
    .attempts = {"pagtatangkang", "pagtatangkang"},
    .messages = {"mensahe", "mensahe"},
    .lines = {"linya", "linya"},
    .records = {"tala", "tala"},
    .clock_behind = "ang nahuhuli",
    .clock_ahead = "ang nauuna",
    .enrol_fleet = " sa armada ni {}",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " BABALA: dahil dito, ang device na hawak mo na lang ang MAKAKAPAGBALIK nito.",
    .fetching = " — kinukuha…",
    .attachment_name = " {}",
    .tap_for_actions = " — pindutin para sa mga aksyon",
    .orders = {},
    .by_count = {},
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
};

static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::filipino
