/*
 * Supplies Swahili wording for approving a device that leaves, the contact page, atoms and
 * molecules, deleting history, and the first steps of adding a device. The rows are constant and
 * hold no state, but many belong to one conversation with the user: a prompt, its waiting text,
 * its refusal and its result sit under separate keys and have to use the same terms. Several long
 * texts tell the user to tap a button by its label, so a label and the sentences quoting it must
 * change together. The wording for adding a device starts here at 292 and carries on in the table
 * that begins at key 300.
 */
#pragma once
// Swahili interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::swahili {

// Labels are quoted inside other rows: 272 and 276 say to tap Funga, which is row 284, and 280
// names Atomu mpya, which is row 252. Rows 207 and 208 quote Achia, the text of keys 350 and 368
// in another table. Rows 271 and 276 share their wording on leaving, so edit both. Equal text does
// not mean equal key: 260 and 266 are both "Inasubiri…". The {} slots carry no number or name, so
// keep their count and order when rewording; 239 has four, and 285 and 286 each have two and
// differ only in the state at the end.
inline constexpr Entry kEntries200[] = {
    {200, "Maneno ya idhini: {}"},
    {201,
     "Inasubiri idhini kutoka kifaa chako kingine (Mipangilio → Kundi). Kitaomba maneno yaliyo "
     "hapo juu."},
    {202, "kinataka kuondoka — kinaenda kwa MMILIKI MPYA (kuidhinisha pia kunaachilia maunzi)"},
    {203, "kinataka kuondoka — unabaki na maunzi (chapa inabaki yako)"},
    {204, "Andika maneno yanayoonyeshwa kwenye kifaa kinachoondoka:"},
    {205, "Maneno hayo hayalingani na skrini ya kifaa kinachoondoka."},
    {206, "{} kimefunguliwa na maunzi yameachiliwa — yapo tayari kwa mwenyewe mpya."},
    {207,
     "{} kimefunguliwa, lakini kuachia hakukuchapishwa — tumia Achia kwenye safu yake "
     "iliyostaafu ili kujaribu tena."},
    {208,
     "Maunzi haya bado yana chapa ya mmiliki wake wa awali. Anaweza kuyaachilia kutoka ukurasa "
     "wake wa Kundi (Achia), au kwa kuyatoa kama “mwenye mpya”."},
    {209, "imenakiliwa"},
    {210, "tuma tena"},
    {211, "leta"},
    {212, "hifadhi"},
    {213, "hamisha"},
    {214, "inahamisha wimbi…"},
    {215, "tupa"},
    {216, "kwa banda"},
    {219, "▶︎ cheza"},
    {220, "futa"},
    {221, "inafuta…"},
    {222, "simamisha"},
    {223, "mazungumzo yako ya kujiandikia mwenyewe"},
    {224, "jina: bado halijashirikiwa"},
    {225, "jina: “{}” (jina lake lililochapishwa)"},
    {226, "avatar: bado haijashirikiwa"},
    {227, "avatar: imeshirikiwa nawe"},
    {228, "hakuna sherehe, hakuna mnyororo — safu zinapanda ufunguo wa kundi lako"},
    {229, "⚠ jina hili limechukuliwa na mtu mwingine — anaonyeshwa mgeni"},
    {230, "utambulisho umekomeshwa na mmiliki wake"},
    {231, "utambulisho bado haujakunjwa (mawasiliano ya kwanza bado yanatulia)"},
    {232, "Anachoshiriki nawe"},
    {233, "historia: kamili kwenye kifaa hiki"},
    {234, "historia: bado inasawazishwa"},
    {235, "historia: imetulia (hakuna ufagiaji katika kipindi hiki)"},
    {236, "hakuna mnyororo — imefika kwa ufafanuzi"},
    {237, "mnyororo umesukwa — umelindwa mwanzo hadi mwisho"},
    {238, "anafikika daima (huyu ni wewe)"},
    {239, "{} {} · zilizotumwa {} · zilizopokelewa {}"},
    {240, "safu hizi zinapaswa kulingana kwenye kila kifaa chako"},
    {243, "kifaa cha kundi huondoka kwa ombi lake — angalia Mipangilio → Kundi"},
    {244, "Fukuza"},
    {245, "Funga kwenye molekuli"},
    {246, "Marafiki"},
    {247, "Atomu"},
    {248, "Molekuli"},
    {249, "atomu"},
    {250, "Unda molekuli!"},
    {251, "Chagua wa kufunga. Anapofunga tu, atomu hii inakuwa molekuli."},
    {252, "Atomu mpya"},
    {253, "Jina la atomu"},
    {254, "Ianzishe"},
    {255, "Wageni wanaona kila kitu"},
    {256, "Wageni wanaona tangu wanapofunga"},
    {257, "inafunga…"},
    {258, "inafidia…"},
    {259, "umeondoka"},
    {260, "Inasubiri…"},
    {261, "Jumbe za molekuli zitakuja katika toleo lijalo"},
    {263, "Wanachama"},
    {264, "amefungwa"},
    {265, "ameondoka"},
    {266, "Inasubiri…"},
    {267, "wewe"},
    {268, "enzi {}"},
    {269, "Nyamazisha"},
    {270, "Ondoka"},
    {271,
     "Kuondoka kunachapisha kuondoka kwako kulikotiwa sahihi; wengine wanaunda ufunguo mpya "
     "ambao hutakuwa nao. Nakala yako ya historia inabaki kusomeka hapa."},
    {272, "Yeyote unayemchagua anapewa kifungo kupitia mazungumzo yako naye; anafunga kwa kugusa Funga."},
    {273, "Kila mtu unayemjua tayari amefungwa hapa."},
    {274, "Umeondoka kwenye molekuli hii."},
    {275, "Atomu na molekuli"},
    {276,
     "Unaweza kuunda atomu tu: mazungumzo ambayo uko peke yako ndani yake, yenye jina au bila. "
     "Maandishi yako binafsi ni mojawapo. Nyingi zako zinaweza kubaki hivyo.\n"
     "Kumfunga mtu wa pili ndani kunaifanya molekuli. Ni kitu kile kile kwa hesabu tofauti, kama "
     "hidrojeni inavyokuwa H₂. Hakuna anayeimiliki: aliyeianzisha ni atomu yake ya kwanza tu.\n"
     "Unafunga ndani kupitia mtu aliye tayari humo. Mwanachama anakupa kifungo kupitia "
     "mazungumzo uliyonayo naye tayari, na unafunga kwa kugusa Funga. Hakuna anayeweza kukufunga "
     "kwenye chochote.\n"
     "Yeyote aliyefungwa ndani anaweza kumleta yeyote anayemjua. Hakuna anayeweza kumwondoa mtu "
     "isipokuwa yeye mwenyewe. Ikiwa mtu hatakiwi, wengine wanaanzisha atomu mpya na kufunga "
     "humo badala yake.\n"
     "Jina ni lebo ambayo kila mtu anashiriki na yeyote anaweza kubadilisha. Utambulisho halisi "
     "ni nambari nasibu iliyoundwa wakati wa kuanzishwa, kwa hiyo jina haliwezi kunyakuliwa, "
     "kuuzwa wala kuibiwa.\n"
     "Kila ujumbe husimbwa mara moja na kutumwa kwa kila mwanachama. Kuondoka kunachapisha "
     "kuondoka kwako kulikotiwa sahihi; wengine wanaunda ufunguo mpya ambao hutakuwa nao, na "
     "nakala yako ya historia inabaki kusomeka kwako. Molekuli ipo maadamu kuna mtu ndani yake.\n"
     "Historia ya kabla hujafungwa ndani haishirikiwi isipokuwa atomu ilianzishwa hivyo."},
    {277, "Atomu unazoanzisha"},
    {278, "Kile ambacho wageni wanaweza kuona, huamuliwa atomu inapoanzishwa."},
    {279, "Atomu na molekuli zako"},
    {280, "Bado hakuna atomu. Gusa Atomu mpya kwenye skrini ya mawasiliano."},
    {281, "{} anakupa kifungo kwenye {} · {}"},
    {282, "umefungwa kwenye {}"},
    {283, "ofa ya kifungo imeisha"},
    {284, "Funga"},
    {285, "umempa {} kifungo kwenye {} · inasubiri"},
    {286, "umempa {} kifungo kwenye {} · amefungwa"},
    {287, "inawaondoa kwenye kila kifaa cha kundi LAKO"},
    {288, "hawaambiwi — kumbukumbu zao zinabaki zao (kutengwa, si kufutwa)"},
    {289, "Futa mawimbi"},
    {290, "Futa historia"},
    {291, "inaificha kwenye kila kifaa chako na kutupa rekodi — nakala yao inabaki yao"},
    {292, "Ongeza kifaa"},
    {293, "Thibitisha tu kifaa kipya kinapoonyesha kimeingia"},
    {294, "au gusa kifaa kilicho karibu kinachoomba kujiunga:"},
    {295, "Ndiyo, ni kijani — maliza"},
    {296, "gusa tufe ili kughairi"},
    {297, "{}   · karibu"},
    {298, "Andika maneno yanayoonyeshwa kwenye kifaa kipya"},
    {299, "'{}' si mojawapo ya maneno"},
};

}  // namespace qorvat::text::translations::swahili
