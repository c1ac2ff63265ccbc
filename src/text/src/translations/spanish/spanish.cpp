// The Spanish table: its words and lists, and its entries by key hundreds
// (spanish_000.hpp to spanish_500.hpp).

#include "translations/catalogue.hpp"
#include "spanish_000.hpp"
#include "spanish_100.hpp"
#include "spanish_200.hpp"
#include "spanish_300.hpp"
#include "spanish_400.hpp"
#include "spanish_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::spanish {

namespace {

// The same text as English: words both languages share, texts kept in
// English, and templates that show only the key's values and units.
constexpr std::uint16_t kKeptInEnglish[] = {
    24,  55,  70,  89,  90,  91,  161, 173, 217, 268, 313, 319, 320, 321, 326,
    327, 413, 460, 518, 537, 567, 581, 603, 608, 626,
};

// Spanish needs two forms per count: 1 takes "par", while 0, 2 and 21 take "pares", unlike
// Russian, where 21 goes with 1. new_messages and days hold whole templates instead of bare nouns,
// since "nuevo" must change with "mensaje"; each form keeps its own {} for the number. The order
// of members is fixed by Words, and the lists run in step with the other languages: sizes from a
// bit to a terabyte, lengths from a hair to the universe. bit_sizes starts at the byte, so it
// can't be swapped for sizes. Three stages texts carry a {} that a rewording must keep.
constexpr Words kWords = {
    .plural = PluralFamily::ExactlyOne,
    .flag_set = {{
        {244, "Toca otra vez — échalo"},
        {269, "Activar sonido"},
        {270, "Toca otra vez — salir"},
        {289, "Toca otra vez — borrar ondas"},
        {290, "Toca otra vez — borrar todo"},
        {350, "Liberar — ¿seguro?"},
        {352, "Aprobar la salida — ¿seguro?"},
        {353, "Restituir — ¿seguro?"},
        {354, "Revocar — ¿seguro?"},
        {362, "Revocar — ¿seguro?"},
        {367, "Borrar todo — ¿seguro?"},
        {368, "Liberar — ¿seguro?"},
    }},
    .pages = {"Tú", "Flota", "Seguridad", "Recuperación", "Apariencia", "Notificaciones",
              "Actualizaciones", "Diagnóstico", "Ideas", "Bóveda", "Onda", "Idioma", "Base",
              "Conversaciones", "Acerca de", ""},
    .panel_tabs = {"Acerca de", "Entre ustedes", "Gestionar"},
    .molecule_tabs = {"Acerca de", "Enlazar", "Gestionar"},
    .attachment_kinds = {"archivo", "imagen", "imagen en bruto", "vídeo", "audio", "texto", "código",
                         "archivo comprimido", "programa", "documento", ""},
    .stages = {"creando claves\ncurvas elípticas, las probadas por el tiempo",
               "creando claves\nretículos, hechos para la era cuántica",
               "creando claves\npor códigos, la ágil",
               "creando claves\npor códigos, la pesada (la lenta)",
               "enviando nuestras claves públicas",
               "esperando sus claves públicas",
               "sellando {} secretos a sus claves",
               "esperando sus {} secretos sellados",
               "combinando los {} en uno",
               "nuestra prueba enviada\nesperando la suya",
               "confirmando que ambas pruebas coinciden",
               "probando el canal seguro"},
    .sizes = {"un bit", "un byte", "dieciséis bytes", "cien bytes", "un kilobyte", "ocho kilobytes",
              "sesenta y cuatro kilobytes", "un megabyte", "ocho megabytes",
              "sesenta y cuatro megabytes", "un gigabyte", "un terabyte"},
    .lengths = {"un cabello", "una hormiga", "una moneda", "una mano", "la línea del hidrógeno",
                "un águila calva", "una persona", "una ballena azul", "un campo de fútbol",
                "un kilómetro, una milla", "el Everest", "el radio de la Tierra",
                "la Luna, un segundo luz", "el Sol", "un año luz", "el universo observable"},
    .durations = {"un segundo", "un minuto", "una hora", "un día", "un mes", "un año"},
    .bit_sizes = {"un byte", "un kilobyte", "un megabyte", "un gigabyte"},
    .peers = {"par", "pares"},
    .new_messages = {"{} mensaje nuevo", "{} mensajes nuevos"},
    .days = {"conversando a lo largo de {} día", "conversando a lo largo de {} días"},
    .fleet_devices = {"dispositivo", "dispositivos"},
    .attempts = {"intento", "intentos"},
    .messages = {"mensaje", "mensajes"},
    .lines = {"línea", "líneas"},
    .records = {"entrada", "entradas"},
    .clock_behind = "atrasado",
    .clock_ahead = "adelantado",
    .enrol_fleet = " en la flota de {}",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning =
        " ADVERTENCIA: esto deja al dispositivo que tienes en la mano como el ÚNICO capaz de "
        "restituirlo.",
    .fetching = " — trayendo…",
    .attachment_name = " {}",
    .tap_for_actions = " — toca para acciones",
    .orders = {},
    .kept_in_english = kKeptInEnglish,
};

// Words and entries are checked together because kWords refers to entries by key number: flag_set
// names keys such as 244, and kept_in_english lists 161, whose text sits in kEntries100. An edit
// on one side may therefore need a matching edit on the other, and a result other than kNoKey
// breaks the build rather than reaching a user.
static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

// The arrays have holes, for example keys 134 to 158 in kEntries100, and each row brings its own
// key, so a row can be added or removed without touching its neighbours. It takes the same six
// arrays as the assertion above; keep both lists alike so that each text used has also been
// checked.
constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

// Pairs the entry texts with the words and lists that complete them. It must come after both,
// which have static storage and constant values, so it depends on no other source file's
// initialisation order. Each language uses the same names, kTable included, and the namespace is
// what keeps them apart, so a file copied for a new language must change it throughout.
const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::spanish
