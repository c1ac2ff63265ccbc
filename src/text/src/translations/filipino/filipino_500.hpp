/*
 * Holds the Filipino interface texts from key 505 to key 638 as one compile-time array of key and
 * text pairs, in ascending key order with gaps. The rows are pure data: under the frame's scheme a
 * language file checks them together with its other hundreds, spreads them into one text per key,
 * and lets fill() put the values in place of each "{}". Which values arrive, and in what form, is
 * settled before that, so a row decides only the wording around them. Apart from the learn-more
 * label, which is joined first, and the maker's word, the texts are plain literals that the
 * entries view without owning.
 */
#pragma once
// Filipino interface texts, keys 500 to 627.

#include "../../ui_text_english_parts.hpp"
#include "translations/frame.hpp"

namespace qorvat::text::translations::filipino {

// Key 604 shows this label through a string_view, which owns no characters, so the joined text
// needs a named constant that lives as long as the table; it also has to be declared before the
// array that reads it. The word in the middle is the same constant that key 603 shows alone, so a
// change to it reaches both texts. The two fragments carry the spaces around that word themselves:
// the first ends with one and the second begins with one.
inline constexpr auto kLearnMore = english::join("alamin pa ang tungkol sa ", english::kMakerWord, " sa");

// Keep the number and sequence of "{}" when rewording a row, because values go in from left to
// right: in key 630 the first is the blocks copied, the second the total. Touching placeholders,
// as in 551 and 553, are deliberate, since a suffix brings its own separator and may be empty.
// Keys without a row, such as 518 or 584 to 594, must be ones that English answers. Long texts are
// adjacent literals merged with nothing between them, so each piece keeps its trailing space. In
// 620 the octal escapes \020 and \033 are the character values 16 and 27, a run of twelve digits.
inline constexpr Entry kEntries500[] = {
    {505, "Opsyonal na tala"},
    {506, "Magdagdag ng sariling field"},
    {507, "Pagkakakilanlan"},
    {508, "ANG handle mo ang pagkakakilanlan mo — hindi mo kailangang i-set ang alinman dito."},
    {509, "Palitan ang avatar…"},
    {510, "I-drag at i-drop ang isang larawan sa bintana ng Qorvat"},
    {511, "Na-save ang profile √"},
    {512, "Walang pagbabago"},
    {513, "Mayroon nang field na iyan"},
    {514, "Naidagdag ang “{}”"},
    {515, "Pangalan"},
    {516, "Abot"},
    {517, "Lugar"},
    {519, "Trabaho"},
    {520, "Sensitibo"},
    {521,
     "tsek = ibinahagi sa lahat ng kaibigan\n"
     "ibahin para sa bawat kaibigan sa page nila"},
    {522, "Sarili"},
    {523, "Gustong pangalan"},
    {524, "Una"},
    {525, "Gitna"},
    {526, "Apelyido"},
    {527, "Palayaw"},
    {528, "Unlapi"},
    {529, "Hulapi"},
    {530, "Pangalan sa pagkadalaga"},
    {531, "Bigkas"},
    {533, "Telepono"},
    {535, "Ibang messaging"},
    {536, "Tirahan"},
    {538, "Time zone"},
    {539, "Petsa ng kapanganakan"},
    {540, "Mga panghalip"},
    {541, "Kasarian"},
    {542, "Mga wika"},
    {543, "Maikling bio"},
    {544, "Organisasyon"},
    {545, "Titulo sa trabaho"},
    {546, "Pambansang ID / SSS"},
    {547, "Pasaporte"},
    {548, "Lisensya sa pagmamaneho"},
    {549, "TIN"},
    {550, "Kontak sa emerhensiya"},
    {551, "▶︎ recording · {}{}"},
    {552, "■ pinapatugtog · {}%"},
    {553, "{}{} · {}{}"},
    {554, "Buksan"},
    {555, "‹ Balik"},
    {556, "dini-decode…"},
    {557, "{} · {} · nawala {} sa {} · buffer {}"},
    {558, "masyadong malaki para basahin dito — sine-save na lang"},
    {559, "maghulog ng file sa usapan para ipadala ito"},
    {560, "hindi nasuri: {}"},
    {561, "isinusulat ulit sa kaban…"},
    {562, "ipinadala ulit sa kadena"},
    {563, "itinulak ulit sa armada (walang kadena sa device na ito)"},
    {564, "kinukuha mula sa mga device mo…"},
    {565, "hindi ma-play ngayon (may aktibong alon?)"},
    {566, "itinatago ang recording…"},
    {567, "{} / {}"},
    {568, "Lahat"},
    {569, "alon"},
    {570, "teksto"},
    {571, "na-save → {}"},
    {572, "hindi na-save — tingnan ang log"},
    {573,
     "hindi makumpleto\n"
     "ibang pagkakakilanlan ang sumasagot; alisin at idagdag ulit"},
    {574, "ibang device"},
    {575, "naisiguro sa {}\nnagsi-sync sa device na ito…"},
    {576, "isinisiguro sa {}…"},
    {577,
     "naisiguro sa isa pa sa mga device mo\n"
     "nagsi-sync sa device na ito…"},
    {578, "… ({} na naunang byte sa host)\n{}"},
    {579, "(hindi nag-umpisa ang shell ng tulay: {})"},
    {580, "(walang output, exit {})"},
    {581, "{}\n[exit {}]"},
    {582, "(namatay ang shell: {} — bagong session sa susunod na utos)"},
    {583, "(hindi nakalapag ang inihulog na file sa {})"},
    {595, "…(itinapon ang naunang output)\n{}"},
    {596, "Hindi pa nakatali bilang kapatid ang device na iyan."},
    {597, "lumabas ang shell"},
    {598,
     "…(natanggap ang stop — walang tumatakbo rito; kung may utos na umaandar, nag-restart ang "
     "host na ito at nawala ang stream nito)"},
    {599,
     "\n"
     "…(walang sagot sa Stop — pinakawalan ang prompt; baka tumatakbo pa ang utos sa host)"},
    {600,
     "\n"
     "…(nawala ang stream — nag-offline ang host sa gitna ng utos; baka tumatakbo pa ito roon. "
     "Buksan ulit ang tulay para sa bagong session.)"},
    {601, "…(hindi maihatid ang utos — hindi ito kinilala ng host; pinakawalan ang prompt)"},
    {602, "handa ang killswitch"},
    {603, english::kMakerWord},
    {604, english::joined(kLearnMore)},
    {605,
     "Walang account at walang password ang Qorvat. Ang handle mo ang susi: tina-type mo ito para "
     "patunayan kung sino ka, at hindi ito kailanman itinatago o ipinapadala kahit saan.\n"
     "Walang server ng mensahe. Naglalakbay ang mga mensahe sa pagitan ng mga device sa isang "
     "usapan at hindi lumalapag saanman, kaya walang ikatlong kopya ng anuman.\n"
     "Iyan ang nagpapatotoo sa pagbura. Kapag pumayag ang dalawang tao na burahin ang isang "
     "usapan, nawawala ito gaya ng pagkawala ng isang binigkas na usapan. Nakikita ng kabila ang "
     "pagburang mag-isa, kaya laging magkaiba ang hitsura ng pagsang-ayon at pagtataksil."},
    {606, "pagsang-ayon"},
    {607,
     "Lahat sa Qorvat ay may pagsang-ayon. Nagsisimula ang pagkakaibigan sa dalawang pirma at "
     "nagtatapos sa dalawa. Sumasali lang ang isang device sa armada mo kapag pumayag ang "
     "dalawang panig.\n"
     "Walang pagpapatalsik, walang pagtatanggal, at walang administrador. Walang nangyayari sa "
     "pagkakakilanlan mo nang hindi pinipirmahan ng sarili mong susi."},
    {608, "TOKEN"},
    {609,
     "Ang TOKEN ay pagbabalik sa pamamagitan ng mga taong pinagkakatiwalaan mo. Mawala man ang "
     "bawat device mo, maibabalik ka ng mga tagapag-ingat na pinili mo.\n"
     "Walang tagapag-ingat na nakakaalam kung kaninong pagbabalik ang hawak nila, at walang "
     "may-aring nakakaalam kung aling mga kaibigan ang may hawak ng kanila. Ang pangalang walang "
     "may hawak ay hindi mahihingi sa kanila, at mas nahihirapang magsanib ang mga "
     "tagapag-ingat na hindi magkahanapan."},
    {610, "alon + sinag"},
    {611,
     "Ang alon ay boses. Ang sinag ay liwanag — video, paparating pa. Walang tawag ang Qorvat. "
     "Ipinapasa ng isang tawag ang boses mo sa ikatlong partido para dalhin, at nagkukunwari ang "
     "lahat na walang nagtago nito — pero datos na ang midyum ng imbakan ngayon, kaya bawat "
     "digital na tawag AY nire-record, hindi lang ikaw ang nagre-record. Walang carrier, walang "
     "account, walang kumpanya sa gitna ang alon: naglalakbay ang boses mo sa pagitan ng mga "
     "device mo at hindi lumalapag saanman.\n"
     "Tapat na nire-record ang bawat alon at sinag: pagkatapos nito, IYO ang recording — itago, "
     "burahin o ipasa, gaya ng anumang mensahe o email; pinagkatiwalaan mo ang taong kinawayan "
     "mo. Ibang bagay ang recording na hindi kailanman dumampi sa isang Google o Meta kaysa sa "
     "recording na nakatira sa mga server nila."},
    {612, "Bersyon {}"},
    {613, "Lihis ang orasan nang {} sa totoo (±{})"},
    {614, "Orasan — hindi pa nasusuri"},
    {615, "{} tuldok {}"},
    {616, "duodesimal"},
    {617,
     "walang makapagpapatunay kung umiiral ang susi,\n"
     "kung saan ito nakatira, o kung biro lang ang lahat\n"
     "hindi mo mapipiga ang sagot\n"
     "kapag ang tapat na sagot ay walang kalutasan\n"
     "ang perpektong tagapag-ingat ay hindi mapipilit\n"
     "na maunawaan kung ano ang iniingatan niya\n"
     "~ hindi kilala"},
    {618, "bakit duodesimal"},
    {619, "Ano ang base sampu"},
    {620,
     "Ang sampung simbolo ay 0 hanggang 9. Hindi 1 hanggang 10: hindi digit ang sampu, dalawang "
     "digit ito, isang isa at isang sero, at ang sero ang digit na nakakalimutang bilangin ng "
     "tao.\n"
     "Sistema ito ng puwesto: nakadepende ang halaga ng digit sa kinalalagyan nito, at sampung "
     "ulit ang halaga ng bawat puwesto kaysa sa nasa kanan nito. Ang 305 ay tatlong daanan, "
     "walang sampuan at limang isahan, at totoong nagtatrabaho ang sero sa paghawak sa puwesto ng "
     "sampuan. Sampu ang base dahil sampu ang daliri ng dalawang kamay.\n"
     "Tinatawag silang mga numerong Arabe, pero inimbento sila sa India. Isinulat ni Brahmagupta "
     "ang sero bilang numerong may mga tuntunin noong 628, at dinala ito ni Fibonacci sa Europa "
     "noong 1202. Mas bata ang sero kaysa sa alpabeto.\n"
     "Walang nakapirme sa sampu. Base dalawa ang nagpapatakbo sa bawat computer, at base "
     "labing-anim ang binabasa ng mga programmer. Sa duodesimal ng qorvat, ang labindalawang "
     "digit ay mula \020 hanggang \033."},
    {621,
     "Duodesimal ang pagbilang ng Qorvat, base labindalawa. Eksaktong nahahati ang labindalawa sa "
     "kalahati, ikatlo, ikaapat at ikaanim, kaya iisang digit ang mga bahaging talagang ginagamit "
     "ng tao: ang kalahati ay ·Lun, ang ikatlo ay ·Tera, ang ikaapat ay ·Ter. Sa mga numerong "
     "Arabe, umuulit nang walang katapusan ang ikatlo.\n"
     "Pinapalitan ng mga pindutan sa itaas ang bawat numero sa Qorvat sa pagitan ng Arabe, "
     "heksadesimal at duodesimal. Walang masisira anuman ang piliin mo."},
    {622, "Wika"},
    {623, "Mga Setting"},
    {624, "‹ Balik"},
    {625, "Duodesimal"},
    {626, "Heksadesimal"},
    {627, "Arabe"},
    {628, "inayos ang pangunahing file mula sa salamin · ugat {}, gulugod {}, buhol ng indeks {}, dahon ng halaga {}, tudling {}"},
    {629, "inayos ang file ng salamin mula sa pangunahin · ugat {}, gulugod {}, buhol ng indeks {}, dahon ng halaga {}, tudling {}"},
    {630, "muling binubuo ang pangunahing file mula sa salamin · {} sa {} na block ang nakopya"},
    {631, "muling binubuo ang file ng salamin mula sa pangunahin · {} sa {} na block ang nakopya"},
    {632, "pumalya ang pangunahing file — ang file ng salamin lang ang naglilingkod; bubuuin itong muli ng susunod na pagbukas na makakasulat sa pangunahin"},
    {633, "tinanggal ang file ng salamin — ang pangunahin lang ang naglilingkod; bubuuin muli ng susunod na pagbukas ang salamin"},
    {634, "ang bilang na lumalaki sa bawat pagbukas ay nangangahulugang patuloy na pumapalya ang file na iyon"},
    {635, "Hindi naipadala — wala pang buhay na koneksyon. Nasa kahon pa rin ang teksto mo."},
    {636, "⚠ hindi pa makasagot — muling kumokonekta kay {}"},
    {637, "balikan {} ms · nawala {}/{} · buffer {}"},
    {638, "mga tick ng interface — p50 {} · p99 {} · max {} · pinakamabagal na hakbang {}"},
};

}  // namespace qorvat::text::translations::filipino
