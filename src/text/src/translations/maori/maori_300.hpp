/*
 * Supplies the Maori wording for keys in the 300s: pairing a device, its connection state, the
 * fleet actions with their warnings, start-up options and appearance settings. It is constant
 * data, checked in maori.cpp by a static_assert and merged there with the other hundreds. The gaps
 * in this run, 319 to 321 and 326 to 327, are exactly the keys in this range that kKeptInEnglish
 * lists, so adding a translation for one of them means revisiting that list. The action labels
 * 350, 352 to 354, 362, 367 and 368 each have a second, "are you sure" wording in the flag_set of
 * kWords.
 */
#pragma once
// Maori interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::maori {

// Equal wording does not make keys interchangeable: 350 and 368 both read "Tuku", and 354 and 362
// both read "Tango mana", yet each has its own flag_set entry, so a change to one label usually
// concerns its twin and both confirmations. Entry 348 ends in "{}.{}" with no space after the full
// stop, so text put in the last placeholder must bring its own leading space, as revoke_warning in
// kWords does. The warnings name buttons by label: 365 sends the reader to Ūkui (367) and 391 to
// Tuku (368). Entry 330 explains colours using the route names in 328 and 329.
inline constexpr Entry kEntries300[] = {
    {300, "E tatari ana ki te pūrere hou… me whakaatu ia i ōna kupu"},
    {301, "{} ngā pūrere e tono ana kia hono — tāurua ngā kupu o te mea kei tō ringa"},
    {302, "kāore a '{}' e hāngai ki tētahi pūrere e tono ana"},
    {303, "e whakataurite ana i a {}…"},
    {304, "e whakataurite ana… ({} ngā pūrere)"},
    {305, "E ōrite ana ngā kupu — e tāpiri ana…"},
    {306, "E whakaoti ana…"},
    {307, "E whakarite ana…"},
    {308, "Kāore anō tēnei pūrere kia mau i te kī kāhui — mahia tēnei i tētahi atu o ōu pūrere."},
    {309, "Kāore anō te kī o tēnei pūrere kia rite — ngana anō ā tōna wā poto."},
    {310, "Kua herea a {} — kua huri kākāriki?"},
    {311, "E tāpiri ana i a {}…"},
    {312, "Kua tāpirihia te pūrere √"},
    {313, "Hapa: {}"},
    {314, "Tāpirihia tēnei pūrere mai i tētahi kua nōu kē:"},
    {315, "I rahua te hono: {}"},
    {316, "i rahua te tono: {}"},
    {317, "Ō pūrere"},
    {318, "Pāwhiritia he ingoa hei tārua i tōna kī."},
    {322, "tēnei pūrere"},
    {323, "kua whakatā — nāu tonu"},
    {324, "kua tangohia te mana"},
    {325, "tūhono"},
    {328, "Tōtika"},
    {329, "Whakawhiti"},
    {330, "kākāriki LAN · kikorangi Tōtika · karaka WAN · hina Whakawhiti"},
    {331, "tuimotu"},
    {332, "tūhono · {}"},
    {333, "{} · kei te tatari te hononga haumaru"},
    {334, "tētahi pūrere"},
    {335, "kua kitea a {} i te takiwā"},
    {336, "e tono ana a {} kia wehe i tō kāhui — whakaaetia i Tautuhinga → Kāhui."},
    {337, "kua wehe a {} i te kāhui."},
    {338, "Kāore i taea te whakaputa i te wehenga — tirohia te hononga, ka ngana anō."},
    {339,
     "Ko tēnei te pūrere whakamutunga o tō tuakiri — kāore e taea e ia te wehe. Tāpirihia he "
     "pūrere anō i te tuatahi, kātahi ka whakatā i tēnei."},
    {340, "Kāore he tuakiri kua whakaūngia hei tango."},
    {341, "Kua tonoa te wehenga — whakaaetia i tētahi atu o ōu pūrere (Tautuhinga → Kāhui)."},
    {342, "Kāore i taea te hanga i te tono wehenga — ngana anō."},
    {343, "kua tukuna a {} — ka taea e ia te hono ki tētahi tuakiri hou ināianei."},
    {344, "Kāore i taea te tuku — tirohia te hononga, ka ngana anō."},
    {345, "kua whakahokia a {} — ka taea e ia te hoki ki te kāhui i tōna whakaū e whai ake nei."},
    {346, "kua tangohia te mana o {} — kāore e taea e ia te mahi i tēnei kāhui."},
    // The reinstatement prompt names reinstating ("whakahoki"), not untying.
    {347, "Tāurua tō handle hei whakaū i te whakahoki i a {}."},
    {348, "Tāurua tō handle hei whakaū i te tango mana i a {}.{}"},
    {349, "Kua tāruatia a {}"},
    {350, "Tuku"},
    {351, "Arawhata"},
    {352, "Whakaae ki te wehenga"},
    {353, "Whakahoki"},
    {354, "Tango mana"},
    {355, "Kei tēnei pūrere anake tō hītori karere — tāpirihia he pūrere hei tāruarua."},
    {356,
     "Mā te pūrere anake e tono kia wehe — ā, ka noho tonu tōna taputapu ki a koe kia tukuna rā "
     "anō e koe."},
    {357, "Tāpiri pūrere"},
    {358, "Tapa anō"},
    {359, "Raka"},
    {360, "Patu"},
    {361,
     "Ka tukuna tō tuakiri, ka whakamutua a qorvat i tēnei wā tonu, kotahi te pāwhiri, kāore he "
     "whakaū. Kāore he mea e mukua: whakarewahia anō a qorvat, tāuruahia tō handle kia hoki mai."},
    {362, "Tango mana"},
    {363,
     "Ka aukati i tēnei pūrere te mahi hei a koe: ka whakakāhore tō kāhui i a ia, ka hurihia atu "
     "te kī kāhui, ā, ka pōuri ia — ahakoa he ūkui me te whakaū anō, e kore ia e hoki mai. Kāore "
     "he mea i konei e mukua, ā, ka noho tonu ia ki te mekameka o tō kāhui. Whakahokia mai i "
     "tētahi atu o ōu pūrere. Whakamahia tēnei mō te pūrere kei te kaunuku, mō te taputapu kua "
     "puta rānei i ō ringa."},
    {364,
     "Me whai pūrere anō koe. Ka wetekia te tango mana i tētahi pūrere KĒ — e kore rawa te pūrere "
     "kua tangohia te mana e taea te whakahoki i a ia anō — nō reira i te kāhui kotahi te pūrere, "
     "ka mutu tō tuakiri. Tāpirihia he pūrere, ā, ka ora tēnei."},
    {365,
     "Me whai pūrere anō koe. Ki te wehe i tō kāhui, me whakaae tētahi pūrere tuarua, ā, me noho "
     "tō tuakiri ki tētahi wāhi — nō reira e kore te pūrere whakamutunga e taea te waitohu atu i "
     "a ia anō. Whakamahia a Ūkui hei whakawātea i tēnei pūrere, tāpirihia rānei he pūrere i te "
     "tuatahi hei tuku i tēnei."},
    {366, "Tāpirihia he pūrere anō i te tuatahi — mā tētahi atu o ōu pūrere anake e whakahoki tēnei."},
    {367, "Ūkui"},
    {368, "Tuku"},
    {369, "Haumaru: kaha   ·   Whakaoranga: kāore anō kia whakaritea"},
    {370, "Uta i te tīmatanga"},
    {371,
     "Ka tīmata a qorvat ki muri i te takiuru, ā, ka rere tonu ina katia te matapihi (ka kitea i "
     "te rārangi tīmatanga o tō pūnaha). Honoa ki te whakaū aunoa i raro, ā, ka hoki mai te "
     "tīmatanga anō kia taea te toro, kāore he mea e tāuruatia."},
    {372, "Arawhata ātete matā (taura whakaora kore mata)"},
    {373,
     "Ka rere tonu tētahi qorvat kore mata i tēnei mīhini i ngā wā katoa: ka tau tonu, ka "
     "tāruarua tonu ō karere ki konei, ka tukuna tonu te hītori ki tō kāhui me ō hoa, ā, ka taea "
     "tonu te toro i te arawhata — he tārua tūturu o tō tuakiri mēnā ka ngaro tētahi atu pūrere. "
     "Ki te mate te taupānga, te wātū papamahi katoa rānei, ka hoki mai i roto i ngā hēkona, kua "
     "whakaūngia anō, kāore he mea e tāuruatia. Ko te matapihi ka whakatuwheratia e koe ka riro "
     "māna te mahi, kāore he raruraru."},
    {374, "Kāore i taea te whakarerekē i te ratonga taura whakaora: {}"},
    {375, "⚠ Whakaū aunoa ina tīmata anō (kāore he kaitiaki)"},
    {376, "Whakaū aunoa ina tīmata anō (kāore he kaitiaki)"},
    {377,
     "Tāurua anō tō handle hei WHAKARITE. Muri iho, ka riro te pouaka hei a koe i ia tīmatanga "
     "anō, kāore he mea e tāuruatia."},
    {378, "Tāurua anō tō handle hei wete:"},
    {379, "Kāore te handle i ōrite — ngana anō."},
    {380,
     "Muri iho, ka haere tonu tō tuakiri i te tīmatanga anō, kāore he mea e tāuruatia — ko te "
     "tangata ka whakaoho i tēnei pouaka, ko koe. Mō ngā mīhini kei raro i tō mana ā-tinana."},
    {381, "Kua WHAKARITEA te whakaū aunoa kāore he kaitiaki — ka tīmata anō tēnei pouaka hei a koe"},
    {382, "Kua wetekia te whakaū aunoa kāore he kaitiaki"},
    {383, "Kāore i taea te whakarerekē i te tūemi takiuru: {}"},
    {384, "Ngā kaitiaki"},
    {385, "Hei kaitiaki mō ētahi atu"},
    {386,
     "He pouaka kotahi, he mea whakaaro: kāore ngā kaitiaki e mōhio nā wai te whakaoranga e mau "
     "ana i a rātou, ā, kāore ngā rangatira e mōhio ko ēhea hoa e mau ana i tō rātou. E kore "
     "tētahi e taea te pēhi mō tētahi ingoa kāore rawa i hoatu ki a ia, ā, ki te mahi huna tahi, "
     "me mātua matapae ko wai."},
    {387, "E whā ngā mahi, kua raupapahia i te nui o tā rātou whakangaro. Ko te tae te whakatūpato."},
    {388,
     "Kāore he mea kua whakaūngia i tēnei pūrere, nō reira kotahi anake te mahi: muru. Ko te tae te "
     "whakatūpato."},
    {389,
     "Ka murua ngā mea katoa e puritia ana e qorvat i tēnei pūrere: te pātaka hiri, te herenga "
     "tuakiri me te rangitaki. E kore tētahi mea i konei e taea te pānui me kore tōna kī, nō "
     "reira koinei te huarahi puta mō te pūrere nō tētahi atu i mua, mō te kī rānei e kore e "
     "tāuruatia anō. E kore e taea te whakahoki i konei; ka ora tonu te hītori o te tuakiri mā "
     "ōna pūrere kē, ā, ka noho tonu tēnei taputapu ki te rārangi o taua kāhui kia tangohia rā "
     "anō e tētahi o aua pūrere. Muri iho, tāuruahia he kī hei tīmata anō."},
    {390,
     "Ka rakaina tēnei pūrere kia tāuruatia anō tō handle. Ka taea katoatia te whakahoki — kāore he "
     "mea e mukua, kāore he mea e rerekē mō tō kāhui."},
    {391,
     "Ka whakangaromia te pātaka, ka wetekia te whakaū o tēnei pūrere — e kore e taea te "
     "whakahoki i konei; ka ora tonu tō tuakiri me tō hītori mā ōu pūrere kē. Ka NOHO TONU ia ki "
     "tō kāhui, ā, nōu tonu: tāuruahia tō handle hei tīmata anō, kau ana. Hei tuku kē i te "
     "taputapu, whakamahia a Tuku."},
    {392,
     "Ka waitohu atu, ka ūkui, ka tango i tēnei pūrere i tō kāhui, ka wewete i te taputapu mō te "
     "tangata ka whiwhi — ka taea e ia te whakanōna. Ka whakaae tētahi atu o ōu pūrere, ā, mā "
     "taua whakaaetanga e whakaoti te tuku. Koinei te huarahi tika hei hoko, hei hoatu rānei i "
     "tētahi pūrere."},
    {393, "Kaupapa"},
    {394, "Anga pōuri"},
    {395, "Anga mārama"},
    {396, "Ngā tae o ngā hunga kōrero (taupua → perceptual L≈50%)"},
    {397, "Topa / rahi o te kupu"},
    {398, "Whakatika tae (paewhiri Android)"},
    {399, "Pānui"},
};

}  // namespace qorvat::text::translations::maori
