// The Italian table: its words and lists, and its entries by key hundreds
// (italian_000.hpp to italian_500.hpp).

#include "translations/catalogue.hpp"
#include "italian_000.hpp"
#include "italian_100.hpp"
#include "italian_200.hpp"
#include "italian_300.hpp"
#include "italian_400.hpp"
#include "italian_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::italian {

namespace {

// Kept in English: the wave page's hearing, voice and last-wave texts, the
// direct-path notes and the signature lines; the rest are the same word in
// both languages, or show only the key's values and units.
constexpr std::uint16_t kKeptInEnglish[] = {
    24,  34,  35,  55,  89,  90,  91,  173, 217, 268, 319, 320, 321, 326, 327, 413, 460, 462, 463, 464,
    465, 466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481, 482, 483, 484,
    485, 486, 487, 488, 489, 532, 537, 567, 581, 603, 608,
};

// Designated initialisers must follow the order in which Words declares its members. The flag_set
// gives a key a second wording, mostly a confirming tap; for 269 it is the label that turns sound
// back on. Lists such as pages, stages and sizes have no keys, so position alone gives a string
// its meaning and a swap mislabels two items. Pairs hold the singular first: a count of 1 gives "1
// messaggio nuovo", 2 gives "2 messaggi nuovi". Fragments such as enrol_fleet carry their own
// leading space because they are attached to other text. The keys in kept_in_english come from the
// array above.
constexpr Words kWords = {
    .plural = PluralFamily::ExactlyOne,
    .flag_set = {{
        {244, "Tocca di nuovo — caccia"},
        {269, "Riattiva audio"},
        {270, "Tocca ancora — esci"},
        {289, "Tocca di nuovo — cancella le onde"},
        {290, "Tocca di nuovo — cancella tutto"},
        {350, "Libera — sicuro?"},
        {352, "Approva l’uscita — sicuro?"},
        {353, "Ripristina — sicuro?"},
        {354, "Revoca — sicuro?"},
        {362, "Revoca — sicuro?"},
        {367, "Cancella tutto — sicuro?"},
        {368, "Libera — sicuro?"},
    }},
    .pages = {"Tu", "Flotta", "Sicurezza", "Recupero", "Aspetto", "Notifiche", "Aggiornamenti", "Diagnostica",
              "Idee", "Cassaforte", "Onda", "Lingua", "Base", "Conversazioni", "Informazioni", ""},
    .panel_tabs = {"Informazioni", "Tra voi", "Gestisci"},
    .molecule_tabs = {"Info", "Lega", "Gestisci"},
    .attachment_kinds = {"file", "immagine", "immagine grezza", "video", "audio", "testo", "codice", "archivio",
                         "programma", "documento", ""},
    .stages = {"creiamo le chiavi\ncurve ellittiche, quelle provate dal tempo",
               "creiamo le chiavi\nreticoli, fatti per l’era quantistica",
               "creiamo le chiavi\nbasate su codici, quella agile",
               "creiamo le chiavi\nbasate su codici, quella pesante (la lenta)",
               "mandiamo le nostre chiavi pubbliche",
               "aspettiamo le loro chiavi pubbliche",
               "sigilliamo {} segreti sulle loro chiavi",
               "aspettiamo i loro {} segreti sigillati",
               "uniamo tutti e {} in uno",
               "la nostra prova è partita\naspettiamo la loro",
               "controlliamo che le due prove coincidano",
               "proviamo il canale sicuro"},
    .sizes = {"un bit", "un byte", "sedici byte", "cento byte", "un kilobyte", "otto kilobyte",
              "sessantaquattro kilobyte", "un megabyte", "otto megabyte", "sessantaquattro megabyte",
              "un gigabyte", "un terabyte"},
    .lengths = {"un capello", "una formica", "una moneta", "una mano", "la riga dell’idrogeno",
                "un’aquila calva", "una persona", "una balenottera azzurra", "un campo da calcio",
                "un chilometro, un miglio", "l’Everest", "il raggio della Terra", "la Luna, un secondo luce",
                "il Sole", "un anno luce", "l’universo osservabile"},
    .durations = {"un secondo", "un minuto", "un’ora", "un giorno", "un mese", "un anno"},
    .bit_sizes = {"un byte", "un kilobyte", "un megabyte", "un gigabyte"},
    .peers = {"pari", "pari"},  // the same word for one and many
    .new_messages = {"{} messaggio nuovo", "{} messaggi nuovi"},
    .days = {"conversate nell’arco di {} giorno", "conversate nell’arco di {} giorni"},
    .fleet_devices = {"dispositivo", "dispositivi"},
    .attempts = {"tentativo", "tentativi"},
    .messages = {"messaggio", "messaggi"},
    .lines = {"riga", "righe"},
    .records = {"voce", "voci"},
    .clock_behind = "indietro",
    .clock_ahead = "avanti",
    .enrol_fleet = " nella flotta di {}",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " ATTENZIONE: così il dispositivo che hai in mano resta l’UNICO in grado di ripristinarlo.",
    .fetching = " — recupero…",
    .attachment_name = " {}",
    .tap_for_actions = " — tocca per le azioni",
    .orders = {},
    .by_count = {},
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
};

// Stops the build when first_malformed_key returns anything but kNoKey, so a key it reports cannot
// reach a running program. The call has to be a constant expression, which is why the words and
// every entry list passed here must be constexpr. It receives kWords along with the lists, so the
// keys in flag_set and kept_in_english are at hand for the check as well as the entries. A new
// block of entries must be added both to this call and to dense below; added only there, it would
// go into the table without passing through this check.
static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

// Merges the six keyed lists into the single Texts value that the table carries, at compile time,
// so no start-up work or allocation at run time is needed for it. Here the split by hundreds ends:
// the blocks exist to keep the source files manageable in size, and kTable sees one value. A list
// left out of this call still compiles, but its translations do not reach kTexts. The words are
// not passed in, so second wordings from flag_set travel separately through kWords.
constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

// Joins both halves, texts first and words second, as the order of the braces requires. This is
// the one name defined outside the unnamed namespace, so the rest of the program reaches the
// Italian wording through it. A const object at namespace scope is private to its source file
// unless an extern declaration came earlier, so the headers that declare it must stay included
// above. Both parts have static storage and never change, so the table can be read from several
// threads without locking.
const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::italian
