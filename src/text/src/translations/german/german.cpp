// The German table: its words and lists, and its entries by key hundreds
// (german_000.hpp to german_500.hpp).

#include "translations/catalogue.hpp"
#include "german_000.hpp"
#include "german_100.hpp"
#include "german_200.hpp"
#include "german_300.hpp"
#include "german_400.hpp"
#include "german_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::german {

namespace {

// Kept in English: the wave page's hearing, voice and last-wave texts, the
// direct-path notes, the signature lines and TOKEN; the rest are the same
// word in both languages, or show only the key's values and units.
constexpr std::uint16_t kKeptInEnglish[] = {
    24,  34,  35,  55,  89,  90,  91,  173, 217, 319, 320, 321, 325, 326, 327, 329, 331, 332, 409, 413,
    460, 462, 463, 464, 465, 466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480,
    481, 482, 483, 484, 485, 486, 487, 488, 489, 515, 529, 544, 567, 581, 603, 608, 612,
};

// Where the words agree with a count that English shows with one template.
constexpr CountedTemplate kByCount[] = {
    {301, "{} Gerät will beitreten — tippe die Wörter von dem in deiner Hand"},
};

// Members are set by name and have to stay in the order Words declares them, but a string inside a
// list is known only by its position, so swapping two of them still compiles and puts the wrong
// word on screen. A flag_set row is a second wording for a key whose plain one sits in the entry
// arrays: 269 is Stumm there and Laut here, 244 is Rauswerfen there and a tap-again prompt here.
// Counted pairs hold the singular first, so 1 goes with Gerät and 2 with Geräte. Spaces at the
// edge of pieces such as attachment_first and revoke_warning separate them from the text they
// join.
constexpr Words kWords = {
    .plural = PluralFamily::ExactlyOne,
    .flag_set = {{
        {244, "Nochmal tippen — rauswerfen"},
        {269, "Laut"},
        {270, "Nochmal tippen — verlassen"},
        {289, "Nochmal tippen — Wellen löschen"},
        {290, "Nochmal tippen — alles löschen"},
        {350, "Freigeben — sicher?"},
        {352, "Austritt zulassen — sicher?"},
        {353, "Wieder zulassen — sicher?"},
        {354, "Widerrufen — sicher?"},
        {362, "Widerrufen — sicher?"},
        {367, "Alles löschen — sicher?"},
        {368, "Freigeben — sicher?"},
    }},
    .pages = {"Du", "Flotte", "Sicherheit", "Wiederherstellung", "Aussehen", "Mitteilungen", "Updates",
              "Diagnose", "Ideen", "Tresor", "Welle", "Sprache", "Basis", "Gespräche", "Über", ""},
    .panel_tabs = {"Über", "Zwischen euch", "Verwalten"},
    .molecule_tabs = {"Über", "Binden", "Verwalten"},
    .attachment_kinds = {"Datei", "Bild", "Rohbild", "Video", "Audio", "Text", "Code", "Archiv",
                         "Programm", "Dokument", ""},
    .stages = {"Schlüssel entstehen\nelliptische Kurven, die zeiterprobten",
               "Schlüssel entstehen\nGitter, gebaut für die Quantenära",
               "Schlüssel entstehen\ncodebasiert, das flinke",
               "Schlüssel entstehen\ncodebasiert, das schwergewichtige (das langsame)",
               "wir senden unsere öffentlichen Schlüssel",
               "wir warten auf ihre öffentlichen Schlüssel",
               "wir versiegeln {} Geheimnisse mit ihren Schlüsseln",
               "wir warten auf ihre {} versiegelten Geheimnisse",
               "wir verbinden alle {} zu einem",
               "unser Beweis ist raus\nwir warten auf ihren",
               "wir prüfen, ob beide Beweise übereinstimmen",
               "wir testen den sicheren Kanal"},
    .sizes = {"ein Bit", "ein Byte", "sechzehn Byte", "hundert Byte", "ein Kilobyte", "acht Kilobyte",
              "vierundsechzig Kilobyte", "ein Megabyte", "acht Megabyte", "vierundsechzig Megabyte",
              "ein Gigabyte", "ein Terabyte"},
    .lengths = {"ein Haar", "eine Ameise", "eine Münze", "eine Hand", "die Wasserstofflinie",
                "ein Weißkopfseeadler", "ein Mensch", "ein Blauwal", "ein Fußballfeld",
                "ein Kilometer, eine Meile", "der Everest", "der Erdradius",
                "der Mond, eine Lichtsekunde", "die Sonne", "ein Lichtjahr", "das beobachtbare Universum"},
    .durations = {"eine Sekunde", "eine Minute", "eine Stunde", "ein Tag", "ein Monat", "ein Jahr"},
    .bit_sizes = {"ein Byte", "ein Kilobyte", "ein Megabyte", "ein Gigabyte"},
    .peers = {"Peer", "Peers"},
    .new_messages = {"{} neue Nachricht", "{} neue Nachrichten"},
    .days = {"im Gespräch über {} Tag", "im Gespräch über {} Tage"},
    .fleet_devices = {"Gerät", "Geräte"},
    .attempts = {"Versuch", "Versuche"},
    .messages = {"Nachricht", "Nachrichten"},
    .lines = {"Zeile", "Zeilen"},
    .records = {"Eintrag", "Einträge"},
    .clock_behind = "nach",
    .clock_ahead = "vor",
    .enrol_fleet = " in die Flotte von {}",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " WARNUNG: damit ist das Gerät in deiner Hand das EINZIGE, das es wieder zulassen kann.",
    .fetching = " — wird geholt…",
    .attachment_name = " {}",
    .tap_for_actions = " — tippen für Aktionen",
    .orders = {},
    .by_count = kByCount,
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
};

// Runs while compiling: the words and all six entry arrays go through one check, and any result
// other than kNoKey stops the build, so a bad row never reaches a running program. It can only
// judge what it is handed. An array for a further hundred has to be added to this call as well as
// to the dense call below, or its rows would be built in unchecked.
static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

// Joins the six arrays into one Texts value, also at compile time, so no start-up work is spent on
// merging. The arrays have gaps in their keys and differ in length, which is why each row carries
// its own key instead of relying on its place. An array left out of this list would still compile,
// but its German rows would not be in kTexts.
constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

// Pairs the texts with the words, in that order. This is the one object here outside the unnamed
// namespace; kTexts and kWords cannot be named from another source file, so the German table is
// reached through this name. A const object at namespace scope is private to its source file
// unless an extern declaration comes first, so the include that declares it has to stay above this
// definition.
const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::german
