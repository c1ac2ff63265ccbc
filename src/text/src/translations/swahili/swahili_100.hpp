/*
 * Supplies Swahili wording for ages and sizes, the explanations of the doubling scale and of
 * grades, and the short states shown beside messages and waves. It is constant data with no
 * functions: each row pairs a numeric key with a text, and a text with {} is a template that still
 * needs values put in before it can be shown. The long explanations depend on one another, since
 * they use the same digit words (Zil, Zila, Zilor, Ter) with the same values. A change to one of
 * those words therefore has to be carried through the other rows that use it.
 */
#pragma once
// Swahili interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::swahili {

// Go by the key, never by position: 109 is unused, so key 110 sits at index 9. Digit words name a
// count of doublings: Zil 0, Zila 1, Zilor 2, Ter 3, so Ter means 8 units, and a byte, being 8
// bits, is Ter in 111. Row 122 follows the same scale with people plus one: 1 gives 2 (↑Zila), 3
// gives 4 (↑Zilor), 7 gives 8 (↑Ter). The hex samples in 162 are exact: 3C is 60 seconds, E10 is
// 3600, 800000 is 8388608 bits. Rows such as 179, 185 and 192 open with a space because they
// continue a line.
inline constexpr Entry kEntries100[] = {
    {100, "ujumbe HAUJAHIFADHIWA — hifadhi ilikataa kuandika; utabaki hafifu hadi utumwe upya"},
    {101, "kikomo cha kiambatisho ni MB {}"},
    {102, "{}d zilizopita"},
    {103, "{}h zilizopita"},
    {104, "{}m zilizopita"},
    {105, "{}s zilizopita"},
    {106, "{} zilizopita"},
    {107, "muda uliopita"},
    {108,
     "Umri huhesabu mara ambazo mtetemo mmoja wa mstari wa hidrojeni, mdundo wa saa yenyewe, "
     "umejiongeza maradufu. Kila safu ni mara mbili ya muda uliopita wa ile iliyo juu yake, na "
     "muda wote unatosha katika tarakimu mbili. Sekunde ni alama kwenye ngazi hii, si kipimo "
     "chake."},
    {110, "ukubwa"},
    {111,
     "Ukubwa huhesabu mara ambazo biti moja imejiongeza maradufu, kwa hiyo baiti ni Ter na kila "
     "hatua kumi ni mara elfu. Nambari ile ile moja, bila kipimo."},
    {113, "nambari moja kwa kiasi"},
    {114,
     "Kila kinachopimwa — ukubwa, umri, kasi, urefu, idadi ya watu — huonyeshwa kama nambari "
     "moja: mara ngapi kipimo chake kimejiongeza maradufu. Kipimo kimoja ni Zil, viwili Zila, "
     "vinne Zilor, vinane Ter. Hakuna neno la kipimo, kwa sababu tarakimu zinasema ziko kwenye "
     "kipimo kipi.\n"
     "Kupunguza nusu na kuongeza maradufu ndiyo hatua pekee ambayo watu huhisi, kwa hiyo "
     "hesabu ya maradufu ndiyo kipimo ambacho mtu tayari yuko. Logariti ni hilo tu — kuhesabu "
     "maradufu badala ya kuhesabu vitu.\n"
     "Usomaji ni sakafu: Zil maana yake angalau kipimo kimoja na chini ya viwili; Ter angalau "
     "vinane na chini ya kumi na sita. Kisicho na kitu hakina hesabu ya maradufu, na husomwa kwa "
     "maneno.\n"
     "Maumbo mawili, na mawili tu. Kiasi gani ni kipimo hiki. Kiasi gani CHA KITU KIZIMA ni "
     "nukta na tarakimu zinazoifuata: ·Lun ni nusu. Nambari zinazotaja badala ya kupima — "
     "toleo, enzi, siku ya mwezi — hubaki tarakimu tupu."},
    {115, "moja ni nini"},
    {116,
     "Kila kipimo huhesabu maradufu ya kitu kimoja halisi, na vyote vinatoka kwenye atomu moja: "
     "hidrojeni-1, protoni moja na elektroni moja, kitu kinachopatikana zaidi ulimwenguni. "
     "Mstari wake wa hyperfine ndio saa yetu.\n"
     "Muda huhesabu mitetemo yake, kwa sekunde za orven. Urefu huhesabu urefu wa wimbi lake, "
     "umbali ambao mwanga husafiri katika mtetemo mmoja, karibu mikono miwili. Ukubwa huhesabu "
     "biti, kipimo pekee kisichotoka kwa atomu: habari ni kitu chake chenyewe.\n"
     "Kila kipimo kinakaa kwenye atomu yenyewe, bila kusogezwa popote. Kila kipimo chenye ishara "
     "kina mshale wake: ↑ kwa maradufu juu ya kipimo, ↓ kwa nusu chini yake. Umri au ukubwa "
     "hauna kitu chini ya moja, kwa hiyo hauna mshale."},
    {117, "madaraja, si alama"},
    {118,
     "Alama ni nambari moja inayopanda, na aliye na nyingi zaidi anashinda. Hiki si hicho, na "
     "hakiwezi kugeuka kuwa hicho kimyakimya.\n"
     "Ulichonacho ni seti ya madaraja. Kila moja linahusu dai moja, limetolewa na mtu mmoja "
     "aliyekubali kulitoa, na linabaki limeshikamana na wote wawili. Hakuna kinachotumika, "
     "hakuna kinachohamishwa, na hakuna anayemiliki madaraja yako isipokuwa waliyoyatoa."},
    {119, "daraja moja ni nini"},
    {120,
     "Daraja ni hesabu ya maradufu: mara ngapi sifa zinazidi lawama, kutoka kwa watu waliozitoa. "
     "↑Zil ni sawa, au bado hakuna kitu. ↑Zila ni mbili kwa moja, ↑Zilor nne kwa moja, ↑Ter nane "
     "kwa moja. Mshale upo daima: ↓Zila ni lawama zinazozidi sifa mbili kwa moja. Wingi hauwezi "
     "kununua maradufu; watu zaidi tu wanaweza.\n"
     "Linahusu jambo moja, na hiyo ndiyo hoja, si kizuizi. Mhandisi yule yule anaweza kupewa "
     "daraja la juu kwenye swali la itifaki na la chini kwenye keki, na mpishi kinyume chake, na "
     "kila daraja ni sahihi. Daraja linalojaribu kumfunika mtu mzima halingekuwa kweli kuhusu "
     "chochote."},
    {121, "daraja hujaa vipi"},
    {122,
     "Daraja lisilo na doa ni ushahidi wake lenyewe: mtu mmoja akithibitisha ni ↑Zila, watatu "
     "↑Zilor, saba ↑Ter. Kila maradufu ya watu walio nyuma yake huongeza moja. Ukamilifu uko juu "
     "ya kipimo, na hakuna anayeufikia; maradufu ya mwisho yanagharimu watu wengi kama wote wa "
     "kabla yake.\n"
     "Lawama hupunguza nafasi kwa nusu, kwa hiyo ya kwanza hugharimu maradufu moja yeyote yule "
     "uwaye; zinazofuata hugharimu kidogo zaidi na zaidi. Ndiyo maana lawama ni mkwaruzo kwenye "
     "daraja lenye umati nyuma yake, na nusu ya hadhi ya lile lenye watu wanne nyuma yake.\n"
     "Kando ya kila daraja kuna kilicho nyuma yake: hesabu ya maradufu ya wote waliozungumza, "
     "wanaounga mkono au wanaopinga. Safu za chini ni mikahawa miwili, mmoja wenye umati wa "
     "elfu ishirini nyuma yake na mmoja wenye watu wanne."},
    {124, "kwa nini hakuna jumla"},
    {125,
     "Madaraja hayajumlishwi, kwa sababu si vipimo vya kitu kimoja. Alama za juu kwa kazi ya "
     "itifaki na za chini kwa upishi hazitoi wastani wa mtu — wastani ungekuwa uongo kuhusu nusu "
     "zote mbili.\n"
     "Kwa hiyo hakuna jumla, hakuna cheo na hakuna ubao wa washindi. Kuna seti, na seti ndiyo "
     "sifa. Chochote kinachoibana kuwa nambari moja kingekuwa alama tena, kiitwe vyovyote."},
    {126, "kilicho nyuma yake"},
    {127,
     "Kilicho nyuma ya daraja huhesabiwa kwa maradufu ya watu tofauti, kwa muda gani.\n"
     "Tofauti ndiyo sehemu ambayo wingi hauwezi kununua. Mtu mmoja ni ushahidi mmoja hata "
     "akituma jumbe nyingi kiasi gani, kwa hiyo upana unahitaji watu wengine, na watu wengine "
     "lazima wakubali. Muda hauwezi kuharakishwa hata kidogo. Unaweza kutuma jumbe elfu kwa siku "
     "moja; huwezi kuwa umewajua watu dazeni mbili kwa miaka mitano kwa siku moja."},
    {128, "urefu"},
    {129,
     "Urefu huhesabu maradufu ya urefu wa wimbi wa mstari wa hidrojeni, umbali ambao mwanga "
     "husafiri katika mtetemo mmoja wa Orven. Mshale unasema upande gani: ↑ maradufu juu, ↓ nusu "
     "chini."},
    {131, "Urefu ni hesabu ya milimita kwa hex, ya mstari."},
    {132, "sasa"},
    {133, "tupu"},
    {159,
     "Kila kitu kinachopimwa kwenye msingi huu ni nambari moja: mara ngapi kipimo chake "
     "kimejiongeza maradufu, imeandikwa kwa tarakimu za kumi na mbili. Kinachofuata ni somo "
     "zima, kutoka tarakimu kumi na mbili hadi nyota."},
    {160, "tarakimu"},
    {161, "kumi na sita"},
    {162,
     "Hiki ni kwa waandishi wa programu. Kila nambari ni kile ambacho mashine inashika: umri ni "
     "hesabu tupu ya sekunde, ukubwa ni hesabu tupu ya biti, vyote kwa msingi wa kumi na sita "
     "bila kupimwa upya — dakika ni 3C, saa E10, megabaiti 800000."},
    {163, "Umri ni hesabu ya sekunde kwa hex, ya mstari."},
    {165, "Ukubwa ni hesabu ya biti kwa hex, ya mstari."},
    {167, "wimbi la mwisho — muunganisho {} · upotevu {} kati ya {} · bafa {}"},
    {168, "bado hakuna wimbi katika kipindi hiki"},
    {169, "Mazungumzo"},
    {170, "‹ Marafiki"},
    {171, "jina limechukuliwa na mtu mpya — huyu SI yeye"},
    {172, "utambulisho umekwisha — mazungumzo yamegandishwa"},
    {175, "salama"},
    {176, "☎ {} anakupungia"},
    {177, "☎ kwenye wimbi — {}"},
    {178, "☎ uihifadhi rekodi hii?"},
    {179, " ⚠ hakuna njia ya moja kwa moja"},
    {180, "umetumwa · {} · {}"},
    {181, "umepokelewa · {}"},
    {182, "imefika"},
    {183, "umerudufishwa"},
    {184, "inatuma"},
    {185, " · imerejeshwa"},
    {186, " · imehaririwa"},
    {187, "awali · {}: {}"},
    {188, " · blob imefika"},
    {189, " · blob inatumwa"},
    {190, " · blob bado haijafika"},
    {192, " · yeye {}"},
    {193, " · wewe {}"},
    {194, "jibu"},
    {195, "hariri"},
    {196, "nakili"},
    {197, "Ufungue kiungo hiki?"},
    {198, "Fungua"},
    {199, "⚠ anwani ina herufi zisizo za ASCII"},
};

}  // namespace qorvat::text::translations::swahili
