/*
 * Provides the Turkish wording for device management, as compile-time data that turkish.cpp checks
 * and merges with the other hundreds. It begins with the pairing of a new device, then covers the
 * device list and its connection states, leaving, releasing and banning, unattended start,
 * custodians, and the start of the appearance settings. The longer texts tell the user what each
 * action destroys and whether it can be undone, so a change in what an action does has to be
 * carried into its description here. Second-tap wordings for the buttons are kept in flag_set in
 * turkish.cpp.
 */
#pragma once
// Turkish interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::turkish {

// Keys 350 and 368 share "Serbest bırak", and 354 and 362 share "Yasakla"; each has its own entry
// here and in flag_set, so rewording one leaves the other behind. Key 348 ends in ".{}" with no
// space, so text filling that slot must bring its own, as revoke_warning in kWords does. The
// legend in 330 repeats the names from 326 to 329. Keys 319 to 321 have no entry because
// kKeptInEnglish lists them, while 326 and 327 are listed there and also present, being the same
// in both languages. Key 387 says "dört", so it depends on there being four actions.
inline constexpr Entry kEntries300[] = {
    {300, "Yeni cihaz bekleniyor… kelimelerini gösteriyor olmalı"},
    {301, "{} cihaz katılmak istiyor — elindekinin kelimelerini yaz"},
    {302, "'{}' katılmak isteyen hiçbir cihazla eşleşmiyor"},
    {303, "{} eşleştiriliyor…"},
    {304, "eşleştiriliyor… ({} cihaz)"},
    {305, "Kelimeler eşleşti — ekleniyor…"},
    {306, "Bitiriliyor…"},
    {307, "Hazırlanıyor…"},
    {308, "Bu cihaz henüz filo anahtarını tutmuyor — bunu diğer cihazlarından birinden yap."},
    {309, "Bu cihazın anahtarı henüz hazır değil — birazdan tekrar dene."},
    {310, "{} bağlandı — yeşile döndü mü?"},
    {311, "{} ekleniyor…"},
    {312, "Cihaz eklendi √"},
    {313, "Hata: {}"},
    {314, "Bu cihazı zaten senin olan bir cihazdan ekle:"},
    {315, "Katılma başarısız: {}"},
    {316, "istek başarısız: {}"},
    {317, "Cihazların"},
    {318, "Anahtarını kopyalamak için bir ada dokun."},
    {322, "bu cihaz"},
    {323, "emekli — hâlâ senin"},
    {324, "yasaklı"},
    {325, "çevrimiçi"},
    {326, "LAN"},
    {327, "WAN"},
    {328, "Doğrudan"},
    {329, "Röle"},
    {330, "yeşil LAN · mavi Doğrudan · kehribar WAN · gri Röle"},
    {331, "çevrimdışı"},
    {332, "çevrimiçi · {}"},
    {333, "{} · güvenli bağlantı bekleniyor"},
    {334, "bir cihaz"},
    {335, "{} yakınlarda bulundu"},
    {336, "{} filondan ayrılmak istiyor — Ayarlar → Filo sayfasında onayla."},
    {337, "{} filodan ayrıldı."},
    {338, "Ayrılış yayımlanamadı — bağlantını denetle ve yeniden dene."},
    {339,
     "Bu, kimliğinin son cihazı — ayrılamaz. Önce başka bir cihaz ekle, sonra bunu emekliye "
     "ayır."},
    {340, "Kaldırılacak tasdikli kimlik yok."},
    {341, "Ayrılma istendi — diğer cihazlarından birinden onayla (Ayarlar → Filo)."},
    {342, "Ayrılma isteği oluşturulamadı — yeniden dene."},
    {343, "{} serbest bırakıldı — artık yeni bir kimliğe katılabilir."},
    {344, "Serbest bırakılamadı — bağlantını denetle ve yeniden dene."},
    {345, "{} için yasak kaldırıldı — bir sonraki tasdikinde filoya geri dönebilir."},
    {346, "{} yasaklandı — artık bu filoda iş göremez."},
    {347, "{} adlı cihazın yasağını kaldırmayı onaylamak için handle'ını yaz."},
    {348, "{} adlı cihazı yasaklamayı onaylamak için handle'ını yaz.{}"},
    {349, "{} kopyalandı"},
    {350, "Serbest bırak"},
    {351, "Köprü"},
    {352, "Ayrılmayı onayla"},
    {353, "Yasağı kaldır"},
    {354, "Yasakla"},
    {355, "Mesaj geçmişin yalnızca bu cihazda yaşıyor — onu çoğaltmak için bir cihaz ekle."},
    {356, "Yalnızca bir cihaz ayrılmayı isteyebilir — donanımı da sen serbest bırakana dek senin kalır."},
    {357, "Cihaz ekle"},
    {358, "Yeniden adlandır"},
    {359, "Kilitle"},
    {360, "Öldür"},
    {361,
     "Kimliğini bırakır ve qorvat'ı anında kapatır; tek dokunuş, onay yok. Hiçbir şey silinmez: "
     "geri dönmek için qorvat'ı yeniden başlat ve handle'ını yaz."},
    {362, "Yasakla"},
    {363,
     "Bu cihazın senin adına iş görmesini durdurur: filon onu reddeder, filo anahtarı ondan "
     "uzağa döner ve cihaz karanlığa gömülür — silmek ve yeniden tasdiklemek bile onu geri "
     "getirmez. Burada hiçbir şey silinmez ve cihaz filonun zincirinde kalır. Yasağını diğer "
     "cihazlarından birinden kaldır. Bunu çekmecedeki cihaz için ya da donanım elinden çıktığında "
     "kullan."},
    {364,
     "Diğer cihazlarından biri gerekir. Yasak BAŞKA bir cihazdan kaldırılır — yasaklı bir cihaz "
     "kendi yasağını asla kaldıramaz — bu yüzden tek cihazlık bir filoda bu, kimliğini sona "
     "erdirirdi. Bir cihaz ekle, bu da etkinleşsin."},
    {365,
     "Diğer cihazlarından biri gerekir. Filodan ayrılmak için ikinci bir cihazın onayı gerekir ve "
     "kimliğin bir yerde yaşamalıdır — bu yüzden son cihaz kendi oturumunu kapatamaz. Bu cihazı "
     "temizlemek için Her şeyi sil'i kullan ya da bunu devretmek için önce bir cihaz ekle."},
    {366, "Önce başka bir cihaz ekle — bunun yasağını yalnızca diğer cihazlarından biri kaldırabilir."},
    {367, "Her şeyi sil"},
    {368, "Serbest bırak"},
    {369, "Güvenlik: güçlü   ·   Kurtarma: kurulmadı"},
    {370, "Başlangıçta yükle"},
    {371,
     "Oturum açılışında qorvat'ı arka planda başlatır ve pencere kapanınca çalışmaya devam "
     "ettirir (işletim sisteminin kendi başlangıç listesinde görünür). Aşağıdaki otomatik "
     "tasdikle eşleştir; yeniden başlatma hiçbir şey yazmadan ulaşılabilir döner."},
    {372, "Kurşun geçirmez köprü (penceresiz cankurtaran)"},
    {373,
     "Bu makinede her zaman penceresiz bir qorvat çalıştırır: mesajların buraya gelmeye ve "
     "çoğalmaya devam eder, geçmiş filona ve arkadaşlarına sunulur ve köprü ulaşılabilir kalır — "
     "başka bir cihaz kaybolursa kimliğinin hazır bir yedeği. Uygulama ya da tüm masaüstü "
     "oturumu çökerse saniyeler içinde geri gelir, hiçbir şey yazmadan yeniden tasdiklenmiş "
     "olarak (gözetimsiz kip gibi). Açtığın bir pencere her zaman sorunsuzca devralır."},
    {374, "Cankurtaran hizmeti değiştirilemedi: {}"},
    {375, "⚠ Yeniden başlatmada otomatik tasdik (gözetimsiz)"},
    {376, "Yeniden başlatmada otomatik tasdik (gözetimsiz)"},
    {377,
     "KURMAK için handle'ını yeniden yaz. Bundan sonra bu kutu her yeniden başlatmada hiçbir şey "
     "yazılmadan sen olur."},
    {378, "Kapatmak için handle'ını yeniden yaz:"},
    {379, "Handle eşleşmedi — tekrar dene."},
    {380,
     "Bundan sonra yeniden başlatma kimliğini hiçbir şey yazılmadan sürdürür — bu kutuyu kim "
     "başlatırsa sen olur. Fiziksel olarak denetlediğin makineler içindir."},
    {381, "Gözetimsiz otomatik tasdik KURULDU — bu kutu sen olarak yeniden başlar"},
    {382, "Gözetimsiz otomatik tasdik kapatıldı"},
    {383, "Oturum açma öğesi değiştirilemedi: {}"},
    {384, "Emanetçiler"},
    {385, "Başkaları için emanetçi ol"},
    {386,
     "Bilerek tek bir kutu: emanetçiler kimin kurtarmasını tuttuklarını asla öğrenmez, sahipler "
     "de hangi arkadaşların kendininkini tuttuğunu asla öğrenmez. Kimse kendisine hiç verilmemiş "
     "bir ad için sıkıştırılamaz ve gizli anlaşma önce kiminle anlaşılacağını tahmin etmeyi "
     "gerektirir."},
    {387, "Ne kadar yok ettiklerine göre sıralanmış dört eylem. Renk uyarıdır."},
    {388,
     "Bu cihazda doğrulanmış hiçbir şey yok, bu yüzden tek bir eylem var: her şeyi sil. Renk "
     "uyarıdır."},
    {389,
     "qorvat'ın bu cihazda tuttuğu her şeyi siler: mühürlü kasayı, kimlik bağını ve günlüğü. "
     "Buradaki hiçbir şey handle'ı olmadan okunamaz, bu yüzden bu, başkasına ait olmuş bir cihaz "
     "ya da kimsenin bir daha yazmayacağı bir handle için çıkış yoludur. Burada geri alınamaz; "
     "kimliğin geçmişi diğer cihazlarında yaşar ve bu donanım, o cihazlardan biri onu kaldırana "
     "dek o filoda listelenir. Ardından baştan başlamak için bir handle yaz."},
    {390,
     "Handle'ını yeniden yazana dek bu cihazı kilitler. Tamamen geri alınabilir — hiçbir şey "
     "silinmez, filon için hiçbir şey değişmez."},
    {391,
     "Kasayı yok eder ve bu cihazın tasdikini kaldırır — burada geri alınamaz; kimliğin ve "
     "geçmişin diğer cihazlarında yaşar. Cihaz filonda KALIR ve senin kalır: onu boş olarak "
     "yeniden başlatmak için handle'ını yaz. Donanımı bunun yerine devretmek için Serbest bırak'ı "
     "kullan."},
    {392,
     "Oturumu kapatır, siler ve bu cihazı filondan çıkarır; donanımı kim alacaksa onun için "
     "serbest bırakır — o, cihazı kendininki yapabilir. Diğer cihazlarından biri onaylar ve o "
     "onay devri tamamlar. Bir cihazı satmanın ya da hediye etmenin doğru yolu."},
    {393, "Tema"},
    {394, "Koyu çerçeve"},
    {395, "Açık çerçeve"},
    {396, "Taraf renkleri (geçici → algısal L≈50%)"},
    {397, "Yakınlaştırma / metin boyutu"},
    {398, "Renk kalibrasyonu (Android paneli)"},
    {399, "Bildirimler"},
};

}  // namespace qorvat::text::translations::turkish
