/*
 * Holds the Turkish wording, as compile-time data, for four connected areas: a device asking to
 * leave the fleet, the details shown about a contact, the atoms and molecules that form group
 * conversations, and the adding of a new device. It has no logic of its own; turkish.cpp validates
 * the array and merges it into the full table. Some buttons named here change their wording on a
 * second state, and that other wording lives in flag_set in turkish.cpp. The device-adding texts
 * carry on into the next hundred, so the two lists should keep the same vocabulary.
 */
#pragma once
// Turkish interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::turkish {

// Several texts quote the label of a control, so renaming one means changing the others: 272 and
// 276 say Bağla (284), 280 says Yeni atom (252), and 207 and 208 say Serbest bırak, worded at 350
// and 368. The path "Ayarlar → Filo" in 201 and 243 repeats key 623 and the second page name in
// kWords. Keys 244, 269, 270, 289 and 290 hold the first wording only; for 269 this is "Sessize
// al" here and "Sesi aç" in flag_set. Keys 260 and 266 read the same but are separate entries.
// Unused numbers, such as 218 and 262, are simply left out.
inline constexpr Entry kEntries200[] = {
    {200, "Onay kelimeleri: {}"},
    {201,
     "Diğer cihazlarından birinden onay bekleniyor (Ayarlar → Filo). Yukarıdaki kelimeleri "
     "soracak."},
    {202, "ayrılmak istiyor — YENİ BİR SAHİBE gidiyor (onaylamak donanımı da serbest bırakır)"},
    {203, "ayrılmak istiyor — donanımı sen tutuyorsun (marka senin kalır)"},
    {204, "Ayrılan cihazda görünen kelimeleri yaz:"},
    {205, "Bu kelimeler ayrılan cihazın ekranıyla eşleşmiyor."},
    {206, "{} çözüldü ve donanım serbest bırakıldı — yeni sahibine hazır."},
    {207,
     "{} çözüldü ama serbest bırakma yayımlanamadı — yeniden denemek için emekli satırındaki "
     "Serbest bırak düğmesini kullan."},
    {208,
     "Bu donanım hâlâ önceki sahibine markalı. O, bunu Filo sayfasından (Serbest bırak) ya da "
     "“yeni sahip” olarak oturumu kapatarak serbest bırakabilir."},
    {209, "kopyalandı"},
    {210, "yeniden gönder"},
    {211, "getir"},
    {212, "kaydet"},
    {213, "dışa aktar"},
    {214, "dalga dışa aktarılıyor…"},
    {215, "at"},
    {216, "kümese"},
    {217, "{}{} · {}{}"},
    {219, "▶︎ oynat"},
    {220, "sil"},
    {221, "siliniyor…"},
    {222, "durdur"},
    {223, "kendine notlar sohbetin"},
    {224, "ad: henüz paylaşılmadı"},
    {225, "ad: “{}” (yayımladığı ad)"},
    {226, "avatar: henüz paylaşılmadı"},
    {227, "avatar: seninle paylaşıldı"},
    {228, "tören yok, zincir yok — satırlar filo anahtarınla gider"},
    {229, "⚠ bu ad başka biri tarafından yeniden alındı — bir yabancı gösteriliyor"},
    {230, "kimlik sahibi tarafından sona erdirildi"},
    {231, "kimlik henüz katlanmadı (ilk temas hâlâ oturuyor)"},
    {232, "Seninle paylaştıkları"},
    {233, "geçmiş: bu cihazda eksiksiz"},
    {234, "geçmiş: hâlâ eşitleniyor"},
    {235, "geçmiş: boşta (bu oturumda tarama yok)"},
    {236, "zincir yok — tanım gereği iletildi"},
    {237, "zincir örüldü — uçtan uca güvende"},
    {238, "her zaman ulaşılabilir (bu sensin)"},
    {239, "{} {} · {} gönderildi · {} alındı"},
    {240, "bu satırlar her cihazında aynı olmalı"},
    {243, "bir filo cihazı kendi isteğiyle ayrılır — bkz. Ayarlar → Filo"},
    {244, "Kov"},
    {245, "Bir moleküle bağla"},
    {246, "Arkadaşlar"},
    {247, "Atomlar"},
    {248, "Moleküller"},
    {249, "atom"},
    {250, "Bir molekül oluştur!"},
    {251, "Kimi bağlayacağını seç. Onlar bağlandığı anda bu atom bir molekül olur."},
    {252, "Yeni atom"},
    {253, "Atom başlığı"},
    {254, "Buldum"},
    {255, "Yeni gelenler her şeyi görür"},
    {256, "Yeni gelenler bağlandıkları andan itibaren görür"},
    {257, "bağlanıyor…"},
    {258, "yetişiliyor…"},
    {259, "ayrıldın"},
    {260, "Bekliyor…"},
    {261, "Molekül mesajları bir sonraki yapıda geliyor"},
    {263, "Üyeler"},
    {264, "bağlı"},
    {265, "ayrıldı"},
    {266, "Bekliyor…"},
    {267, "sen"},
    {268, "çağ {}"},
    {269, "Sessize al"},
    {270, "Ayrıl"},
    {271,
     "Ayrılmak imzalı ayrılışını yayımlar; diğerleri senin tutmayacağın yeni bir anahtar basar. "
     "Geçmişin kopyası burada okunabilir kalır."},
    {272,
     "Seçtiğin herkese onlarla olan sohbetin üzerinden bir bağ önerilir; Bağla'ya dokunarak "
     "bağlanırlar."},
    {273, "Tanıdığın herkes zaten burada bağlı."},
    {274, "Bu molekülden ayrıldın."},
    {275, "Atomlar ve moleküller"},
    {276,
     "Yalnızca bir atom oluşturabilirsin: içinde yalnızca senin olduğun, adlı ya da adsız bir "
     "sohbet. Notların bunlardan biridir. Seninkilerin çoğu böyle kalabilir.\n"
     "İkinci bir kişiyi bağlamak onu bir molekül yapar. Farklı bir sayıyla aynı şeydir, tıpkı "
     "hidrojenin H₂ olması gibi. Kimse ona sahip değildir: onu kuran yalnızca ilk atomudur.\n"
     "Zaten orada olan biri aracılığıyla bağlanırsın. Bir üye, onunla zaten yaptığın sohbet "
     "üzerinden sana bir bağ önerir ve sen Bağla'ya dokunarak bağlanırsın. Kimse seni hiçbir "
     "şeye bağlayamaz.\n"
     "Bağlı olan herkes tanıdığı herkesi getirebilir. Kimse kendisinden başkasını çıkaramaz. "
     "Biri istenmiyorsa, diğerleri yeni bir atom kurar ve onun yerine ona bağlanır.\n"
     "Başlık herkesin paylaştığı ve herkesin değiştirebileceği bir etikettir. Gerçek kimlik "
     "kuruluşta basılan rastgele bir sayıdır, bu yüzden bir başlık asla işgal edilemez, satılamaz "
     "ya da çalınamaz.\n"
     "Her mesaj bir kez şifrelenir ve her üyeye gönderilir. Ayrılmak imzalı ayrılışını "
     "yayımlar; diğerleri senin tutmayacağın yeni bir anahtar basar ve geçmişin kopyası sana "
     "okunabilir kalır. Bir molekül, içinde biri durdukça var olur.\n"
     "Sen bağlanmadan önceki geçmiş, atom öyle kurulmadıysa paylaşılmaz."},
    {277, "Kurduğun atomlar"},
    {278, "Yeni gelenlerin ne görebileceği, bir atom kurulurken sabitlenir."},
    {279, "Atomların ve moleküllerin"},
    {280, "Henüz atom yok. Kişiler ekranında Yeni atom'a dokun."},
    {281, "{} sana {} içine bir bağ öneriyor · {}"},
    {282, "{} içine bağlandın"},
    {283, "bağ önerisi geçersiz"},
    {284, "Bağla"},
    {285, "{} kişisine {} içine bir bağ önerdin · bekleniyor"},
    {286, "{} kişisine {} içine bir bağ önerdin · bağlandı"},
    {287, "SENİN filonun her cihazından onları kaldırır"},
    {288, "onlara söylenmez — kayıtları onların kalır (dışlama, silme değil)"},
    {289, "Dalgaları temizle"},
    {290, "Geçmişi temizle"},
    {291, "her cihazında gizler ve kayıtları atar — onların kopyası onların kalır"},
    {292, "Bir cihaz ekle"},
    {293, "Yalnızca yeni cihaz içeride olduğunu gösterince onayla"},
    {294, "ya da katılmak isteyen yakındaki cihaza dokun:"},
    {295, "Evet, yeşil — bitir"},
    {296, "iptal etmek için küreye dokun"},
    {297, "{}   · yakında"},
    {298, "Yeni cihazda görünen kelimeleri yaz"},
    {299, "'{}' kelimelerden biri değil"},
};

}  // namespace qorvat::text::translations::turkish
