/*
 * Supplies Swahili wording for the profile form, playing and saving recordings, the remote shell,
 * the texts about qorvat itself, the choice of number base, and the repair of paired storage
 * files. The keys run from 505 to 638. Most rows are plain literals, but two are built from a
 * shared English constant, so this table needs the English parts header besides the frame header.
 * That header is included by a path relative to this folder, two levels up, and moving this file
 * would break the path. The sentence built from the constant is prepared first, under its own
 * name, and the table then refers to it.
 */
#pragma once
// Swahili interface texts, keys 500 to 627.

#include "../../ui_text_english_parts.hpp"
#include "translations/frame.hpp"

namespace qorvat::text::translations::swahili {

// Builds the Swahili sentence around the same maker word that row 603 shows alone, so both rows
// follow a change to that constant. The literals bring their own spaces, one after "kuhusu" and
// one before "kwenye"; keep them when rewording. The sentence ends open on "kwenye", with no space
// after it. It is a named constant at namespace scope so that the joined result lasts for the
// whole program, not just for one expression, and it must stand above the table because row 604
// reads it. Being constexpr, it compiles only if join can run at compile time.
inline constexpr auto kLearnMore = english::join("jifunze zaidi kuhusu ", english::kMakerWord, " kwenye");

// In 620 the twelve digits are given as octal escapes: \020 is 16 and \033 is 27, and 16 to 27
// makes twelve codes. An octal escape takes at most three digits, so the text after it is not
// swallowed. The fractions in 621 are twelfths: ·Lun is 6/12, ·Tera 4/12, ·Ter 3/12. Line breaks
// are part of the layout: 578 and 595 end in a break and a slot so the output starts on a new
// line, while 599 and 600 open with a break to follow earlier output. Rows 628 and 629 mirror each
// other with five slots each, as do 630 and 631 with two.
inline constexpr Entry kEntries500[] = {
    {505, "Dokezo la hiari"},
    {506, "Ongeza sehemu maalum"},
    {507, "Utambulisho"},
    {508, "Handle yako NDIYO utambulisho wako — huhitaji kuweka chochote kati ya haya."},
    {509, "Badilisha avatar…"},
    {510, "Buruta na udondoshe picha kwenye dirisha la Qorvat"},
    {511, "Wasifu umehifadhiwa √"},
    {512, "Hakuna mabadiliko"},
    {513, "Sehemu hiyo tayari ipo"},
    {514, "“{}” imeongezwa"},
    {515, "Jina"},
    {516, "Mawasiliano"},
    {517, "Mahali"},
    {518, "Binafsi"},
    {519, "Kazi"},
    {520, "Nyeti"},
    {521,
     "alama = imeshirikiwa na marafiki wote\n"
     "badilisha kwa kila rafiki kwenye ukurasa wake"},
    {522, "Maalum"},
    {523, "Jina unalopendelea"},
    {524, "Kwanza"},
    {525, "Kati"},
    {526, "Mwisho"},
    {527, "Jina la utani"},
    {528, "Kiambishi awali"},
    {529, "Kiambishi tamati"},
    {530, "Jina la ukoo la awali"},
    {531, "Matamshi"},
    {532, "Barua pepe"},
    {533, "Simu"},
    {534, "Tovuti"},
    {535, "Ujumbe mwingine"},
    {536, "Anwani"},
    {537, "Latitudo / longitudo"},
    {538, "Saa za eneo"},
    {539, "Tarehe ya kuzaliwa"},
    {540, "Viwakilishi"},
    {541, "Jinsia"},
    {542, "Lugha"},
    {543, "Wasifu mfupi"},
    {544, "Shirika"},
    {545, "Cheo cha kazi"},
    {546, "Kitambulisho cha taifa / SSN"},
    {547, "Pasipoti"},
    {548, "Leseni ya udereva"},
    {549, "Namba ya mlipakodi"},
    {550, "Mtu wa dharura"},
    {551, "▶︎ rekodi · {}{}"},
    {552, "■ inacheza · {}%"},
    {553, "{}{} · {}{}"},
    {554, "Fungua"},
    {555, "‹ Rudi"},
    {556, "inasimbua…"},
    {557, "{} · {} · upotevu {} kati ya {} · bafa {}"},
    {558, "kubwa mno kusomwa hapa — imehifadhiwa badala yake"},
    {559, "dondosha faili kwenye mazungumzo ili kulituma"},
    {560, "kuchunguza kumeshindikana: {}"},
    {561, "inaandika upya kwenye hazina…"},
    {562, "imetumwa upya kwenye mnyororo"},
    {563, "imesukumwa upya kupitia kundi (hakuna mnyororo kwenye kifaa hiki)"},
    {564, "inaleta kutoka vifaa vyako…"},
    {565, "haiwezi kucheza sasa (wimbi linaendelea?)"},
    {566, "inahifadhi rekodi…"},
    {568, "Zote"},
    {569, "mawimbi"},
    {570, "maandishi"},
    {571, "imehifadhiwa → {}"},
    {572, "kuhifadhi kumeshindikana — angalia kumbukumbu"},
    {573,
     "haiwezi kukamilika\n"
     "anajibu kama utambulisho tofauti; ondoa na uongeze tena"},
    {574, "kifaa kingine"},
    {575, "imelindwa kwenye {}\ninasawazishwa kwenye kifaa hiki…"},
    {576, "inalindwa kwenye {}…"},
    {577,
     "imelindwa kwenye kifaa chako kingine\n"
     "inasawazishwa kwenye hiki…"},
    {578, "… (baiti {} za awali kwa mwenyeji)\n{}"},
    {579, "(shell ya daraja imeshindwa kuanza: {})"},
    {580, "(hakuna matokeo, exit {})"},
    {582, "(shell imekufa: {} — kipindi kipya kwenye amri ijayo)"},
    {583, "(faili lililodondoshwa halikuweza kutua kwenye {})"},
    {595, "…(matokeo ya awali yametupwa)\n{}"},
    {596, "Kifaa hicho bado hakijafungwa kama ndugu."},
    {597, "shell imetoka"},
    {598,
     "…(amri ya kusimama imepokelewa — hakuna kinachoendeshwa hapa; ikiwa amri ilikuwa njiani, "
     "mwenyeji huyu alianza upya na mkondo wake ulipotea)"},
    {599,
     "\n"
     "…(hakuna jibu kwa Simamisha — kidokezo kimeachiliwa; amri huenda bado inaendeshwa kwa "
     "mwenyeji)"},
    {600,
     "\n"
     "…(mkondo umepotea — mwenyeji alitoka mtandaoni katikati ya amri; huenda bado inaendeshwa "
     "huko. Fungua daraja tena kwa kipindi kipya.)"},
    {601, "…(amri haiwezi kufikishwa — mwenyeji hakuikiri kamwe; kidokezo kimeachiliwa)"},
    {602, "swichi ya kuzima iko tayari"},
    {603, english::kMakerWord},
    {604, english::joined(kLearnMore)},
    {605,
     "Qorvat haina akaunti wala manenosiri. Handle yako ndiyo ufunguo: unaiandika kuthibitisha "
     "wewe ni nani, na haihifadhiwi wala kutumwa popote.\n"
     "Hakuna seva za ujumbe. Jumbe husafiri kati ya vifaa vilivyo kwenye mazungumzo na hazitui "
     "mahali pengine, kwa hiyo hakuna nakala ya tatu ya chochote.\n"
     "Hilo linafanya kufuta kuwe kweli. Watu wawili wakikubali kufuta mazungumzo, yametoweka "
     "kama mazungumzo ya mdomo yanavyotoweka. Kufuta peke yako kunaonekana kwa mtu mwingine, kwa "
     "hiyo makubaliano na usaliti huonekana tofauti daima."},
    {606, "ridhaa"},
    {607,
     "Kila kitu katika Qorvat ni kwa ridhaa. Urafiki huanza kwa sahihi mbili na kuisha kwa mbili. "
     "Kifaa hujiunga na kundi lako pale tu pande zote mbili zinapoidhinisha.\n"
     "Hakuna kufukuzwa, hakuna kuondolewa, na hakuna msimamizi. Hakuna kinachotokea kwa "
     "utambulisho wako bila ufunguo wako mwenyewe kukitia sahihi."},
    {609,
     "TOKEN ni urejeshaji kupitia watu unaowaamini. Ukipoteza kila kifaa, wadhamini uliowachagua "
     "wanaweza kukurudisha.\n"
     "Hakuna mdhamini anayejua kamwe ni urejeshaji wa nani anaoushika, na hakuna mmiliki anayejua "
     "ni marafiki gani wanaoshika wake. Jina ambalo hakuna anayelishika haliwezi kudaiwa kutoka "
     "kwao, na wadhamini wasioweza kupatana wana wakati mgumu zaidi kuungana."},
    {610, "wimbi + mwale"},
    {611,
     "Wimbi ni sauti. Mwale ni mwanga — video, inakuja. Qorvat haina simu. Simu hukabidhi sauti "
     "yako kwa mtu wa tatu aibebe, na kila mtu anakubali kujifanya hakuna aliyeihifadhi — lakini "
     "data ndiyo njia ya kuhifadhi sasa, kwa hiyo kila simu ya kidijitali IMEREKODIWA, ila si na "
     "wewe. Wimbi halina mbebaji, halina akaunti, halina kampuni katikati: sauti yako husafiri "
     "kati ya vifaa vyako na haitui mahali pengine.\n"
     "Kila wimbi na mwale hurekodiwa kwa uaminifu: linapoisha, rekodi ni YAKO kuhifadhi, kufuta "
     "au kupeleka mbele, kama ujumbe au barua pepe yoyote — ulimwamini mtu uliyempungia. Rekodi "
     "ambayo haikuwahi kugusa Google au Meta ni kitu tofauti na ile inayoishi kwenye seva zao."},
    {612, "Toleo {}"},
    {613, "Saa imekosea kwa {} (±{})"},
    {614, "Saa — bado haijakaguliwa"},
    {615, "{} nukta {}"},
    {616, "kumi na mbili"},
    {617,
     "hakuna anayeweza kuthibitisha kama ufunguo upo,\n"
     "unakaa wapi, au kama jambo zima ni mzaha\n"
     "huwezi kulazimisha jibu kwa mateso\n"
     "wakati jibu la kweli halina suluhisho\n"
     "mdhamini kamili ni yule asiyeweza kufanywa\n"
     "kuelewa ni nini anachokidhamini\n"
     "~ asiyejulikana"},
    {618, "kwa nini kumi na mbili"},
    {619, "Msingi wa kumi ni nini"},
    {620,
     "Alama kumi ni 0 hadi 9. Si 1 hadi 10: kumi si tarakimu, ni mbili, moja na sifuri, na "
     "sifuri ndiyo tarakimu ambayo watu husahau kuhesabu. Kuna alama kumi, kwa hiyo kumi ndipo "
     "unapobeba: tisa, kisha moja-sifuri.\n"
     "Ni mfumo wa nafasi: thamani ya tarakimu inategemea inapokaa, na kila nafasi ina thamani ya "
     "mara kumi ya ile ya kulia kwake. 305 ni mamia matatu, hakuna makumi na mamoja matano, na "
     "sifuri inafanya kazi halisi, inashika nafasi ya makumi wazi. Kumi ni msingi kwa sababu "
     "mikono miwili ina vidole kumi.\n"
     "Zinaitwa tarakimu za Kiarabu, lakini zilibuniwa India. Wazo lililokamilisha mfumo, alama "
     "ya kitu kisichokuwepo inayoshika nafasi, liliandikwa na Brahmagupta mwaka 628; Fibonacci "
     "aliileta Ulaya mwaka 1202. Sifuri ni changa kuliko alfabeti.\n"
     "Hakuna kitu kilichowekwa kuhusu kumi. Msingi wa mbili unaendesha kila kompyuta, msingi wa "
     "kumi na sita ndivyo waandishi wa programu wanavyousoma, na msingi wa sitini ndiyo sababu "
     "saa ina dakika sitini. Kwa kumi na mbili qorvat huandika tarakimu zake kutoka \020 hadi "
     "\033."},
    {621,
     "Qorvat huhesabu kwa kumi na mbili. Kumi na mbili hugawanyika kwa nusu, theluthi, robo na "
     "sudusi bila baki, kwa hiyo sehemu ambazo watu hutumia kweli hutoka kama tarakimu moja: "
     "nusu ni ·Lun, theluthi ·Tera, robo ·Ter. Kwa tarakimu za Kiarabu theluthi hujirudia "
     "milele.\n"
     "Vidonge vilivyo juu hubadilisha kila nambari katika Qorvat kati ya Kiarabu, kumi na sita "
     "na kumi na mbili. Hakuna kinachovunjika utakachochagua."},
    {622, "Lugha"},
    {623, "Mipangilio"},
    {624, "‹ Rudi"},
    {625, "Kumi na mbili"},
    {626, "Kumi na sita"},
    {627, "Kiarabu"},
    {628, "faili kuu imerekebishwa kutoka kioo · mizizi {}, migongo {}, vifundo vya faharasa {}, majani ya thamani {}, mifereji {}"},
    {629, "faili ya kioo imerekebishwa kutoka faili kuu · mizizi {}, migongo {}, vifundo vya faharasa {}, majani ya thamani {}, mifereji {}"},
    {630, "kujenga upya faili kuu kutoka kioo · vizuizi {} kati ya {} vimenakiliwa"},
    {631, "kujenga upya faili ya kioo kutoka faili kuu · vizuizi {} kati ya {} vimenakiliwa"},
    {632, "faili kuu imeshindwa — faili ya kioo inahudumu peke yake; ufunguaji ujao unaoweza kuandika faili kuu utaijenga upya"},
    {633, "faili ya kioo imeachwa — faili kuu inahudumu peke yake; ufunguaji ujao utajenga upya kioo"},
    {634, "hesabu inayokua kutoka ufunguaji mmoja hadi mwingine inamaanisha faili hiyo inaendelea kuharibika"},
    {635, "Haijatumwa — bado hakuna muunganisho hai. Maandishi yako yamebaki kisandukuni."},
    {636, "⚠ bado huwezi kujibu — inaunganisha upya na {}"},
    {637, "kwenda na kurudi {} ms · zilizopotea {}/{} · bafa {}"},
    {638, "mapigo ya kiolesura — p50 {} · p99 {} · juu kabisa {} · hatua ya polepole zaidi {}"},
};

}  // namespace qorvat::text::translations::swahili
