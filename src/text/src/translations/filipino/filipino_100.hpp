/*
 * Pairs numeric keys with Filipino strings for message ages, the long lessons on measuring and on
 * marks, and the conversation view. It holds constant data and no functions. Data flows one way:
 * filipino.cpp runs first_malformed_key() over this array in a static_assert, so a row that check
 * rejects stops the build, then passes it with the other hundreds to dense() to form kTexts, which
 * kTable pairs with kWords. Both steps run at compile time, so the rows must stay constant
 * expressions. Being inline, the array can sit in a header that several sources include without
 * causing duplicate definitions.
 */
#pragma once
// Filipino interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::filipino {

// Position is not the key: index 9 holds key 110, and 133 is followed by 159. Long texts are
// adjacent literals the compiler joins without a separator, so each piece carries its own trailing
// space, and \n starts a new paragraph. Keep the worked numbers right when rewording. The names
// count doublings: 1 is Zil, 2 Zila, 4 Zilor, 8 Ter, so a byte of 8 bits reads Ter. In 162 the hex
// is linear: 60 seconds is 3C, 3600 is E10, and a megabyte of 8388608 bits is 800000. Texts 185 to
// 190 begin with their own separator, for use after other text.
inline constexpr Entry kEntries100[] = {
    {100,
     "HINDI na-save ang mensahe — tinanggihan ng imbakan ang pagsulat; mananatili itong malabo "
     "hanggang maisulat ito ng muling pagpapadala"},
    {101, "{} MB ang limitasyon sa kalakip"},
    {102, "{}d ang nakalipas"},
    {103, "{}h ang nakalipas"},
    {104, "{}m ang nakalipas"},
    {105, "{}s ang nakalipas"},
    {106, "{} ang nakalipas"},
    {107, "gaano na katagal"},
    {108,
     "Binibilang ng edad ang pagdoble ng isang pag-ugoy ng linya ng haydroheno, ang sariling "
     "tiktak ng orasan. Bawat hanay ay doble ang tagal kaysa sa nasa itaas nito, at kasya ang "
     "buong panahon sa dalawang digit. Palatandaan lang ang segundo sa hagdang ito, hindi ang "
     "yunit nito."},
    {110, "laki"},
    {111,
     "Binibilang ng laki ang pagdoble ng iisang bit, kaya Ter ang isang byte at sanlibong ulit "
     "ang bawat sampung hakbang. Iisang numero, walang yunit."},
    {113, "isang numero para sa kung gaano karami"},
    {114,
     "Anumang sinusukat — laki, edad, bilis, haba, bilang ng tao — ay lumalabas bilang iisang "
     "numero: ilang ulit dumoble ang yunit nito. Ang isang yunit ay Zil, ang dalawa ay Zila, ang "
     "apat ay Zilor, ang walo ay Ter. Walang salita ng yunit, dahil sinasabi ng mga digit kung "
     "nasaang sukatan sila.\n"
     "Ang paghati at pagdoble lang ang hakbang na nararamdaman ng tao, kaya ang bilang ng "
     "pagdoble ang sukatang kinatatayuan na natin. Iyan lang ang logaritmo — pagbilang ng "
     "pagdoble sa halip na ng mga bagay.\n"
     "Ang basa ay ang sahig: ang Zil ay hindi bababa sa isang yunit at kulang sa dalawa. Walang "
     "bilang ng pagdoble ang wala, kaya salita ang basa nito.\n"
     "Ang bahagi ng kabuuan ay isang tuldok at ang mga digit pagkatapos nito: ang ·Lun ay "
     "kalahati. Ang mga numerong nagpapangalan sa halip na sumukat — bersyon, panahon, araw ng "
     "buwan — ay payak na mga digit."},
    {115, "ano ang isa"},
    {116,
     "Binibilang ng bawat sukatan ang pagdoble ng iisang pisikal na bagay, at lahat sila ay "
     "nagmumula sa iisang atomo: haydroheno-1, isang proton at isang elektron, ang "
     "pinakakaraniwang bagay sa sansinukob. Ang hyperfine na linya nito ang orasan ng qorvat.\n"
     "Binibilang ng oras ang mga pag-ugoy nito, at ang isang segundo ay isang takdang bilang ng "
     "mga ito. Binibilang ng haba ang wavelength nito, ang layong nilalakbay ng liwanag sa isang "
     "pag-ugoy, mga dalawang kamay. Binibilang ng laki ang bit, ang tanging yunit na hindi mula "
     "sa atomo.\n"
     "Nasa mismong atomo ang bawat yunit, walang usog. Sa sukatang may senyas, minus ang "
     "nauuna sa mga paghati sa ilalim ng yunit, kaya may minus ang barya sa sukatan ng haba at "
     "wala ang tao. Walang anuman sa ilalim ng isa ang edad at laki, kaya hindi sila nagkaka-minus."},
    {117, "mga marka, hindi puntos"},
    {118,
     "Ang puntos ay iisang numerong tumataas, at panalo ang may pinakamarami. Hindi ito iyon, at "
     "hindi ito basta magiging iyon.\n"
     "Ang hawak mo ay isang hanay ng mga marka. Bawat isa ay tungkol sa iisang pahayag, "
     "ibinigay ng iisang taong pumayag magbigay nito, at nananatiling nakakabit sa kanilang "
     "dalawa. Walang nagagastos, walang naililipat, at walang may-ari ng mga marka mo maliban sa "
     "mga nagbigay nito."},
    {119, "ano ang isang marka"},
    {120,
     "Ang marka ay isang bilang ng pagdoble: ilang ulit nahihigitan ng papuri ang puna, mula sa "
     "mga taong nagbigay nito. Ang Zil ay patas, o wala pa. Ang Zila ay dalawa sa isa, ang Zilor "
     "apat sa isa, ang Ter walo sa isa. Kapag nanaig ang puna, may minus sa unahan: ang minus "
     "Zila ay punang nananaig nang dalawa sa isa. Hindi nabibili ng dami ang pagdoble; mas "
     "maraming tao lang ang makakagawa nito.\n"
     "Tungkol ito sa iisang bagay, at iyon ang punto. Ang parehong inhinyero ay puwedeng mataas "
     "sa tanong ng protocol at mababa sa soufflé, at tama ang bawat isa sa mga markang iyon."},
    {121, "paano napupuno ang isang marka"},
    {122,
     "Ang markang walang bahid ay sariling patunay: ang isang taong nanindigan ay Zila, ang "
     "tatlo ay Zilor, ang pito ay Ter. Bawat pagdoble ng mga taong nasa likod nito ay nagdaragdag "
     "ng isa. Ang kulang para maging perpekto ay ang parehong numero na may minus, kaya lampas sa "
     "tuktok ng sukatan ang perpekto at walang nakakarating doon.\n"
     "Hinahati ng isang puna ang tsansa, kaya isang pagdoble ang halaga ng una sino ka man; mas "
     "maliit ang mga kasunod. Sa markang may pulutong sa likod, gasgas lang ang puna; sa may "
     "apat na tao, kalahati ng tayo.\n"
     "Katabi ng bawat marka ang nasa likod nito: ang bilang ng pagdoble ng lahat ng nagsalita, "
     "pabor o laban. Dalawang kainan ang mga hanay sa ibaba, isa na may pulutong na dalawampung "
     "libo at isa na may apat na tao."},
    {124, "bakit walang kabuuan"},
    {125,
     "Hindi nagsasama-sama ang mga marka, dahil hindi sila sukat ng iisang bagay. Ang mataas na "
     "marka sa protocol at mababa sa pagluluto ay hindi nagiging isang tao kapag pinag-average — "
     "kasinungalingan ang average tungkol sa dalawang kalahati.\n"
     "Kaya walang kabuuan, walang ranggo at walang leaderboard. May hanay, at ang hanay ang "
     "reputasyon. Anumang magsiksik dito sa iisang numero ay magiging puntos ulit, anuman ang "
     "itawag dito."},
    {126, "ano ang nasa likod nito"},
    {127,
     "Ang nasa likod ng isang marka ay binibilang sa pagdoble ng magkakaibang tao, at kung gaano "
     "katagal.\n"
     "Ang magkakaiba ang bahaging hindi nabibili ng dami. Ang isang tao ay isang patunay gaano "
     "man karami ang ipadala niyang mensahe, kaya kailangan ng lawak ang ibang tao, at kailangang "
     "pumayag ang ibang tao. Hindi rin mamadaliin ang tagal. Makakapagpadala ka ng sanlibong "
     "mensahe sa isang araw; hindi mo makikilala ang dalawang dosenang tao nang limang taon sa "
     "isang araw."},
    {128, "haba"},
    {129,
     "Binibilang ng haba ang pagdoble ng wavelength ng linya ng haydroheno, ang layong "
     "nilalakbay ng liwanag sa isang pag-ugoy. May minus ang mga paghati sa ilalim nito, wala "
     "ang mga pagdoble sa itaas nito."},
    {131, "Ang haba ay ang bilang ng milimetro sa hex, linear."},
    {132, "ngayon"},
    {133, "wala"},
    {159,
     "Bawat bagay na sinusukat sa base na ito ay iisang numero: ilang ulit dumoble ang yunit "
     "nito, nakasulat sa mga digit na duodesimal. Ang kasunod ay ang buong aralin, mula sa "
     "labindalawang digit hanggang sa mga bituin."},
    {160, "mga digit"},
    {161, "heksadesimal"},
    {162,
     "Para ito sa mga coder. Bawat numero ay kung ano ang hawak ng makina: ang edad ay ang payak "
     "na bilang ng segundo, ang laki ay ang payak na bilang ng bit, parehong nasa base labing-anim "
     "at walang scaling — ang isang minuto ay 3C, ang isang oras ay E10, ang isang megabyte ay "
     "800000."},
    {163, "Ang edad ay ang bilang ng segundo sa hex, linear."},
    {165, "Ang laki ay ang bilang ng bit sa hex, linear."},
    {167, "huling alon — koneksyon {} · nawala {} sa {} · buffer {}"},
    {168, "wala pang alon ngayong session"},
    {169, "Usapan"},
    {170, "‹ Mga kontak"},
    {171, "inangkin ng bago ang pangalan — HINDI sila ito"},
    {172, "natapos ang pagkakakilanlan — nakapirme ang usapan"},
    {173, "CLUTCH: {}"},
    {175, "sigurado"},
    {176, "☎ kumakaway si {}"},
    {177, "☎ nasa alon — {}"},
    {178, "☎ itago ang recording na ito?"},
    {179, " ⚠ walang tuwirang daan"},
    {180, "ipinadala · {} · {}"},
    {181, "natanggap · {}"},
    {182, "naihatid"},
    {183, "naiparami"},
    {184, "ipinapadala"},
    {185, " · nabawi"},
    {186, " · binago"},
    {187, "dati · {}: {}"},
    {188, " · naihatid ang blob"},
    {189, " · ipinapadala ang blob"},
    {190, " · wala sa device na ito"},
    {192, " · {} nila"},
    {193, " · {} mo"},
    {194, "sagot"},
    {195, "baguhin"},
    {196, "kopyahin"},
    {197, "Buksan ang link na ito?"},
    {198, "Buksan"},
    {199, "⚠ may mga character na hindi ASCII ang address"},
};

}  // namespace qorvat::text::translations::filipino
