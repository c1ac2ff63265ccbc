/*
 * Supplies the Maori wording for keys in the 200s: devices leaving or joining the fleet, contact
 * details, and the ngota and ngota-rahi conversations. The entries are constant data that
 * maori.cpp checks at compile time and merges with the other hundreds through dense. Some keys
 * have a second wording in kWords there, and both must be translated together. Keys 244, 269, 270,
 * 289 and 290 have a flag_set text, and key 239 has a separate template for a count of one. Key
 * 217 has no entry here because kKeptInEnglish lists it.
 */
#pragma once
// Maori interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::maori {

// Entry 239 serves every count but one. Five messages, three sent and two received, read "5 ngā
// karere · 3 i tukuna · 2 i tae mai", while a single sent one takes "1 karere · 1 i tukuna · 0 i
// tae mai" from kForOne; keep the three placeholders in the same order in both. Several entries
// quote other labels, so a renamed label must be changed there too: 201 and 243 spell out the path
// Tautuhinga → Kāhui (key 623 and the second name in pages), 272 and 276 name the Here button
// (284), and 280 names Ngota hou (252).
inline constexpr Entry kEntries200[] = {
    {200, "Kupu whakaae: {}"},
    {201,
     "E tatari ana kia whakaaetia e tētahi atu o ōu pūrere (Tautuhinga → Kāhui). Ka tonoa e ia "
     "ngā kupu kei runga."},
    {202, "e hiahia ana ki te wehe — ka haere ki tētahi RANGATIRA HOU (mā te whakaae ka wetekia hoki te taputapu)"},
    {203, "e hiahia ana ki te wehe — ka puritia e koe te taputapu (ka noho tonu tōna tohu ki a koe)"},
    {204, "Tāurua ngā kupu e whakaaturia ana i te pūrere e wehe ana:"},
    {205, "Kāore ēnā kupu e hāngai ki te mata o te pūrere e wehe ana."},
    {206, "Kua wehe a {}, kua tukuna hoki te taputapu — kua rite mō tōna rangatira hou."},
    {207,
     "Kua wehe a {}, engari kāore te tukunga i tutuki — whakamahia te Tuku i tōna rārangi kua "
     "whakatā hei ngāna anō."},
    {208,
     "Kei te tohua tonu tēnei taputapu ki tōna rangatira o mua. Ka taea e rātou te wewete mai i "
     "tā rātou whārangi Kāhui (Tuku), mā te waitohu atu rānei hei “rangatira hou”."},
    {209, "kua tāruatia"},
    {210, "tuku anō"},
    {211, "tiki"},
    {212, "tiaki"},
    {213, "kaweake"},
    {214, "e kaweake ana i te ngaru…"},
    {215, "whiua"},
    {216, "whata"},
    {219, "▶︎ pāwhara"},
    {220, "mukua"},
    {221, "e muku ana…"},
    {222, "whakamutu"},
    {223, "tō kōrerorero tuhipoka ki a koe anō"},
    {224, "ingoa: kāore anō kia tiria"},
    {225, "ingoa: “{}” (tō rātou ingoa kua whakaputaina)"},
    {226, "avatar: kāore anō kia tiria"},
    {227, "avatar: kua tiria ki a koe"},
    {228, "kāore he kawa, kāore he mekameka — ka eke ngā rārangi i tō kī kāhui"},
    {229, "⚠ kua kerēmetia anō tēnei ingoa e tētahi atu — he tangata tauhou e whakaaturia ana"},
    {230, "kua whakamutua te tuakiri e tōna rangatira"},
    {231, "kāore anō te tuakiri kia kōpakina (kei te whakatau tonu te hononga tuatahi)"},
    {232, "Ngā mea e tiria ana e rātou ki a koe"},
    {233, "hītori: kua oti i tēnei pūrere"},
    {234, "hītori: e tukutahi tonu ana"},
    {235, "hītori: e noho noa ana (kāore he tahitahi i tēnei wātū)"},
    {236, "kāore he mekameka — kua tae mā te tikanga"},
    {237, "kua rarangatia te mekameka — kua haumaru mai i tētahi pito ki tētahi"},
    {238, "ka taea te toro i ngā wā katoa (ko koe tēnei)"},
    {239, "{} ngā karere · {} i tukuna · {} i tae mai"},
    {240, "me ōrite ēnei rārangi i ia pūrere ōu"},
    {243, "ka wehe tētahi pūrere kāhui i runga i tāna ake tono — tirohia Tautuhinga → Kāhui"},
    {244, "Pana"},
    {245, "Here ki tētahi ngota-rahi"},
    {246, "Hoa"},
    {247, "Ngota"},
    {248, "Ngota-rahi"},
    {249, "ngota"},
    {250, "Waihangatia he ngota-rahi!"},
    {251, "Kōwhiria te tangata hei here. Ina here rātou, ka riro tēnei ngota hei ngota-rahi."},
    {252, "Ngota hou"},
    {253, "Taitara ngota"},
    {254, "Whakatūria"},
    {255, "Ka kite ngā manuhiri hou i ngā mea katoa"},
    {256, "Ka kite ngā manuhiri hou mai i tō rātou herenga"},
    {257, "e here ana…"},
    {258, "e whai ana…"},
    {259, "i wehe koe"},
    {260, "E tatari ana…"},
    {261, "Ka tae mai ngā karere ngota-rahi i te hanga e whai ake nei"},
    {263, "Ngā mema"},
    {264, "kua herea"},
    {265, "kua wehe"},
    {266, "E tatari ana…"},
    {267, "koe"},
    {268, "wā {}"},
    {269, "Whakangū"},
    {270, "Wehe"},
    {271,
     "Mā te wehe ka whakairia tō wehenga kua waitohua; ka waihanga ērā atu i tētahi kī hou kāore "
     "e mau i a koe. Ka taea tonu te pānui i tō tārua o te hītori i konei."},
    {272,
     "Ko te tangata ka kōwhiria e koe ka tukuna he herenga mā tō kōrerorero ki a ia; ka here ia "
     "mā te pāwhiri i a Here."},
    {273, "Kua herea kētia ki konei ngā tāngata katoa e mōhio ana koe."},
    {274, "I wehe koe i tēnei ngota-rahi."},
    {275, "Ngā ngota me ngā ngota-rahi"},
    {276,
     "Ko te ngota anake tāu e taea ai te waihanga: he kōrerorero ko koe anake kei roto, he ingoa, "
     "kāore rānei. Ko ō tuhipoka tētahi. Ka noho pērā te nuinga o ōu.\n"
     "Mā te here i te tangata tuarua ka riro hei ngota-rahi. He mea kotahi tonu i raro i tētahi "
     "tatau kē, pērā i te hauwai ka riro hei H₂. Kāore he tangata nōna: ko te kaiwhakatū tōna "
     "ngota tuatahi noa.\n"
     "Ka here koe mā tētahi kei reira kē. Ka tukuna e tētahi mema he herenga ki a koe mā tō "
     "kōrerorero ki a ia, ā, ka here koe mā te pāwhiri i a Here. E kore tētahi e taea te here i "
     "a koe ki tētahi mea.\n"
     "Ka taea e te hunga kua herea te kawe mai i te hunga e mōhio ana rātou. Kāore tētahi e "
     "taea te tango i tētahi atu, hāunga ko ia anō. Mēnā kāore tētahi e manakohia ana, ka "
     "whakatū ērā atu i tētahi ngota hou, ka here ki reira.\n"
     "Ko te taitara he tapanga e tiria ana e te katoa, ā, ka taea e te katoa te huri. Ko te "
     "tuakiri pono he tau matapōkere i waihangatia i te whakatūnga, nō reira e kore te taitara e "
     "taea te noho pēhi, te hoko, te tāhae rānei.\n"
     "Ka whakamunatia ia karere kotahi te wā, ka tukuna ki ia mema. Mā te wehe ka whakairia tō "
     "wehenga kua waitohua; ka waihanga ērā atu i tētahi kī hou kāore e mau i a koe, ā, ka taea "
     "tonu e koe te pānui i tō tārua o te hītori. Ka ora te ngota-rahi i te wā e tū tonu ana "
     "tētahi ki roto.\n"
     "Kāore te hītori i mua i tō herenga e tiria, mēnā kāore te ngota i whakatūria pērā."},
    {277, "Ngā ngota ka whakatūria e koe"},
    {278, "Ngā mea ka kitea e ngā manuhiri hou, ka whakatauria ina whakatūria te ngota."},
    {279, "Ō ngota me ō ngota-rahi"},
    {280, "Kāore anō he ngota. Pāwhiritia a Ngota hou i te mata o ngā hoa."},
    {281, "Nā {} he herenga ki {} · {}"},
    {282, "kua herea ki {}"},
    {283, "kua pau te tono herenga"},
    {284, "Here"},
    {285, "nāu he herenga ki a {} ki {} · e tatari ana"},
    {286, "nāu he herenga ki a {} ki {} · kua herea"},
    {287, "ka tangohia rātou i ia pūrere o TŌU kāhui"},
    {288, "kāore rātou e whakamōhiotia — ka noho tonu ā rātou rēkoata ki a rātou (he pana, ehara i te muru)"},
    {289, "Mukua ngā ngaru"},
    {290, "Mukua te hītori"},
    {291, "ka hunaia i ia pūrere ōu, ka whiua ngā hopunga — ka noho tonu tā rātou tārua ki a rātou"},
    {292, "Tāpiri pūrere"},
    {293, "Whakaūngia anake ina whakaatu te pūrere hou kua uru ia"},
    {294, "pāwhiritia rānei te pūrere tata e tono ana kia hono:"},
    {295, "Āe, he kākāriki — whakaotia"},
    {296, "pāwhiritia te orb hei whakakore"},
    {297, "{}   · pātata"},
    {298, "Tāurua ngā kupu e whakaaturia ana i te pūrere hou"},
    {299, "ehara a '{}' i tētahi o ngā kupu"},
};

}  // namespace qorvat::text::translations::maori
