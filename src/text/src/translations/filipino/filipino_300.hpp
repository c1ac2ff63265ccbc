/*
 * Supplies the strings for finishing a device join, the device list and its states, the security
 * actions, unattended start, custodians and the first appearance settings. It is constant data,
 * checked and merged at compile time by filipino.cpp like the other hundreds. Seven of its button
 * labels, 350, 352, 353, 354, 362, 367 and 368, have a second wording in kWords.flag_set that adds
 * "sigurado?" to ask for confirmation. The security texts tell people what is erased, what can be
 * undone and from which device, so a change in wording here can mislead someone into a step they
 * cannot take back.
 */
#pragma once
// Filipino interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::filipino {

// Keys 313, 319, 320, 321 and 329 have no row here and are listed in kKeptInEnglish; 325, 326,
// 327, 331 and 332 have a row and are listed too, their words being the same in both languages.
// Equal words can sit under separate keys, such as 354 and 362 or 350 and 368, so edit both to
// keep them alike. The legend in 330 repeats the labels 326 to 328. In 348 the second {} follows
// the full stop with no space, because a sentence placed there must bring its own, as
// kWords.revoke_warning does. 365 quotes 367, and 391 quotes 368.
inline constexpr Entry kEntries300[] = {
    {300, "Hinihintay ang bagong device… dapat ipinapakita na nito ang mga salita nito"},
    {301, "{} na device ang humihiling sumali — i-type ang mga salita ng hawak mo"},
    {302, "walang device na humihiling sumali na tumutugma sa '{}'"},
    {303, "tinutugma ang {}…"},
    {304, "tinutugma… ({} na device)"},
    {305, "Tugma ang mga salita — idinadagdag…"},
    {306, "Tinatapos…"},
    {307, "Inihahanda…"},
    {308, "Wala pang susi ng armada ang device na ito — gawin ito mula sa isa pa sa mga device mo."},
    {309, "Hindi pa handa ang susi ng device na ito — subukan ulit mamaya."},
    {310, "Naitali ang {} — naging berde ba ito?"},
    {311, "Idinadagdag ang {}…"},
    {312, "Naidagdag ang device √"},
    {314, "Idagdag ang device na ito mula sa isang sa iyo na:"},
    {315, "Hindi nakasali: {}"},
    {316, "hindi natuloy ang kahilingan: {}"},
    {317, "Mga device mo"},
    {318, "Pindutin ang pangalan para kopyahin ang susi nito."},
    {322, "ang device na ito"},
    {323, "retirado — sa iyo pa rin"},
    {324, "binawi"},
    {325, "online"},
    {326, "LAN"},
    {327, "WAN"},
    {328, "Tuwiran"},
    {330, "berde LAN · asul Tuwiran · amber WAN · abo Relay"},
    {331, "offline"},
    {332, "online · {}"},
    {333, "{} · hinihintay ang ligtas na koneksyon"},
    {334, "isang device"},
    {335, "may nakitang {} sa malapit"},
    {336, "humihiling ang {} na umalis sa armada mo — aprubahan ito sa Mga Setting → Armada."},
    {337, "umalis ang {} sa armada."},
    {338, "Hindi nailathala ang pag-alis — tingnan ang koneksyon at subukan ulit."},
    {339,
     "Ito ang huling device ng pagkakakilanlan mo — hindi ito makakaalis. Magdagdag muna ng "
     "ibang device, saka iretiro ito."},
    {340, "Walang napatotohanang pagkakakilanlan na aalisin."},
    {341, "Hiniling ang pag-alis — aprubahan ito mula sa isa pa sa mga device mo (Mga Setting → Armada)."},
    {342, "Hindi nabuo ang kahilingang umalis — subukan ulit."},
    {343, "napakawalan ang {} — puwede na itong sumali sa bagong pagkakakilanlan."},
    {344, "Hindi napakawalan — tingnan ang koneksyon at subukan ulit."},
    {345, "naibalik ang {} — makakabalik ito sa armada sa susunod nitong patotoo."},
    {346, "binawi ang {} — hindi na ito puwedeng kumilos sa armadang ito."},
    {347, "I-type ang handle mo para kumpirmahin ang pagbabalik sa {}."},
    {348, "I-type ang handle mo para kumpirmahin ang pagbawi sa {}.{}"},
    {349, "Nakopya ang {}"},
    {350, "Pakawalan"},
    {351, "Tulay"},
    {352, "Aprubahan ang pag-alis"},
    {353, "Ibalik"},
    {354, "Bawiin"},
    {355, "Sa device na ito lang nakatira ang kasaysayan ng mga mensahe mo — magdagdag ng device para iparami ito."},
    {356, "Device lang ang makakahiling umalis — at iyo ang hardware nito hanggang pakawalan mo ito."},
    {357, "Magdagdag ng device"},
    {358, "Palitan ang pangalan"},
    {359, "Ikandado"},
    {360, "Patayin"},
    {361,
     "Binibitawan ang pagkakakilanlan mo at tinatapos ang qorvat ngayon din, isang pindot, walang "
     "kumpirmasyon. Walang nabubura: buksan ulit ang qorvat at i-type ang handle mo para "
     "bumalik."},
    {362, "Bawiin"},
    {363,
     "Pinapahinto ang device na ito sa pagkilos bilang ikaw: tinatanggihan ito ng armada mo, "
     "umiikot palayo ang susi ng armada, at dumidilim ito — kahit burahin at patotohanan ulit ay "
     "hindi ito maibabalik. Walang nabubura rito, at nananatili ito sa kadena ng armada mo. "
     "Ibalik ito mula sa isa pa sa mga device mo. Gamitin ito para sa device sa drawer, o kapag "
     "wala na sa kamay mo ang hardware."},
    {364,
     "Kailangan ng isa pa sa mga device mo. Binabawi ang pagbawi mula sa IBANG device — hindi "
     "kailanman maibabalik ng binawing device ang sarili nito — kaya sa armadang iisa ang device, "
     "tatapusin nito ang pagkakakilanlan mo. Magdagdag ng device at gagana ito."},
    {365,
     "Kailangan ng isa pa sa mga device mo. Kailangan ng ikalawang device para aprubahan ang pag-alis "
     "sa armada mo, at kailangang may tirahan ang pagkakakilanlan mo — kaya hindi makakapag-sign out "
     "ang huling device. Gamitin ang Burahin lahat para linisin ang device na ito, o magdagdag muna "
     "ng device para ipasa ito."},
    {366, "Magdagdag muna ng ibang device — isa pa lang sa mga device mo ang makakapagbalik dito."},
    {367, "Burahin lahat"},
    {368, "Pakawalan"},
    {369, "Seguridad: malakas   ·   Pagbabalik: hindi pa naka-set up"},
    {370, "I-load sa pagbukas"},
    {371,
     "Binubuksan ang qorvat sa likod sa pag-login at pinapanatili itong tumatakbo kapag sumara "
     "ang bintana (makikita sa sariling listahan ng startup ng OS mo). Ipares ito sa kusang "
     "patotoo sa ibaba at maaabot ka pagkatapos ng reboot nang walang tina-type."},
    {372, "Matibay na tulay (lifeline na walang bintana)"},
    {373,
     "Pinapanatiling tumatakbo ang qorvat na walang bintana sa makinang ito sa lahat ng oras: "
     "patuloy na dumarating at dumarami rito ang mga mensahe mo, naihahain ang kasaysayan sa "
     "armada at mga kaibigan mo, at nananatiling maaabot ang tulay — isang nakahandang backup ng "
     "pagkakakilanlan mo kung mawala ang ibang device. Kapag namatay ang app o ang buong session "
     "ng desktop, babalik ito sa loob ng ilang segundo, napatotohanan ulit nang walang tina-type "
     "(gaya ng unattended mode). Laging maayos na pumapalit ang bintanang bubuksan mo."},
    {374, "Hindi napalitan ang serbisyong lifeline: {}"},
    {375, "⚠ Kusang patotoo sa pag-reboot (walang bantay)"},
    {376, "Kusang patotoo sa pag-reboot (walang bantay)"},
    {377,
     "I-type ulit ang handle mo para IHANDA. Pagkatapos nito, ikaw na ang kahong ito sa bawat "
     "reboot nang walang tina-type."},
    {378, "I-type ulit ang handle mo para ihinto:"},
    {379, "Hindi tugma ang handle — subukan ulit."},
    {380,
     "Pagkatapos nito, ipagpapatuloy ng reboot ang pagkakakilanlan mo nang walang tina-type — "
     "sinumang magbukas ng kahong ito ay ikaw. Para sa mga makinang pisikal mong hawak."},
    {381, "NAKAHANDA ang kusang patotoo na walang bantay — nagre-reboot ang kahong ito bilang ikaw"},
    {382, "Nakahinto ang kusang patotoo na walang bantay"},
    {383, "Hindi napalitan ang login item: {}"},
    {384, "Mga Tagapag-ingat"},
    {385, "Maging tagapag-ingat ng iba"},
    {386,
     "Iisang kahon, sinadya: hindi kailanman nalalaman ng mga tagapag-ingat kung kaninong "
     "pagbabalik ang hawak nila, at hindi kailanman nalalaman ng mga may-ari kung aling mga "
     "kaibigan ang may hawak ng kanila. Walang mapipilit sa pangalang hindi kailanman ibinigay sa "
     "kanila, at ang sabwatan ay nangangailangan munang hulaan kung kanino makikipagsabwatan."},
    {387, "Apat na aksyon, nakaayos ayon sa kung gaano kalaki ang sinisira nila. Ang kulay ang babala."},
    {388,
     "Walang naka-attest sa device na ito, kaya iisa ang aksyon: burahin lahat. Ang kulay ang "
     "babala."},
    {389,
     "Binubura ang lahat ng itinatago ng qorvat sa device na ito: ang selyadong vault, ang "
     "pagkakatali ng identidad at ang log. Walang mababasa rito nang walang handle nito, kaya ito "
     "ang labasan para sa device na pag-aari ng iba dati, o para sa handle na wala nang magta-type "
     "ulit. Hindi na maibabalik dito; nabubuhay ang kasaysayan ng identidad sa iba pa nitong mga "
     "device, at nananatiling nakalista ang hardware na ito sa fleet na iyon hanggang alisin ito "
     "ng isa sa mga device na iyon. Pagkatapos, mag-type ng handle para magsimula ulit."},
    {390,
     "Ikinakandado ang device na ito hanggang i-type mo ulit ang handle mo. Lubos na maibabalik — "
     "walang nabubura, walang nagbabago sa armada mo."},
    {391,
     "Winawasak ang kaban at inaalis ang patotoo ng device na ito — hindi na maibabalik dito; "
     "nabubuhay ang pagkakakilanlan at kasaysayan mo sa iba mo pang mga device. NANANATILI ito sa "
     "armada mo at sa iyo pa rin: i-type ang handle mo para simulan ulit itong walang laman. Para "
     "ipasa na lang ang hardware, gamitin ang Pakawalan."},
    {392,
     "Nagsa-sign out, binubura, at inaalis ang device na ito sa armada mo, at pinapakawalan ang "
     "hardware para sa susunod na hahawak nito — magagawa nilang kanila ito. Inaaprubahan ito ng "
     "isa pa sa mga device mo, at tinatapos ng pag-aprubang iyon ang pagpapasa. Ang tamang paraan "
     "para ibenta o ipamigay ang isang device."},
    {393, "Tema"},
    {394, "Madilim na balangkas"},
    {395, "Maliwanag na balangkas"},
    {396, "Mga kulay ng kausap (pansamantala → perceptual L≈50%)"},
    {397, "Zoom / laki ng teksto"},
    {398, "Kalibrasyon ng kulay (panel ng Android)"},
    {399, "Mga Abiso"},
};

}  // namespace qorvat::text::translations::filipino
