// The French table: its words and lists, and its entries by key hundreds
// (french_000.hpp to french_500.hpp).

#include "translations/catalogue.hpp"
#include "french_000.hpp"
#include "french_100.hpp"
#include "french_200.hpp"
#include "french_300.hpp"
#include "french_400.hpp"
#include "french_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::french {

namespace {

// The names that follow "de": the owner of the fleet, the device added,
// reinstated or revoked, and the update channel.
constexpr std::uint16_t kDeElided[] = {99, 311, 347, 348, 415, 424};

// Kept in English: the wave page's hearing, voice and last-wave texts, the
// direct-path notes and the signature lines; the rest are the same word in
// both languages, or show only the key's values and units.
constexpr std::uint16_t kKeptInEnglish[] = {
    24,  26,  34,  35,  55,  89,  90,  91,  169, 170, 173, 217, 319, 320, 321, 326, 327, 328, 399,
    413, 460, 462, 463, 464, 465, 466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478,
    479, 480, 481, 482, 483, 484, 485, 486, 487, 488, 489, 537, 544, 567, 581, 603, 608, 612, 615,
};

// Designated initializers must follow the member order of Words, and members left out, such as
// sent, received, count_words and noun_in_template, stay empty. Two-form words store the plural as
// both few and many, so a count of 1 gives "1 nouveau message" and 3 gives "3 nouveaux messages".
// List positions are the catalogue's values, so an item may be reworded but not moved; the empty
// last page and attachment kind hold their places. Stages 6 to 8 each need their one "{}". Pieces
// such as the fleet part and the fetching suffix start with their own space, so a template must
// not add another before them.
constexpr Words kWords = {
    .plural = PluralFamily::ExactlyOne,
    .flag_set = {{
        {244, "Touche encore — l’écarter"},
        {269, "Réactiver le son"},
        {270, "Touche encore — partir"},
        {289, "Touche encore — effacer les ondes"},
        {290, "Touche encore — tout effacer"},
        {350, "Libérer — sûr ?"},
        {352, "Approuver le départ — sûr ?"},
        {353, "Réintégrer — sûr ?"},
        {354, "Révoquer — sûr ?"},
        {362, "Révoquer — sûr ?"},
        {367, "Tout effacer — sûr ?"},
        {368, "Libérer — sûr ?"},
    }},
    .pages = {"Toi", "Flotte", "Sécurité", "Récupération", "Apparence", "Notifications",
              "Mises à jour", "Diagnostic", "Idées", "Coffre", "Onde", "Langue", "Base",
              "Conversations", "À propos", ""},
    .panel_tabs = {"À propos", "Entre vous deux", "Gérer"},
    .molecule_tabs = {"À propos", "Lier", "Gérer"},
    .attachment_kinds = {"fichier", "image", "image brute", "vidéo", "audio", "texte", "code",
                         "archive", "programme", "document", ""},
    .stages = {"création des clés\ncourbes elliptiques, celles éprouvées par le temps",
               "création des clés\nréseaux euclidiens, faits pour l’ère quantique",
               "création des clés\nà base de codes, l’agile",
               "création des clés\nà base de codes, la lourde (la lente)",
               "envoi de nos clés publiques",
               "attente de leurs clés publiques",
               "scellement de {} secrets sur leurs clés",
               "attente de leurs {} secrets scellés",
               "fusion des {} en un seul",
               "notre preuve est partie\nattente de la leur",
               "vérification que les deux preuves concordent",
               "test du canal sécurisé"},
    .sizes = {"un bit", "un octet", "seize octets", "cent octets", "un kilo-octet", "huit kilo-octets",
              "soixante-quatre kilo-octets", "un mégaoctet", "huit mégaoctets",
              "soixante-quatre mégaoctets", "un gigaoctet", "un téraoctet"},
    .lengths = {"un cheveu", "une fourmi", "une pièce de monnaie", "une main", "la raie de l’hydrogène",
                "un aigle", "une personne", "une baleine bleue", "un terrain de football",
                "un kilomètre, un mile", "l’Everest", "le rayon de la Terre",
                "la Lune, une seconde-lumière", "le Soleil", "une année-lumière",
                "l’univers observable"},
    .durations = {"une seconde", "une minute", "une heure", "un jour", "un mois", "un an"},
    .bit_sizes = {"un octet", "un kilo-octet", "un mégaoctet", "un gigaoctet"},
    .peers = {"pair", "pairs"},
    .new_messages = {"{} nouveau message", "{} nouveaux messages"},
    .days = {"en conversation sur {} jour", "en conversation sur {} jours"},
    .fleet_devices = {"appareil", "appareils"},
    .attempts = {"tentative", "tentatives"},
    .messages = {"message", "messages"},
    .lines = {"ligne", "lignes"},
    .records = {"entrée", "entrées"},
    .clock_behind = "en retard",
    .clock_ahead = "en avance",
    .enrol_fleet = " dans la flotte {}",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " ATTENTION : l’appareil que tu tiens reste alors le SEUL capable de le réintégrer.",
    .fetching = " — récupération…",
    .attachment_name = " {}",
    .tap_for_actions = " — touche pour les actions",
    .orders = {},
    .by_count = {},
    .de_elided = kDeElided,
    .kept_in_english = kKeptInEnglish,
};

// A slip in the data stops the build here instead of showing up as a blank or wrong text at run
// time. All six arrays go in together, because a key absent from one may be supplied by another,
// and a key given twice can only be noticed across the whole set. On failure the value compared
// with kNoKey is the first offending key, which is the place to start looking. An entry array
// added later has to be named both here and in the dense() call below.
static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

// Spreads the sparse rows over an array with one slot per interface key, so a lookup needs no
// search through the hundreds. Slots without a row keep an empty view, which stands for a key that
// has no French text of its own, such as those kept in English. Only views are stored; the
// characters remain in the literals.
constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

// A const object at namespace scope is private to its source file unless an extern declaration
// comes first, so the include of tables.hpp is what lets other code link to this one. Table holds
// references rather than copies, so the texts and words must be objects of static lifetime; they
// can stay in the unnamed namespace because callers reach them through the table. Both references
// bind to constants, so the table is ready before any dynamic initialization runs.
const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::french
