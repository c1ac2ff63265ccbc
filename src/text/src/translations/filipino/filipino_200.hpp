/*
 * Supplies the strings for device departure, conversation details, atoms and molecules, and the
 * start of adding a device. The array is constant data that filipino.cpp checks at compile time
 * and then merges with the other hundreds through dense(). Some keys have a second wording outside
 * this array: 244, 269, 270, 289 and 290 also appear in kWords.flag_set, where four of the five
 * ask for a second press and 269 turns from mute to unmute. Change the two wordings of such a key
 * together, or the button will name one action before the press and another after it.
 */
#pragma once
// Filipino interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::filipino {

// Several texts quote other labels, and nothing shown here ties them together, so a renamed label
// must be changed by hand wherever it is quoted. 272 and 276 tell the reader to press Ibigkis,
// which is 284; 280 names Bagong atomo, which is 252; 207 and 208 name Pakawalan, which is 350 and
// 368 in the next hundred; 201 and 243 name the Armada page from kWords.pages. Text 217 is only
// four values and punctuation, so it is listed in kKeptInEnglish. In 285 and 286 the first {} is
// the person and the second the place offered, so swapping them changes the meaning.
inline constexpr Entry kEntries200[] = {
    {200, "Mga salita ng pag-apruba: {}"},
    {201,
     "Naghihintay ng pag-apruba mula sa isa pa sa mga device mo (Mga Setting → Armada). Hihingin "
     "nito ang mga salita sa itaas."},
    {202, "gustong umalis — mapupunta sa BAGONG MAY-ARI (pinapakawalan din ng pag-apruba ang hardware)"},
    {203, "gustong umalis — iyo pa rin ang hardware (sa iyo pa rin ang tatak)"},
    {204, "I-type ang mga salitang nakikita sa aalis na device:"},
    {205, "Hindi tugma ang mga salitang iyan sa screen ng aalis na device."},
    {206, "Nakalas na ang {} at napakawalan na ang hardware — handa na para sa bagong may-ari nito."},
    {207,
     "Nakalas na ang {}, pero hindi nailathala ang pagpapakawala — gamitin ang Pakawalan sa "
     "retiradong hanay nito para subukan ulit."},
    {208,
     "May tatak pa ng dating may-ari ang hardware na ito. Mapapakawalan nila ito mula sa page ng "
     "Armada nila (Pakawalan), o sa pag-sign out dito bilang “bagong may-ari”."},
    {209, "nakopya"},
    {210, "ipadala ulit"},
    {211, "kunin"},
    {212, "i-save"},
    {213, "i-export"},
    {214, "ine-export ang wave…"},
    {215, "itapon"},
    {216, "sa kulungan"},
    {217, "{}{} · {}{}"},
    {219, "▶︎ i-play"},
    {220, "burahin"},
    {221, "binubura…"},
    {222, "ihinto"},
    {223, "ang sarili mong usapan ng mga tala para sa sarili"},
    {224, "pangalan: hindi pa ibinabahagi"},
    {225, "pangalan: “{}” (ang inilathala nilang pangalan)"},
    {226, "avatar: hindi pa ibinabahagi"},
    {227, "avatar: ibinahagi sa iyo"},
    {228, "walang seremonya, walang kadena — sumasakay ang mga hanay sa susi ng armada mo"},
    {229, "⚠ inangkin ng iba ang pangalang ito — isang estranghero ang ipinapakita"},
    {230, "tinapos ng may-ari ang pagkakakilanlan"},
    {231, "hindi pa natutupi ang pagkakakilanlan (inaayos pa ang unang kontak)"},
    {232, "Ang ibinabahagi nila sa iyo"},
    {233, "kasaysayan: kumpleto sa device na ito"},
    {234, "kasaysayan: nagsi-sync pa"},
    {235, "kasaysayan: tahimik (walang pagsuyod ngayong session)"},
    {236, "walang kadena — naihatid ayon sa kahulugan"},
    {237, "nahabi ang kadena — sigurado mula dulo hanggang dulo"},
    {238, "laging maaabot (ikaw ito)"},
    {239, "{} {} · {} ipinadala · {} natanggap"},
    {240, "dapat magkatugma ang mga hanay na ito sa bawat device mo"},
    {243, "umaalis ang isang device ng armada sa sarili nitong hiling — tingnan ang Mga Setting → Armada"},
    {244, "Itaboy"},
    {245, "Ibigkis sa isang molekula"},
    {246, "Mga kaibigan"},
    {247, "Mga atomo"},
    {248, "Mga molekula"},
    {249, "atomo"},
    {250, "Lumikha ng molekula!"},
    {251, "Piliin kung sino ang ibibigkis. Sa sandaling bumigkis sila, magiging molekula ang atomong ito."},
    {252, "Bagong atomo"},
    {253, "Pamagat ng atomo"},
    {254, "Natagpuan"},
    {255, "Nakikita ng mga bagong dating ang lahat"},
    {256, "Nakikita ng mga bagong dating mula nang bumigkis sila"},
    {257, "bumibigkis…"},
    {258, "humahabol…"},
    {259, "umalis ka"},
    {260, "Naghihintay…"},
    {261, "Darating sa susunod na build ang mga mensahe ng molekula"},
    {263, "Mga miyembro"},
    {264, "nakabigkis"},
    {265, "umalis"},
    {266, "Naghihintay…"},
    {267, "ikaw"},
    {268, "panahon {}"},
    {269, "I-mute"},
    {270, "Umalis"},
    {271,
     "Inilalathala ng pag-alis ang pinirmahan mong paglisan; gagawa ang iba ng bagong susi na "
     "hindi mo hawak. Mababasa pa rin dito ang kopya mo ng kasaysayan."},
    {272,
     "Aalukin ng bigkis ang sinumang pipiliin mo sa usapan ninyo; bumibigkis sila sa pagpindot "
     "sa Ibigkis."},
    {273, "Nakabigkis na rito ang lahat ng kilala mo."},
    {274, "Umalis ka sa molekulang ito."},
    {275, "Mga atomo at molekula"},
    {276,
     "Atomo lang ang kaya mong likhain: isang usapang ikaw lang ang naroon, may pangalan man o "
     "wala. Isa rito ang mga tala mo. Karamihan sa iyo ay puwedeng manatiling ganoon.\n"
     "Ang pagbigkis ng ikalawang tao ang gumagawa rito na molekula. Pareho itong bagay sa ibang "
     "bilang, gaya ng haydrohenong nagiging H₂. Walang may-ari nito: ang nagtatag ay unang atomo "
     "lang nito.\n"
     "Bumibigkis ka sa pamamagitan ng isang naroon na. Inaalok ka ng isang miyembro ng bigkis sa "
     "usapang mayroon na kayo, at bumibigkis ka sa pagpindot sa Ibigkis. Walang makakabigkis sa "
     "iyo sa anuman.\n"
     "Ang sinumang nakabigkis ay makakapagdala ng sinumang kilala niya. Walang makakapag-alis ng "
     "iba kundi ang sarili. Kung may hindi kanais-nais, magtatatag ang iba ng bagong atomo at "
     "doon bibigkis.\n"
     "Ang pamagat ay isang etiketang pinagsasaluhan ng lahat at mapapalitan ng sinuman. Ang "
     "tunay na pagkakakilanlan ay isang random na numerong ginawa sa pagtatatag, kaya hindi kailanman "
     "maaangkin, maibebenta o mananakaw ang pamagat.\n"
     "Bawat mensahe ay ine-encrypt nang isang beses at ipinapadala sa bawat miyembro. "
     "Inilalathala ng pag-alis ang pinirmahan mong paglisan; gagawa ang iba ng bagong susi na "
     "hindi mo hawak, at mababasa mo pa rin ang kopya mo ng kasaysayan. Umiiral ang isang "
     "molekula hangga't may nakatayo rito.\n"
     "Hindi ibinabahagi ang kasaysayan bago ka bumigkis maliban kung ganoon itinatag ang atomo."},
    {277, "Mga atomong itinatag mo"},
    {278, "Ang nakikita ng mga bagong dating, itinakda nang itatag ang atomo."},
    {279, "Mga atomo at molekula mo"},
    {280, "Wala pang atomo. Pindutin ang Bagong atomo sa screen ng mga kontak."},
    {281, "Inaalok ka ni {} ng bigkis sa {} · {}"},
    {282, "nakabigkis sa {}"},
    {283, "lipas na ang alok na bigkis"},
    {284, "Ibigkis"},
    {285, "inalok mo si {} ng bigkis sa {} · naghihintay"},
    {286, "inalok mo si {} ng bigkis sa {} · nakabigkis"},
    {287, "inaalis sila sa bawat device ng IYONG armada"},
    {288, "hindi sila sinasabihan — kanila pa rin ang mga tala nila (pagtatakwil, hindi pagbura)"},
    {289, "Burahin ang mga alon"},
    {290, "Burahin ang kasaysayan"},
    {291, "itinatago ito sa bawat device mo at itinatapon ang mga recording — kanila pa rin ang kopya nila"},
    {292, "Magdagdag ng device"},
    {293, "Kumpirmahin lang kapag ipinakita ng bagong device na nakapasok na ito"},
    {294, "o pindutin ang kalapit na device na humihiling sumali:"},
    {295, "Oo, berde na — tapusin"},
    {296, "pindutin ang orb para kanselahin"},
    {297, "{}   · malapit"},
    {298, "I-type ang mga salitang nakikita sa bagong device"},
    {299, "hindi isa sa mga salita ang '{}'"},
};

}  // namespace qorvat::text::translations::filipino
