/*
 * Supplies the Maori wording for keys in the 100s as compile-time data: save errors, ages, the
 * long explanations of counting in doublings, then call and message states. Nothing runs here.
 * maori.cpp passes the array with its five siblings to first_malformed_key inside a static_assert,
 * so the build stops unless that returns kNoKey, and then to dense, whose result becomes the text
 * half of kTable. The key number is the only link between an entry and the lists in maori.cpp, so
 * renumbering means changing both places. Key 173, for example, is absent here and listed in
 * kKeptInEnglish.
 */
#pragma once
// Maori interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::maori {

// Adjacent string pieces join with nothing between them, so the space ending a piece separates two
// words, while line breaks on screen come only from \n. Entries 185, 186 and 188 to 190 open with
// " · " because they continue a line already begun. Digit names such as Zil, Ter and Tera are
// numbers and must survive rewording: entry 111 calls a byte Ter because 8 bits are 3 doublings of
// one bit. Entry 162 quotes raw hexadecimal counts: 3C is 3 × 16 + 12 = 60 seconds, E10 is 3600
// seconds, and 800000 is 8,388,608 bits, or 1,048,576 bytes.
inline constexpr Entry kEntries100[] = {
    {100,
     "KĀORE te karere i tiakina — i whakakāhore te rokiroki i te tuhi; ka noho atarua kia tau rā "
     "anō mā te tuku anō"},
    {101, "ko te rahi mōrahi o te āpitihanga he {} MB"},
    {102, "{}d kua hipa"},
    {103, "{}h kua hipa"},
    {104, "{}m kua hipa"},
    {105, "{}s kua hipa"},
    {106, "{} i mua"},
    {107, "te wā kua hipa"},
    {108,
     "Ka tatau te pakeke i ngā whakaruatanga o te hēkona mai i taua wā. Ko ia rārangi he rua te "
     "roa ake i tō runga ake, ā, ka uru te wā katoa ki ngā mati e rua."},
    {110, "rahi"},
    {111,
     "Ka tatau te rahi i ngā whakaruatanga o te moka kotahi, nō reira ko te paita ko Ter, ā, ko "
     "ia hīkoi tekau he mano whakaraunga. Kotahi anake te tau, kāore he waeine."},
    {113, "kotahi te tau mō te nui"},
    {114,
     "Ko ngā mea katoa e inea ana — he rahi, he pakeke, he tere, he roa, he tatau tāngata — ka "
     "whakaaturia hei tau kotahi: e hia ngā whakaruatanga o tōna waeine. Ko te waeine kotahi ko "
     "Zil, e rua ko Zila, e whā ko Zilor, e waru ko Ter. Kāore he kupu waeine, nā te mea mā ngā "
     "mati e kī te āwhata e tū ana rātou.\n"
     "Ko te haurua me te whakarua anake te hīkoi e rongo ai te tangata, nō reira ko te tatau "
     "whakaruatanga te āwhata e noho kē ana te tangata. He taukohiko noa tēnei — he tatau "
     "whakaruatanga, kaua he tatau mea.\n"
     "E rua ngā āhua, e rua anake. Ko te nui te āwhata nei. Ko te nui O TĒTAHI KATOA he ira me "
     "ngā mati i muri: ko .Lun he haurua. Ko ngā tau e tapa ana, kaua e ine ana — he putanga, he "
     "wā, te rā o te marama — ka noho hei mati noa."},
    {115, "he aha te kotahi"},
    {116,
     "Ka tatau ia āwhata i ngā whakaruatanga o tētahi mea ā-tinana kotahi. Ko te waeine o te "
     "rahi he moka. Ko te waeine o te wā ko te hēkona orven, he tatau i ngā wiri o te rārangi "
     "hauwai. Ko te waeine o te hononga he hertz kotahi. Ko te waeine o te roa ko te roangaru o "
     "te rārangi hauwai, tata ki te 21 henimita.\n"
     "Kāore he nekehanga i tētahi wāhi: ka tū ia waeine ki te ngota tonu. Ka tatauria ngā "
     "haurua i raro i te kotahi mā te tohu tango, nō reira ko te moni he −Tera i te āwhata roa. "
     "Kāore he mea i raro i te kotahi o te pakeke, o te rahi rānei, nō reira kāore he tohu tango."},
    {117, "he kōeke, ehara i te piro"},
    {118,
     "Ko te piro he tau kotahi e piki ana, ā, ko te tangata nōna te nui rawa ka toa. Ehara tēnei "
     "i tērā, ā, e kore e taea te huri puku hei tērā.\n"
     "Ko tāu e mau ana he huinga kōeke. Ko ia kōeke mō te kerēme kotahi, nā te tangata kotahi i "
     "whakaae ki te hoatu, ā, ka piri tonu ki a rāua tahi. Kāore he mea e whakapaua, kāore he mea "
     "e whakawhitia, ā, kāore he tangata nōna ō kōeke, hāunga ngā tāngata nā rātou i hoatu."},
    {119, "he aha te kōeke kotahi"},
    {120,
     "Ko te kōeke he wāhanga o te katoa: he ira me ngā mati e rua anake i muri. E kore rawa e "
     "neke atu i te kotahi. Ko te wāhanga o te whakamihi i ngā whakahē katoa, mai i ngā tāngata "
     "nā rātou i hoatu.\n"
     "Mō te mea kotahi anake, ā, koirā te take, ehara i te herenga. Ka taea te kōeke teitei te "
     "kaipūkaha kotahi mō tētahi pātai kawa, ā, he iti mō te keke, ā, ko te kaitao te hurihanga, "
     "ā, he tika ia kōeke. Ko te kōeke e ngana ana ki te hipoki i te tangata katoa, kāore he "
     "pono mō tētahi mea."},
    {121, "me pēhea te kī o te kōeke"},
    {122,
     "Ka tata haere te kōeke mā ki te kotahi, engari e kore e tae. Ko ia mati anō he tekau mā rua "
     "ngā tāngata anō kei muri. Ina pānuitia anō, ka kī mai te kōeke e hia tekau mā rua ngā "
     "tāngata kei muri i a ia.\n"
     "Ka haurua te whakahē i ngā tūponotanga, nō reira ka utu te whakahē tuatahi i tētahi "
     "whakaruatanga, ahakoa ko wai koe. Koinā te take he rakuraku noa te whakahē ki te kōeke he "
     "mano kei muri, he haurua o te tūranga o tētahi e whā noa ngā tāngata kei muri.\n"
     "Kei te taha o ia kōeke te mea e tū ana ki muri: te tatau whakaruatanga o te hunga katoa i "
     "kōrero, mō, whakahē rānei. Ko ngā rārangi i raro he wharekai e rua, kotahi he mano tini kei "
     "muri, ā, kotahi e whā noa ngā tāngata."},
    {124, "he aha i kore ai he tapeke"},
    {125,
     "Kāore ngā kōeke e tāpiri, nā te mea ehara i te inenga o te mea kotahi. Ko ngā tohu teitei "
     "mō te mahi kawa me ngā tohu iti mō te tunu kai, e kore e toharite hei tangata — he teka te "
     "toharite mō ngā haurua e rua.\n"
     "Nō reira kāore he tapeke, kāore he tūranga, kāore he papa toa. He huinga, ā, ko te huinga "
     "te ingoa pai. Ko te mea ka whakaiti i a ia hei tau kotahi, he piro anō, ahakoa te ingoa."},
    {126, "he aha kei muri"},
    {127,
     "Ko te mea kei muri i te kōeke ka tatauria hei whakaruatanga o ngā tāngata motuhake, mō te "
     "roa o te wā.\n"
     "Ko te motuhake te wāhanga e kore e taea te hoko e te rahi. Ko te tangata kotahi he taunaki "
     "kotahi, ahakoa te maha o ana karere, nō reira me whai tāngata kē te whānui, ā, me whakaae "
     "aua tāngata. E kore te roa e taea te whakahohoro. Ka taea e koe te tuku mano karere i te "
     "rā kotahi; e kore e taea te mōhio ki ngā tāngata e rua tekau mā whā mō ngā tau e rima i te "
     "rā kotahi."},
    {128, "roa"},
    {129,
     "Ka tatau te roa i ngā whakaruatanga o te roangaru o te rārangi hauwai, arā, te tawhiti e "
     "haere ai te mārama i te wiri orven kotahi. Ko ngā haurua i raro ka tatauria mā te tohu "
     "tango."},
    {131, "Ko te roa te tatau mitimita i te hex, he rārangi tōtika."},
    {132, "ināianei"},
    {133, "kau"},
    {159,
     "Ko ia mea e inea ana i tēnei pūtake he tau kotahi: e hia ngā whakaruatanga o tōna waeine, "
     "kua tuhia ki ngā mati tekau mā rua. He inenga tekau mā rua mō te wā kua hipa, mō ngā rahi, "
     "mō ngā roa. Ko ngā mea e whai ake nei te akoranga katoa, mai i ngā mati tekau mā rua ki ngā "
     "whetū."},
    {160, "ngā mati"},
    {161, "tekau-mā-ono"},
    {162,
     "Mō ngā kaiwaehere tēnei. Ko ia tau te mea e puritia ana e te mīhini: ko ngā pakeke te "
     "tatau hēkona noa, ko ngā rahi te tatau moka noa, i te pūtake tekau mā ono, kāore he "
     "whakaāwhata — he meneti ko 3C, he hāora ko E10, he megabyte ko 800000."},
    {163, "Ko ngā pakeke te tatau hēkona i te hex, he rārangi tōtika."},
    {165, "Ko ngā rahi te tatau moka i te hex, he rārangi tōtika."},
    {167, "ngaru whakamutunga — hono {} · ngaro {} o te {} · pūpuri {}"},
    {168, "kāore anō he ngaru i tēnei wātū"},
    {169, "Kōrerorero"},
    {170, "‹ Ngā hoa"},
    {171, "kua kerēmetia anō te ingoa e tētahi tangata hou — EHARA tēnei i a rātou"},
    {172, "kua mutu te tuakiri — kua whakatiotiotia te kōrerorero"},
    {175, "kua haumaru"},
    {176, "☎ e tāwhiri mai ana a {}"},
    {177, "☎ kei te ngaru — {}"},
    {178, "☎ pupuritia tēnei hopukanga?"},
    {179, " ⚠ kāore he ara tōtika"},
    {180, "i tukuna · {} · {}"},
    {181, "i tae mai · {}"},
    {182, "kua tae"},
    {183, "kua horapa"},
    {184, "e tuku ana"},
    {185, " · kua whakaorangia"},
    {186, " · kua whakatikaina"},
    {187, "i mua · {}: {}"},
    {188, " · kua tae te blob"},
    {189, " · e tuku ana te blob"},
    {190, " · kāore anō te blob i tēnei pūrere"},
    {192, " · nā rātou {}"},
    {193, " · nāu {}"},
    {194, "whakautu"},
    {195, "whakatika"},
    {196, "tārua"},
    {197, "Me whakatuwhera tēnei hononga?"},
    {198, "Whakatuwhera"},
    {199, "⚠ kei te wāhitau ētahi pūāhua ehara i te ASCII"},
};

}  // namespace qorvat::text::translations::maori
