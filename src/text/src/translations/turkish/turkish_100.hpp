/*
 * Supplies compile-time data only: each entry pairs a numeric key with its Turkish wording, and
 * turkish.cpp checks the array and merges it with the other hundreds. The first part, to key 165,
 * mostly explains how ages, sizes, lengths and ratings are shown as counts of doublings, or as
 * plain hexadecimal. From key 167 on come the short pieces of the conversation screen: wave
 * status, delivery state, and the message and link actions. Values arrive at run time through the
 * {} slots, in the caller's order unless kOrders in turkish.cpp lists the key.
 */
#pragma once
// Turkish interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::turkish {

// Adjacent literals join with nothing between them, so each piece of a long text ends in its own
// space or \n. Key 167 names the total before the loss, so kOrders swaps its second and third
// arguments: a loss of 5 in 256 reads "256 içinde 5 kayıp". Texts such as 185 and 192 begin with "
// · " so they can follow other text on a line. The worked numbers must stay true: in key 162 a
// minute is 60 or 3C, an hour 3600 or E10, and a megabyte 8388608 bits or 800000.
inline constexpr Entry kEntries100[] = {
    {100,
     "mesaj kaydedilMEDİ — depolama yazmayı reddetti; yeniden gönderim onu kaydedene dek soluk "
     "kalır"},
    {101, "ek dosya sınırı {} MB"},
    {102, "{}g önce"},
    {103, "{}sa önce"},
    {104, "{}dk önce"},
    {105, "{}sn önce"},
    {106, "{} önce"},
    {107, "ne kadar önce"},
    {108,
     "Yaşlar, hidrojen çizgisinin tek bir salınımının, saatin kendi tıkırtısının, kaç kez "
     "ikiye katlandığını sayar. Her satır, üstündekinin iki katı kadar eskidir ve zamanın tamamı "
     "iki basamağa sığar. Saniye bu merdivende bir işarettir, birimi değil."},
    {110, "boyut"},
    {111,
     "Boyutlar tek bir bitin kaç kez ikiye katlandığını sayar; bir bayt üçtür ve her on adım "
     "bin kat eder. Aynı tek sayı, birimsiz."},
    {113, "ne kadar olduğu için tek bir sayı"},
    {114,
     "Ölçülen her şey — bir boyut, bir yaş, bir hız, bir uzunluk, bir insan sayısı — tek bir "
     "sayı olarak görünür: biriminin kaç kez ikiye katlandığı. Birimin biri Zil okunur, ikisi "
     "Zila, dördü Zilor, sekizi Ter. Birim sözcüğü yoktur; basamaklar hangi ölçekte olduklarını "
     "söyler.\n"
     "İnsanların hissettiği tek adım yarıya inmek ve ikiye katlanmaktır, bu yüzden katlanma "
     "sayısı insanın zaten üzerinde durduğu ölçektir. Logaritma yalnızca budur — şeyleri değil, "
     "katlanmaları saymak.\n"
     "Okunan değer tabandır: Zil en az bir birim ve ikiden az demektir. Hiçliğin katlanma "
     "sayısı yoktur; o, sözcükle okunur.\n"
     "Bir bütünün ne kadarı ise bir nokta ve ardından gelen basamaklardır: .Lun bir yarımdır. "
     "Ölçmek yerine adlandıran sayılar — bir sürüm, bir çağ, ayın günü — sade basamaklardır."},
    {115, "bir nedir"},
    {116,
     "Her ölçek tek bir fiziksel şeyin katlanmalarını sayar ve hepsi tek bir atomdan gelir: "
     "hidrojen-1, bir proton ve bir elektron, evrendeki en yaygın şey. Onun aşırı ince çizgisi "
     "Qorvat'ın saatidir.\n"
     "Boyut için birim bir bittir, zaman için bir saniye, bir bağlantı için bir hertz, uzunluk "
     "için hidrojen çizgisinin dalga boyu. Her birim atomun kendisinde durur, hiçbir kayma "
     "olmadan.\n"
     "Birden büyük olan katlanmalarla sayılır; birin altında kalan yarıya inmeler ise önlerinde "
     "bir eksi işaretiyle sayılır. Bir yaşın ya da boyutun birin altında hiçbir şeyi yoktur, bu "
     "yüzden eksi taşımaz."},
    {117, "notlar, puan değil"},
    {118,
     "Puan, yükselen tek bir sayıdır ve en çoğuna sahip olan kazanır. Bu o değildir ve sessizce "
     "ona dönüşemez.\n"
     "Sahip olduğun şey bir not kümesidir. Her biri tek bir iddia hakkındadır, onu vermeyi kabul "
     "eden tek bir kişi tarafından verilir ve ikisine de bağlı kalır. Hiçbir şey harcanmaz, "
     "hiçbir şey devredilmez ve notlarına onları verenlerden başka kimse sahip değildir."},
    {119, "bir not nedir"},
    {120,
     "Bir not bir katlanma sayısıdır: onu verenlere göre övgülerin eleştirileri kaç kat aştığı. "
     "Zil eşitlik ya da henüz hiçbir şey demektir. Zila ikiye bir, Zilor dörde bir, Ter sekize "
     "birdir. Eleştiriler ağır basınca önde bir eksi işareti durur. Hacim bir katlanma satın "
     "alamaz; bunu ancak daha çok insan yapabilir.\n"
     "Not tek bir şey hakkındadır ve amaç da budur. Aynı mühendis bir protokol sorusunda yüksek, "
     "sufleda düşük not alabilir, aşçı da tam tersi; bu notların her biri doğrudur."},
    {121, "bir not nasıl dolar"},
    {122,
     "Lekesiz bir not kendi kanıtıdır: kefil olan bir kişi Zila, üç kişi Zilor, yedi kişi Ter "
     "okunur. Arkasındaki insanların her katlanması bir ekler. Mükemmelliğe kalan açık, aynı "
     "sayının eksi işaretli hâlidir; mükemmellik ölçeğin tepesinin ötesindedir ve kimse oraya "
     "varamaz.\n"
     "Bir eleştiri olasılığı yarıya indirir, bu yüzden ilki kim olursan ol bir katlanmaya mal "
     "olur; sonrakiler daha azına. Kalabalığın desteklediği bir notta eleştiri bir çiziktir, dört "
     "kişinin desteklediğinde ise konumun yarısı.\n"
     "Her notun yanında arkasında duran vardır: lehte ya da aleyhte konuşan herkesin katlanma "
     "sayısı. Aşağıdaki satırlar iki lokantadır; birinin arkasında yirmi bin kişilik bir "
     "kalabalık, diğerinin arkasında dört kişi var."},
    {124, "neden toplam yok"},
    {125,
     "Notlar toplanmaz, çünkü aynı şeyin ölçümleri değildir. Protokol işi için yüksek, yemek "
     "için düşük notların ortalaması bir insan etmez — ortalama iki yarı hakkında da yalan "
     "olurdu.\n"
     "Bu yüzden toplam, sıralama ya da puan tablosu yoktur. Bir küme vardır ve küme itibardır. "
     "Onu tek bir sayıya indiren her şey, adı ne olursa olsun, yeniden bir puan olurdu."},
    {126, "arkasında ne duruyor"},
    {127,
     "Bir notun arkasında duran, farklı insanların katlanmalarıyla ve ne kadar süreyle "
     "sayılır.\n"
     "Farklı olmak, hacmin satın alamayacağı kısımdır. Bir kişi ne kadar mesaj gönderirse "
     "göndersin tek bir kanıttır; genişlik başka insanlar ister ve başka insanların kabul etmesi "
     "gerekir. Süre hiç hızlandırılamaz. Bir günde bin mesaj gönderebilirsin; bir günde iki "
     "düzine insanı beş yıldır tanıyor olamazsın."},
    {128, "uzunluk"},
    {129,
     "Uzunluklar hidrojen çizgisinin dalga boyunun katlanmalarını sayar; bu, ışığın bir "
     "salınımda aldığı yoldur. Dalga boyunun üstü katlanmalarla, altı ise önünde bir eksi "
     "işaretiyle yarıya inmelerle sayılır."},
    {131, "Uzunluklar onaltılık milimetre sayısıdır, doğrusal."},
    {132, "şimdi"},
    {133, "boş"},
    {159,
     "Bu tabanda ölçülen her şey tek bir sayıdır: biriminin kaç kez ikiye katlandığı, onikilik "
     "basamaklarla yazılmış. Ardından gelen, on iki basamaktan yıldızlara kadar dersin "
     "tamamıdır."},
    {160, "basamaklar"},
    {161, "onaltılık"},
    {162,
     "Bu, kod yazanlar için. Her sayı makinenin tuttuğu şeydir: yaşlar düz saniye sayısı, "
     "boyutlar düz bit sayısıdır, ikisi de on altı tabanında ve ölçeksiz — bir dakika 3C, bir "
     "saat E10, bir megabayt 800000."},
    {163, "Yaşlar onaltılık saniye sayısıdır, doğrusal."},
    {165, "Boyutlar onaltılık bit sayısıdır, doğrusal."},
    {167, "son dalga — bağlantı {} · {} içinde {} kayıp · tampon {}"},
    {168, "bu oturumda henüz dalga yok"},
    {169, "Sohbet"},
    {170, "‹ Kişiler"},
    {171, "ad yeni biri tarafından yeniden alındı — bu O DEĞİL"},
    {172, "kimlik sona erdi — sohbet donduruldu"},
    {173, "CLUTCH: {}"},
    {175, "güvende"},
    {176, "☎ {} dalga gönderiyor"},
    {177, "☎ dalgada — {}"},
    {178, "☎ bu kayıt saklansın mı?"},
    {179, " ⚠ doğrudan yol yok"},
    {180, "gönderildi · {} · {}"},
    {181, "alındı · {}"},
    {182, "iletildi"},
    {183, "çoğaltıldı"},
    {184, "gönderiliyor"},
    {185, " · kurtarıldı"},
    {186, " · düzenlendi"},
    {187, "önce · {}: {}"},
    {188, " · blob iletildi"},
    {189, " · blob gönderiliyor"},
    {190, " · bu cihazda değil"},
    {192, " · onlardan {}"},
    {193, " · senden {}"},
    {194, "yanıtla"},
    {195, "düzenle"},
    {196, "kopyala"},
    {197, "Bu bağlantı açılsın mı?"},
    {198, "Aç"},
    {199, "⚠ adres ASCII dışı karakterler içeriyor"},
};

}  // namespace qorvat::text::translations::turkish
