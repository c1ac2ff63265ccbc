/*
 * Supplies the Maori wording for keys from 505 upwards: profile fields, recordings, remote shell
 * notices, the explanations of the program and its number systems, and repair reports for the main
 * and mirror files. Unlike the 100s, 200s and 300s, this table also draws on the English parts
 * header, so the maker's word has one source and is not retyped in Maori. That word is used
 * directly by entry 603 and built into a phrase by kLearnMore, which entry 604 uses. The array is
 * then checked and merged in maori.cpp like the other hundreds.
 */
#pragma once
// Maori interface texts, keys 500 to 627.

#include "../../ui_text_english_parts.hpp"
#include "translations/frame.hpp"

namespace qorvat::text::translations::maori {

// Builds the phrase for entry 604 at compile time by placing the shared maker's word between two
// Maori pieces. The space ending the first piece and the one opening the last are the separators
// written here, so dropping either would run the word into its neighbour. The constant must stay
// above kEntries500, whose initialiser passes it to english::joined, and it must remain constexpr
// because that array is constexpr too. Where Maori grammar needs the word elsewhere in the phrase,
// move the pieces around kMakerWord instead of typing the word out, so that entries 603 and 604
// keep agreeing.
inline constexpr auto kLearnMore = english::join("kimihia anō mō ", english::kMakerWord, " i");

// Placeholders carry no names, so order alone tells them apart: 628 and 629 report the same five
// counts in the same order, and 630 and 631 give blocks copied, then the total, as in "3 o ngā
// poraka 8". Entries 599 and 600 open with \n to start below earlier output, whereas 578 and 595
// end in \n{} to put a notice above it. In 620 the octal escapes \020 and \033 are the first and
// last dozenal digits: codes 16 to 27, twelve in all. Entry 621 writes fractions in twelfths: Lun
// is 6, a half; Tera 4, a third; Ter 3, a quarter.
inline constexpr Entry kEntries500[] = {
    {505, "Tuhipoka kōwhiri"},
    {506, "Tāpiri āpure ritenga"},
    {507, "Tuakiri"},
    {508, "Ko tō handle TONU tō tuakiri — kāore koe e herea ki te whakarite i tētahi o ēnei."},
    {509, "Huri avatar…"},
    {510, "Tōia, tukua he atahanga ki te matapihi o Qorvat"},
    {511, "Kua tiakina te kōtaha √"},
    {512, "Kāore he panonitanga"},
    {513, "Kua tīari kē taua āpure"},
    {514, "Kua tāpirihia a “{}”"},
    {515, "Ingoa"},
    {516, "Whakapā"},
    {517, "Wāhi"},
    {518, "Whaiaro"},
    {519, "Mahi"},
    {520, "Matatapu"},
    {521,
     "tohu = kua tiria ki ngā hoa katoa\n"
     "whakakapi mō ia hoa i tōna whārangi"},
    {522, "Ritenga"},
    {523, "Ingoa pai"},
    {524, "Tuatahi"},
    {525, "Waenga"},
    {526, "Whakamutunga"},
    {527, "Ingoa kārangaranga"},
    {528, "Kuhimua"},
    {529, "Kuhimuri"},
    {530, "Ingoa kōtiro"},
    {531, "Whakahuatanga"},
    {532, "Īmēra"},
    {533, "Waea"},
    {534, "Paetukutuku"},
    {535, "Karere kē"},
    {536, "Wāhitau"},
    {537, "Ahopae / ahoroa"},
    {538, "Rohe wā"},
    {539, "Rā whānau"},
    {540, "Ngā tūkupu"},
    {541, "Ira"},
    {542, "Ngā reo"},
    {543, "Haurongo poto"},
    {544, "Whakahaere"},
    {545, "Tūranga mahi"},
    {546, "Tuakiri ā-motu / SSN"},
    {547, "Uruwhenua"},
    {548, "Raihana taraiwa"},
    {549, "Tau tāke"},
    {550, "Hoa ohotata"},
    {551, "▶︎ hopukanga · {}{}"},
    {552, "■ e pāwhara ana · {}%"},
    {553, "{}{} · {}{}"},
    {554, "Whakatuwhera"},
    {555, "‹ Hoki"},
    {556, "e wetewete ana…"},
    {557, "{} · {} · ngaro {} o te {} · pūkete {}"},
    {558, "he nui rawa hei pānui i konei — kua tiakina kē"},
    {559, "tukua he kōnae ki te kōrerorero hei tuku"},
    {560, "i rahua te tirotiro: {}"},
    {561, "e tuhi anō ana ki te pātaka…"},
    {562, "kua tukuna anō i te mekameka"},
    {563, "kua panaia anō mā te kāhui (kāore he mekameka i tēnei pūrere)"},
    {564, "e tiki ana i ōu pūrere…"},
    {565, "kāore e taea te pāwhara ināianei (kei te haere he ngaru?)"},
    {566, "e pupuri ana i te hopukanga…"},
    {568, "Katoa"},
    {569, "ngaru"},
    {570, "kupu"},
    {571, "kua tiakina → {}"},
    {572, "i rahua te tiaki — tirohia te rangitaki"},
    {573,
     "kāore e taea te whakaoti\n"
     "kei te whakautu rātou hei tuakiri kē; tangohia, tāpirihia anō"},
    {574, "tētahi atu pūrere"},
    {575, "kua whakaūngia ki {}\ne tukutahi ana ki tēnei pūrere…"},
    {576, "e whakaū ana ki {}…"},
    {577,
     "kua whakaūngia ki tētahi atu o ōu pūrere\n"
     "e tukutahi ana ki tēnei…"},
    {578, "… ({} ngā paita o mua kei te kaihautū)\n{}"},
    {579, "(i rahua te tīmata o te anga arawhata: {})"},
    {580, "(kāore he putanga, putanga {})"},
    {581, "{}\n[putanga {}]"},
    {582, "(kua mate te anga: {} — he wātū hou ā te whakahau e whai ake)"},
    {583, "(kāore i taea e te kōnae i tukuna te tau ki {})"},
    {595, "…(kua whiua ngā putanga o mua)\n{}"},
    {596, "Kāore anō taua pūrere kia herea hei tuakana-teina."},
    {597, "kua puta te anga"},
    {598,
     "…(kua tae te whakamutu — kāore he mea e rere ana i konei; mēnā i te haere tētahi whakahau, "
     "i tīmata anō tēnei kaihautū, ā, i ngaro tōna rerenga)"},
    {599,
     "\n"
     "…(kāore he urupare ki a Whakamutu — kua tukuna te akiaki; tērā pea kei te rere tonu te "
     "whakahau i te kaihautū)"},
    {600,
     "\n"
     "…(kua ngaro te rerenga — i tuimotu te kaihautū i waenga i te whakahau; tērā pea kei te rere "
     "tonu i reira. Whakatuwherahia anō te arawhata mō tētahi wātū hou.)"},
    {601, "…(kāore e taea te tuku i te whakahau — kāore te kaihautū i whakaae; kua tukuna te akiaki)"},
    {602, "kua rite te pana patu"},
    {603, english::kMakerWord},
    {604, english::joined(kLearnMore)},
    {605,
     "Kāore he pūkete, kāore he kupuhipa i a Qorvat. Ko tō handle te kī: ka tāuruatia e koe hei "
     "whakaatu ko wai koe, ā, kāore rawa e tiakina, e tukuna rānei ki tētahi wāhi.\n"
     "Kāore he tūmau karere. Ka haere ngā karere i waenga i ngā pūrere o tētahi kōrerorero, ā, "
     "kāore e tau ki tētahi atu wāhi, nō reira kāore he tārua tuatoru o tētahi mea.\n"
     "Nā tēnei he pono te muku. Ina whakaae ngā tāngata tokorua ki te muku i tētahi kōrerorero, "
     "kua ngaro, pērā i te kōrero ā-waha ka ngaro. Ka kitea e tērā atu te muku takitahi, nō "
     "reira he rerekē tonu te āhua o te whakaaetanga me te tinihanga."},
    {606, "whakaaetanga"},
    {607,
     "He whakaaetanga ngā mea katoa i a Qorvat. Ka tīmata te hoatanga ki ngā waitohu e rua, ā, "
     "ka mutu ki ngā mea e rua. Ka uru te pūrere ki tō kāhui ina whakaae ngā taha e rua anake.\n"
     "Kāore he pananga, kāore he tangohanga, kāore he kaiwhakahaere. Kāore he mea e pā ki tō "
     "tuakiri me kore tō ake kī e waitohu."},
    {609,
     "Ko TOKEN te whakaoranga mā ngā tāngata e whakawhirinaki ana koe. Ki te ngaro ōu pūrere "
     "katoa, mā ngā kaitiaki i kōwhiria e koe koe e whakahoki mai.\n"
     "Kāore rawa te kaitiaki e mōhio nā wai te whakaoranga e mau ana i a ia, ā, kāore te "
     "rangatira e mōhio ko ēhea hoa e mau ana i tōna. E kore e taea te tono i tētahi ingoa kāore "
     "he tangata e mau ana, ā, ko ngā kaitiaki e kore e kite tētahi i tētahi, he uaua ake te "
     "whakakotahi."},
    {610, "ngaru + hihi"},
    {611,
     "Ko te ngaru he reo. Ko te hihi he mārama — he ataata, kei te haere mai. Kāore he waea i a "
     "Qorvat. Ka tukuna e te waea tō reo ki tētahi rōpū tuatoru hei kawe, ā, ka whakaae te katoa "
     "ki te whakapae kāore tētahi i pupuri — engari ko ngā raraunga te rokiroki ināianei, nō "
     "reira KA hopukina ia waea matihiko, ehara noa i a koe. Kāore he kaikawe, kāore he pūkete, "
     "kāore he kamupene i waenganui o te ngaru: ka haere tō reo i waenga i ō pūrere, ā, kāore e "
     "tau ki tētahi atu wāhi.\n"
     "Ka hopukina pono ia ngaru me ia hihi: ina mutu, NŌU te hopukanga hei pupuri, hei muku, hei "
     "tuku atu rānei, pērā i tētahi karere, īmēra rānei — i whakawhirinaki koe ki te tangata i "
     "ngarutia e koe. Ko te hopukanga kāore rawa i pā ki a Google, ki a Meta rānei, he mea kē i "
     "tērā e noho ana ki ō rātou tūmau."},
    {612, "Putanga {}"},
    {613, "Karaka {} te rerekētanga (±{})"},
    {614, "Karaka — kāore anō kia tirohia"},
    {615, "{} ira {}"},
    {617,
     "kāore tētahi e taea te whakatau mēnā kei te tīari te kī,\n"
     "kei hea ia e noho ana, he hangareka rānei te katoa\n"
     "e kore e taea te tukino kia puta he whakautu\n"
     "ina kāore e taea te whakatau te whakautu pono\n"
     "ko te kaitiaki tino pai, ko te mea e kore e taea\n"
     "te whakamārama he aha tāna e tiaki ana\n"
     "~ anonymous"},
    {618, "he aha te tekau mā rua"},
    {619, "He aha te tekau"},
    {620,
     "Ināianei kei ngā tau tekau koe. He pūnaha tūranga: ko te uara o te mati kei te wāhi e noho "
     "ana, ā, ko ia tūranga he tekau whakaraunga o tōna matau. Ko te tekau kua tuhia hei kotahi "
     "me te kore, ā, kei te pupuri te kore i te tūranga tekau.\n"
     "I kōwhiria e qorvat te tekau mā rua, ā, ka tuhia ōna mati mai i \020 ki \033: ka wehea "
     "te tekau mā rua ki ngā haurua, ngā hautoru, ngā hauwhā me ngā hauono, kāore he toenga. Ko "
     "te rūri rēti he whakarea mā te tāpiri i ngā roa, ā, koinā tā ngā tatau whakaruatanga e "
     "mahi ana.\n"
     "Ka taea tonu e koe te hoki ki ngā tau Arapi i runga ake nei, ā, ka tuhia anō ia tau o te "
     "mata ki ngā mati tekau."},
    {621,
     "Ka tatau a Qorvat i te dozenal, te pūtake tekau mā rua. Ka wehea te tekau mā rua ki ngā "
     "haurua, ngā hautoru, ngā hauwhā me ngā hauono, nō reira ka puta ngā wāhanga e whakamahia "
     "ana hei mati kotahi: ko te haurua ko ·Lun, ko te hautoru ko ·Tera, ko te hauwhā ko ·Ter.\n"
     "Mā te pātene i runga ake ka hurihia te mata katoa i waenga i te dozenal me te tekau. Kāore "
     "he mea e pakaru, ahakoa tāu e kōwhiri ai."},
    {622, "Reo"},
    {623, "Tautuhinga"},
    {624, "‹ Hoki"},
    {625, "Tekau mā rua"},
    {626, "Tekau mā ono"},
    {627, "Arapi"},
    {628, "kua whakatikahia te kōnae matua mai i te whakaata · pūtake {}, tuarā {}, pona kuputohu {}, rau uara {}, awaawa {}"},
    {629, "kua whakatikahia te kōnae whakaata mai i te matua · pūtake {}, tuarā {}, pona kuputohu {}, rau uara {}, awaawa {}"},
    {630, "e hanga anō ana i te kōnae matua mai i te whakaata · {} o ngā poraka {} kua tāruatia"},
    {631, "e hanga anō ana i te kōnae whakaata mai i te matua · {} o ngā poraka {} kua tāruatia"},
    {632, "i rahua te kōnae matua — ko te kōnae whakaata anake e mahi ana; mā te whakatuwheratanga e whai ake ka taea te tuhi i te matua e hanga anō"},
    {633, "kua whakarerea te kōnae whakaata — ko te matua anake e mahi ana; mā te whakatuwheratanga e whai ake te whakaata e hanga anō"},
    {634, "ki te piki tētahi tatau i ia whakatuwheratanga, kei te rahu tonu taua kōnae"},
    {635, "Kāore i tukuna — kāore anō he hononga ora. Kei roto tonu tō kuputuhi i te pouaka."},
    {636, "⚠ kāore anō kia taea te whakautu — e hono anō ana ki a {}"},
    {637, "haere, hoki mai {} ms · kua ngaro {}/{} · e puritia ana {}"},
    {638, "ngā tiki atanga — p50 {} · p99 {} · mōrahi {} · hipanga pōturi rawa {}"},
};

}  // namespace qorvat::text::translations::maori
