/*
 * Supplies Swahili wording for finishing the addition of a device, listing the user's devices with
 * their connection, leaving, revoking and restoring them, running without a window, unattended
 * sign-in, trustees, and the lock, wipe and release actions. Rows often come in pairs for the two
 * sides of one step: 341 tells the leaving device that its request went out, while 336 asks
 * another device to approve it. Other pairs depend on the state of the device, as 387 introduces
 * four actions and 388 only one when no identity is confirmed. The texts spell out what each
 * action destroys and what it keeps, so a looser translation would change what the user agrees to.
 */
#pragma once
// Swahili interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::swahili {

// The second slot in 348 touches the full stop, so any space before that added text has to come
// from the value itself; an empty value leaves a normal sentence. The colour key in 330 repeats
// the connection names from 328 and 329 and must match them. Rows 375 and 376 are the same label
// with and without the warning sign, so reword both. Wiping has two descriptions: 389 is for a
// device whose handle the reader may not know, 391 for the user's own device, which stays in the
// group. Rows 365 and 391 quote the labels in 367 and 368. Keys 319 to 321, 326 and 327 are
// unused.
inline constexpr Entry kEntries300[] = {
    {300, "Inasubiri kifaa kipya… kinapaswa kuonyesha maneno yake"},
    {301, "vifaa {} vinaomba kujiunga — andika maneno ya kile kilicho mkononi mwako"},
    {302, "'{}' hailingani na kifaa chochote kinachoomba kujiunga"},
    {303, "inalinganisha {}…"},
    {304, "inalinganisha… (vifaa {})"},
    {305, "Maneno yanalingana — inaongeza…"},
    {306, "Inamaliza…"},
    {307, "Inaandaa…"},
    {308, "Kifaa hiki bado hakina ufunguo wa kundi — fanya hivi kutoka kifaa chako kingine."},
    {309, "Ufunguo wa kifaa hiki bado haujawa tayari — jaribu tena baada ya muda mfupi."},
    {310, "{} kimefungwa — je, kimegeuka kijani?"},
    {311, "Inaongeza {}…"},
    {312, "Kifaa kimeongezwa √"},
    {313, "Hitilafu: {}"},
    {314, "Ongeza kifaa hiki kutoka kimoja ambacho tayari ni chako:"},
    {315, "Kujiunga kumeshindikana: {}"},
    {316, "ombi limeshindikana: {}"},
    {317, "Vifaa vyako"},
    {318, "Gusa jina ili kunakili ufunguo wake."},
    {322, "kifaa hiki"},
    {323, "kimestaafu — bado ni chako"},
    {324, "kimebatilishwa"},
    {325, "mtandaoni"},
    {328, "Moja kwa moja"},
    {329, "Kipokezi"},
    {330, "kijani LAN · bluu Moja kwa moja · kahawia WAN · kijivu Kipokezi"},
    {331, "nje ya mtandao"},
    {332, "mtandaoni · {}"},
    {333, "{} · muunganisho salama unasubiri"},
    {334, "kifaa"},
    {335, "{} amepatikana karibu"},
    {336, "{} kinaomba kuondoka kundini kwako — idhinisha katika Mipangilio → Kundi."},
    {337, "{} kimeondoka kundini."},
    {338, "Haikuwezekana kuchapisha kuondoka — angalia muunganisho na ujaribu tena."},
    {339,
     "Hiki ni kifaa cha mwisho cha utambulisho wako — hakiwezi kuondoka. Ongeza kifaa kingine "
     "kwanza, kisha ukistaafishe hiki."},
    {340, "Hakuna utambulisho uliothibitishwa wa kuondoa."},
    {341, "Kuondoka kumeombwa — kiidhinishe kutoka kifaa chako kingine (Mipangilio → Kundi)."},
    {342, "Haikuwezekana kuunda ombi la kuondoka — jaribu tena."},
    {343, "{} kimeachiliwa — sasa kinaweza kujiunga na utambulisho mpya."},
    {344, "Haikuwezekana kuachia — angalia muunganisho na ujaribu tena."},
    {345, "{} kimerejeshwa — kinaweza kurudi kundini kwenye uthibitisho wake ujao."},
    {346, "{} kimebatilishwa — hakiwezi tena kutenda katika kundi hili."},
    {347, "Andika handle yako ili kuthibitisha kukirejesha {}."},
    {348, "Andika handle yako ili kuthibitisha kukibatilisha {}.{}"},
    {349, "{} imenakiliwa"},
    {350, "Achia"},
    {351, "Daraja"},
    {352, "Idhinisha kuondoka"},
    {353, "Rejesha"},
    {354, "Batilisha"},
    {355, "Historia ya jumbe zako iko kwenye kifaa hiki pekee — ongeza kifaa ili kuirudufu."},
    {356,
     "Kifaa pekee ndicho kinaweza kuomba kuondoka — na maunzi yake yanabaki yako hadi "
     "utakapoyaachia."},
    {357, "Ongeza kifaa"},
    {358, "Badilisha jina"},
    {359, "Funga"},
    {360, "Zima"},
    {361,
     "Inaacha utambulisho wako na kumaliza qorvat papo hapo, mguso mmoja, bila kuthibitisha. "
     "Hakuna kinachofutwa: fungua qorvat tena na uandike handle yako ili urudi."},
    {362, "Batilisha"},
    {363,
     "Inazuia kifaa hiki kutenda kama wewe: kundi lako linakikataa, ufunguo wa kundi unazungushwa "
     "mbali, na kinazimika — hata kufuta kabisa na kuthibitisha upya hakutakirudisha. Hakuna "
     "kinachofutwa hapa, na kinabaki kwenye mnyororo wa kundi lako. Kirejeshe kutoka kifaa chako "
     "kingine. Tumia hiki kwa kifaa kilicho droo, au maunzi yanapokuwa nje ya mikono yako."},
    {364,
     "Inahitaji kifaa chako kingine. Kubatilisha kunatenguliwa kutoka kifaa TOFAUTI — kifaa "
     "kilichobatilishwa hakiwezi kamwe kujirejesha — kwa hiyo kwenye kundi la kifaa kimoja "
     "kungemaliza utambulisho wako. Ongeza kifaa na hiki kitafanya kazi."},
    {365,
     "Inahitaji kifaa chako kingine. Kuondoka kwenye kundi lako kunahitaji kifaa cha pili "
     "kuidhinisha, na utambulisho wako lazima uishi mahali fulani — kwa hiyo kifaa cha mwisho "
     "hakiwezi kujitoa. Tumia Futa kabisa kusafisha kifaa hiki, au ongeza kifaa kwanza ili "
     "kukikabidhi hiki."},
    {366, "Ongeza kifaa kingine kwanza — kifaa chako kingine pekee ndicho kinaweza kukirejesha hiki."},
    {367, "Futa kabisa"},
    {368, "Achia"},
    {369, "Usalama: imara   ·   Urejeshaji: haujawekwa"},
    {370, "Pakia wakati wa kuanza"},
    {371,
     "Inaanzisha qorvat nyuma wakati wa kuingia na kuiendesha dirisha linapofungwa (inaonekana "
     "kwenye orodha ya kuanza ya mfumo wako). Iunganishe na kujithibitisha hapa chini, na kuwasha "
     "upya kunarudi kukiwa kunafikika bila kuandika chochote."},
    {372, "Daraja lisilovunjika (kamba ya uhai bila dirisha)"},
    {373,
     "Inaendesha qorvat bila dirisha kwenye mashine hii wakati wote: jumbe zako zinaendelea "
     "kufika na kurudufishwa hapa, historia inaendelea kuhudumiwa kwa kundi lako na marafiki, "
     "na daraja linabaki kufikika — nakala ya akiba ya kudumu ya utambulisho wako kifaa kingine "
     "kikipotea. Programu au kipindi kizima cha eneo-kazi kikifa, inarudi ndani ya sekunde, "
     "imethibitishwa upya bila kuandika chochote (kama hali ya bila mtu). Dirisha unalofungua "
     "huchukua nafasi bila mshono daima."},
    {374, "Haikuwezekana kubadilisha huduma ya kamba ya uhai: {}"},
    {375, "⚠ Kujithibitisha wakati wa kuwasha upya (bila mtu)"},
    {376, "Kujithibitisha wakati wa kuwasha upya (bila mtu)"},
    {377,
     "Andika tena handle yako ili KUTAYARISHA. Baada ya hapo, kisanduku kinakuwa wewe kila "
     "kinapowashwa upya bila kuandika chochote."},
    {378, "Andika tena handle yako ili kutegua:"},
    {379, "Handle haikulingana — jaribu tena."},
    {380,
     "Baada ya hapo, kuwasha upya kunarejesha utambulisho wako bila kuandika chochote — yeyote "
     "anayewasha kisanduku hiki ni wewe. Ni kwa mashine unazozidhibiti kimwili."},
    {381, "Kujithibitisha bila mtu KUMETAYARISHWA — kisanduku hiki kinawaka upya kama wewe"},
    {382, "Kujithibitisha bila mtu kumeteguliwa"},
    {383, "Haikuwezekana kubadilisha kipengele cha kuingia: {}"},
    {384, "Wadhamini"},
    {385, "Kuwa mdhamini kwa wengine"},
    {386,
     "Kisanduku kimoja kwa makusudi: wadhamini hawajui kamwe ni urejeshaji wa nani wanaoushika, "
     "na wamiliki hawajui kamwe ni marafiki gani wanaoshika wao. Hakuna anayeweza kushinikizwa "
     "kutaja jina ambalo hakupewa kamwe, na kula njama kunahitaji kwanza kubahatisha ni nani wa "
     "kula naye njama."},
    {387, "Vitendo vinne, vimepangwa kwa kiasi vinachoharibu. Rangi ndiyo onyo."},
    {388,
     "Hakuna kilichothibitishwa kwenye kifaa hiki, kwa hiyo kuna kitendo kimoja: futa kabisa. "
     "Rangi ndiyo onyo."},
    {389,
     "Inafuta kila kitu ambacho qorvat inahifadhi kwenye kifaa hiki: hazina iliyofungwa, "
     "kifungo cha utambulisho na kumbukumbu. Hakuna chochote hapa kinachoweza kusomwa bila "
     "handle yake, kwa hiyo hii ndiyo njia ya kutoka kwa kifaa kilichokuwa cha mtu mwingine, au "
     "handle ambayo hakuna atakayeiandika tena. Haiwezi kutenguliwa hapa; historia ya "
     "utambulisho inaendelea kupitia vifaa vyake vingine, na maunzi haya yanabaki kwenye orodha "
     "ya kundi hilo hadi kifaa kimojawapo kiyaondoe. Baadaye, andika handle ili kuanza upya."},
    {390,
     "Inafunga kifaa hiki hadi uandike tena handle yako. Inarejesheka kabisa — hakuna "
     "kinachofutwa, hakuna kinachobadilika kwa kundi lako."},
    {391,
     "Inaharibu hazina na kuondoa uthibitisho wa kifaa hiki — haiwezi kutenguliwa hapa; "
     "utambulisho na historia yako vinaendelea kupitia vifaa vyako vingine. KINABAKI kwenye "
     "kundi lako na kinabaki chako: andika handle yako ili kukianzisha upya kikiwa tupu. Ili "
     "kukabidhi maunzi badala yake, tumia Achia."},
    {392,
     "Inatoka, inafuta kabisa, na kuondoa kifaa hiki kwenye kundi lako, ikiachilia maunzi kwa "
     "yeyote atakayeyapata — anaweza kuyafanya yake. Kifaa chako kingine kinaidhinisha, na "
     "idhini hiyo inamaliza makabidhiano. Njia sahihi ya kuuza au kutoa kifaa."},
    {393, "Mandhari"},
    {394, "Fremu nyeusi"},
    {395, "Fremu nyeupe"},
    {396, "Rangi za wazungumzaji (ya muda → L≈50% ya mtazamo)"},
    {397, "Kuza / ukubwa wa maandishi"},
    {398, "Urekebishaji wa rangi (paneli ya Android)"},
    {399, "Arifa"},
};

}  // namespace qorvat::text::translations::swahili
