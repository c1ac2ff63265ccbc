// The Portuguese (Brazilian) table: its words and lists, and its entries by
// key hundreds (portuguese_000.hpp to portuguese_500.hpp).

#include "translations/catalogue.hpp"
#include "portuguese_000.hpp"
#include "portuguese_100.hpp"
#include "portuguese_200.hpp"
#include "portuguese_300.hpp"
#include "portuguese_400.hpp"
#include "portuguese_500.hpp"
#include "translations/tables.hpp"

namespace qorvat::text::translations::portuguese {

namespace {

// Kept in English: the wave page's hearing, voice and last-wave texts, the
// direct-path notes and the signature lines; the rest are the same word in
// both languages, or show only the key's values and units.
constexpr std::uint16_t kKeptInEnglish[] = {
    24,  34,  35,  55,  89,  90,  91,  161, 173, 217, 268, 319, 320, 321, 326, 327, 413, 460, 462, 463,
    464, 465, 466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481, 482, 483,
    484, 485, 486, 487, 488, 489, 537, 567, 581, 603, 608, 626,
};

// Where the words agree with a count that English shows with one template.
constexpr CountedTemplate kByCount[] = {
    {93, "{} mensagem sua entregue"},
};

// Designated initializers must follow the member order of Words. The lists inside are read by
// position, so inserting or swapping an item shifts the meaning of those after it. flag_set gives
// a second wording for keys that also have an entry: 244 is "Expulsar" at first and "Toque de novo
// — expulsar" once flagged, while 269 turns from "Silenciar" to its opposite, "Ativar som". Pairs
// put the singular first, as in "mensagem", "mensagens". The seventh to ninth stages carry a {}
// for the number of secrets. Fragments such as revoke_warning start with a space because they are
// glued behind other text.
constexpr Words kWords = {
    .plural = PluralFamily::ExactlyOne,
    .flag_set = {{
        {244, "Toque de novo — expulsar"},
        {269, "Ativar som"},
        {270, "Toque de novo — sair"},
        {289, "Toque de novo — limpar ondas"},
        {290, "Toque de novo — limpar tudo"},
        {350, "Liberar — tem certeza?"},
        {352, "Aprovar a saída — tem certeza?"},
        {353, "Reintegrar — tem certeza?"},
        {354, "Revogar — tem certeza?"},
        {362, "Revogar — tem certeza?"},
        {367, "Apagar tudo — tem certeza?"},
        {368, "Liberar — tem certeza?"},
    }},
    .pages = {"Você", "Frota", "Segurança", "Recuperação", "Aparência", "Notificações", "Atualizações",
              "Diagnóstico", "Ideias", "Cofre", "Onda", "Idioma", "Base", "Conversas", "Sobre", ""},
    .panel_tabs = {"Sobre", "Entre vocês", "Gerenciar"},
    .molecule_tabs = {"Sobre", "Ligar", "Gerenciar"},
    .attachment_kinds = {"arquivo", "imagem", "imagem bruta", "vídeo", "áudio", "texto", "código",
                         "arquivo compactado", "programa", "documento", ""},
    .stages = {"criando chaves\ncurvas elípticas, as testadas pelo tempo",
               "criando chaves\nreticulados, feitos para a era quântica",
               "criando chaves\nbaseadas em código, a ágil",
               "criando chaves\nbaseadas em código, a pesada (a lenta)",
               "enviando nossas chaves públicas",
               "esperando as chaves públicas do outro lado",
               "selando {} segredos nas chaves do outro lado",
               "esperando os {} segredos selados do outro lado",
               "combinando todos os {} em um só",
               "nossa prova enviada\nesperando a do outro lado",
               "confirmando que as duas provas conferem",
               "testando o canal seguro"},
    .sizes = {"um bit", "um byte", "dezesseis bytes", "cem bytes", "um kilobyte", "oito kilobytes",
              "sessenta e quatro kilobytes", "um megabyte", "oito megabytes", "sessenta e quatro megabytes",
              "um gigabyte", "um terabyte"},
    .lengths = {"um fio de cabelo", "uma formiga", "uma moeda", "uma mão", "a linha do hidrogênio",
                "uma águia-careca", "uma pessoa", "uma baleia-azul", "um campo de futebol",
                "um quilômetro, uma milha", "o Everest", "o raio da Terra", "a Lua, um segundo-luz",
                "o Sol", "um ano-luz", "o universo observável"},
    .durations = {"um segundo", "um minuto", "uma hora", "um dia", "um mês", "um ano"},
    .bit_sizes = {"um byte", "um kilobyte", "um megabyte", "um gigabyte"},
    .peers = {"par", "pares"},
    .new_messages = {"{} mensagem nova", "{} mensagens novas"},
    .days = {"conversando ao longo de {} dia", "conversando ao longo de {} dias"},
    .fleet_devices = {"dispositivo", "dispositivos"},
    .attempts = {"tentativa", "tentativas"},
    .messages = {"mensagem", "mensagens"},
    .sent = {"enviada", "enviadas"},
    .received = {"recebida", "recebidas"},
    .lines = {"linha", "linhas"},
    .records = {"entrada", "entradas"},
    .clock_behind = "atrasado",
    .clock_ahead = "adiantado",
    .enrol_fleet = " na frota de {}",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " ATENÇÃO: isto deixa o dispositivo que você tem na mão como o ÚNICO capaz de reintegrá-lo.",
    .fetching = " — buscando…",
    .attachment_name = " {}",
    .tap_for_actions = " — toque para ações",
    .orders = {},
    .by_count = kByCount,
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
};

// Checks the words and all six entry arrays while compiling, so a bad entry stops the build and
// does not reach a screen. The function hands back a key, and kNoKey means that none was found; on
// failure, evaluating the same call shows which entry to look at. An array left out of this
// argument list goes unchecked, so a new block of keys has to be added here as well as to kTexts.
static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

// Merges the six arrays into one compile-time table. The arrays are sparse: for example, 109, 112
// and 134 to 158 have no entry in the 100 block. An array missing from this call would still
// compile, but its texts would not be in the table.
constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

// The one object meant to be used from outside; the lists and words above stay private to this
// file through the unnamed namespace. A const object at namespace scope has internal linkage
// unless an earlier declaration makes it extern, so other files can reach it only while such a
// declaration is seen before this line. kTexts and kWords have static storage, so they outlive any
// use of the table even if it merely refers to them.
const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::portuguese
