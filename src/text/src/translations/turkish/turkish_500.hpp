/*
 * Runs from the profile fields through attachments and recordings, the remote shell's messages and
 * the About pages to storage repair and connection figures, with keys from 505 to 638. As in the
 * other hundreds it is compile-time data that turkish.cpp checks and merges. It differs in drawing
 * on the English parts header: the maker's word comes from there, so keys 603 and 604 follow a
 * change to it with no edit here. The shell messages put line breaks inside the text, because they
 * are shown together with the command's own output.
 */
#pragma once
// Turkish interface texts, keys 500 to 627.

#include "../../ui_text_english_parts.hpp"
#include "translations/frame.hpp"

namespace qorvat::text::translations::turkish {

// Built from two pieces during compilation, so key 604 always carries the same maker's word as key
// 603. Nothing is passed as a separator, which is why the Turkish part starts with a space. The
// word can be put in front unchanged because "hakkında" takes a bare noun; a phrase that needed a
// case ending would have to match the word's last vowel and break if the word changed. It is a
// named constant with static storage, declared ahead of the array, so that key 604 can refer to
// its characters for the whole run.
inline constexpr auto kLearnMore = english::join(english::kMakerWord, " hakkında daha fazlasını öğren:");

// Key 557 has its third and fourth arguments swapped by kOrders, so a loss of 5 in 256 reads "256
// içinde 5 kayıp"; 637 keeps loss first and needs no swap. Key 552 writes the percent sign itself,
// before the number as Turkish does, so the argument must be the bare number. In key 620, \020 and
// \033 are octal escapes for the characters 16 and 27, the ends of a run of twelve digits; reading
// them as decimal would give the wrong characters. The leading \n in 599 and 600 starts the notice
// on a new line after earlier output.
inline constexpr Entry kEntries500[] = {
    {505, "İsteğe bağlı not"},
    {506, "Özel alan ekle"},
    {507, "Kimlik"},
    {508, "Handle'ın SENİN kimliğin — bunların hiçbirini ayarlaman gerekmez."},
    {509, "Avatarı değiştir…"},
    {510, "Bir resmi sürükleyip Qorvat penceresine bırak"},
    {511, "Profil kaydedildi √"},
    {512, "Değişiklik yok"},
    {513, "Bu alan zaten var"},
    {514, "“{}” eklendi"},
    {515, "Ad"},
    {516, "Ulaşım"},
    {517, "Yer"},
    {518, "Kişisel"},
    {519, "İş"},
    {520, "Hassas"},
    {521,
     "işaret = tüm arkadaşlarla paylaşıldı\n"
     "arkadaşa özel ayar onun sayfasında"},
    {522, "Özel"},
    {523, "Tercih edilen ad"},
    {524, "İlk"},
    {525, "Orta"},
    {526, "Soyadı"},
    {527, "Takma ad"},
    {528, "Ön ek"},
    {529, "Son ek"},
    {530, "Kızlık soyadı"},
    {531, "Telaffuz"},
    {532, "E-posta"},
    {533, "Telefon"},
    {534, "Web sitesi"},
    {535, "Diğer mesajlaşma"},
    {536, "Adres"},
    {537, "Enlem / boylam"},
    {538, "Saat dilimi"},
    {539, "Doğum tarihi"},
    {540, "Zamirler"},
    {541, "Cinsiyet"},
    {542, "Diller"},
    {543, "Kısa biyografi"},
    {544, "Kuruluş"},
    {545, "Unvan"},
    {546, "Ulusal kimlik no / TC"},
    {547, "Pasaport"},
    {548, "Sürücü belgesi"},
    {549, "Vergi no"},
    {550, "Acil durum kişisi"},
    {551, "▶︎ kayıt · {}{}"},
    {552, "■ oynatılıyor · %{}"},
    {553, "{}{} · {}{}"},
    {554, "Aç"},
    {555, "‹ Geri"},
    {556, "çözülüyor…"},
    {557, "{} · {} · {} içinde {} kayıp · tampon {}"},
    {558, "burada okumak için çok büyük — bunun yerine kaydedildi"},
    {559, "göndermek için bir dosyayı sohbetin üzerine bırak"},
    {560, "inceleme başarısız: {}"},
    {561, "kasaya yeniden yazılıyor…"},
    {562, "zincirde yeniden gönderildi"},
    {563, "filo üzerinden yeniden itildi (bu cihazda zincir yok)"},
    {564, "cihazlarından getiriliyor…"},
    {565, "şimdi oynatılamıyor (bir dalga mı sürüyor?)"},
    {566, "kayıt saklanıyor…"},
    {567, "{} / {}"},
    {568, "Tümü"},
    {569, "dalgalar"},
    {570, "metin"},
    {571, "kaydedildi → {}"},
    {572, "kaydetme başarısız — günlüğe bak"},
    {573,
     "tamamlanamıyor\n"
     "başka bir kimlik olarak cevap veriyorlar; kaldır ve yeniden ekle"},
    {574, "başka bir cihaz"},
    {575, "{} üzerinde güvenli\nbu cihaza eşitleniyor…"},
    {576, "{} üzerinde güvenliğe alınıyor…"},
    {577,
     "diğer cihazlarından birinde güvenli\n"
     "bu cihaza eşitleniyor…"},
    {578, "… ({} bayt daha uzak makinede)\n{}"},
    {579, "(köprü kabuğu başlatılamadı: {})"},
    {580, "(çıktı yok, exit {})"},
    {581, "{}\n[exit {}]"},
    {582, "(kabuk öldü: {} — sonraki komutta yeni bir oturum)"},
    {583, "(bırakılan dosya {} konumuna inemedi)"},
    {595, "…(önceki çıktı atıldı)\n{}"},
    {596, "O cihaz henüz kardeş olarak bağlanmadı."},
    {597, "kabuk kapandı"},
    {598,
     "…(durdurma alındı — burada hiçbir şey çalışmıyor; bir komut yoldaysa bu makine yeniden "
     "başladı ve akışı kayboldu)"},
    {599,
     "\n"
     "…(Dur'a yanıt yok — istem serbest bırakıldı; komut makinede hâlâ çalışıyor olabilir)"},
    {600,
     "\n"
     "…(akış kayboldu — makine komutun ortasında çevrimdışı oldu; komut orada hâlâ çalışıyor "
     "olabilir. Yeni bir oturum için köprüyü yeniden aç.)"},
    {601, "…(komut iletilemedi — makine onu hiç onaylamadı; istem serbest bırakıldı)"},
    {602, "acil kapatma hazır"},
    {603, english::kMakerWord},
    {604, english::joined(kLearnMore)},
    {605,
     "Qorvat'ın hesabı da parolası da yok. Handle'ın anahtardır: kim olduğunu kanıtlamak için "
     "onu yazarsın ve asla saklanmaz ya da bir yere gönderilmez.\n"
     "Mesaj sunucuları yoktur. Mesajlar bir sohbetin cihazları arasında yol alır ve başka hiçbir "
     "yere inmez, bu yüzden hiçbir şeyin üçüncü bir kopyası yoktur.\n"
     "Bu, silmeyi gerçek kılar. İki kişi bir sohbeti silmeye razı olduğunda, sohbet konuşulmuş "
     "bir sözün gittiği gibi gider. Tek başına silmek diğer kişiye görünür, bu yüzden uzlaşma ve "
     "ihanet her zaman farklı görünür."},
    {606, "rıza"},
    {607,
     "Qorvat'ta her şey rızaya dayanır. Bir arkadaşlık iki imzayla başlar ve iki imzayla biter. "
     "Bir cihaz filona yalnızca iki taraf da onaylarsa katılır.\n"
     "Kovma, kaldırma ya da yönetici yoktur. Kimliğine, kendi anahtarın imzalamadan hiçbir şey "
     "olmaz."},
    {608, "TOKEN"},
    {609,
     "TOKEN, güvendiğin insanlar aracılığıyla kurtarmadır. Her cihazını kaybet, seçtiğin "
     "emanetçiler seni geri getirebilir.\n"
     "Hiçbir emanetçi kimin kurtarmasını tuttuğunu öğrenmez, hiçbir sahip de hangi arkadaşlarının "
     "kendininkini tuttuğunu öğrenmez. Kimsenin tutmadığı bir ad kimseden istenemez ve birbirini "
     "bulamayan emanetçilerin bir araya gelmesi çok daha zordur."},
    {610, "dalga + ışın"},
    {611,
     "Dalga sestir. Işın ışıktır — video, yolda. Qorvat'ın araması yoktur. Bir arama sesini "
     "taşınsın diye üçüncü bir tarafa verir ve herkes kimsenin onu saklamadığını varsaymaya razı "
     "olur — ama artık veri depolama ortamının kendisidir, yani her dijital arama kaydedilir, "
     "yalnızca senin tarafından değil. Dalganın taşıyıcısı, hesabı, ortada bir şirketi yoktur: "
     "sesin cihazların arasında yol alır ve başka hiçbir yere inmez.\n"
     "Her dalga ve ışın dürüstçe kaydedilir: bittiğinde kayıt SENİNDİR; her mesaj ya da e-posta "
     "gibi saklar, siler ya da iletirsin — dalga gönderdiğin kişiye güvendin. Hiç bir Google'a "
     "ya da Meta'ya dokunmamış bir kayıt, onların sunucularında yaşayan bir kayıttan farklı bir "
     "şeydir."},
    {612, "Sürüm {}"},
    {613, "Saat gerçek zamandan {} sapmış (±{})"},
    {614, "Saat — henüz denetlenmedi"},
    {615, "{} nokta {}"},
    {616, "onikilik"},
    {617,
     "anahtarın var olup olmadığını,\n"
     "nerede yaşadığını ya da her şeyin bir şaka olup olmadığını kimse kanıtlayamaz\n"
     "dürüst cevap çözümsüzken\n"
     "zorla cevap alamazsın\n"
     "kusursuz emanetçi, neyin emanetçisi olduğunu\n"
     "anlamaya zorlanamayan kişidir\n"
     "~ anonim"},
    {618, "neden onikilik"},
    {619, "On tabanı nedir"},
    {620,
     "On sembol 0'dan 9'a kadardır. 1'den 10'a değil: on bir basamak değildir, iki basamaktır, "
     "bir bir ve bir sıfır; sıfır da insanların saymayı unuttuğu basamaktır.\n"
     "Bu bir konum sistemidir: bir basamağın değeri durduğu yere bağlıdır ve her konum sağındakinin "
     "on katı değerindedir. 305, üç yüzlük, sıfır onluk ve beş birliktir; sıfır gerçek bir iş "
     "görür, onlar basamağını açık tutar. Taban ondur, çünkü iki elde on parmak vardır.\n"
     "Bunlara Arap rakamları denir ama Hindistan'da icat edildiler. Sıfırı kuralları olan bir "
     "sayı olarak Brahmagupta 628'de yazdı; Fibonacci sistemi 1202'de Avrupa'ya getirdi.\n"
     "Onda sabit hiçbir şey yoktur. Qorvat'ın onikilik tabanında on iki basamak \020'dan "
     "\033'e kadar gider ve her taban kendini bir bir ve bir sıfır olarak yazar."},
    {621,
     "Qorvat onikilik, yani on iki tabanında sayar. On iki tam olarak yarımlara, üçte birlere, "
     "dörtte birlere ve altıda birlere bölünür, bu yüzden insanların gerçekten kullandığı paylar "
     "tek basamakla çıkar: yarım ·Lun, üçte bir ·Tera, dörtte bir ·Ter. Onluk tabanda üçte bir "
     "sonsuza dek tekrar eder.\n"
     "Yukarıdaki düğme, Qorvat'taki her sayıyı onikilik ile onluk arasında değiştirir. Hangisini "
     "seçersen seç, hiçbir şey bozulmaz."},
    {622, "Dil"},
    {623, "Ayarlar"},
    {624, "‹ Geri"},
    {625, "Onikilik"},
    {626, "Onaltılık"},
    {627, "Onluk"},
    {628, "ana dosya aynadan onarıldı · kökler {}, omurgalar {}, dizin düğümleri {}, değer yaprakları {}, oluklar {}"},
    {629, "ayna dosyası ana dosyadan onarıldı · kökler {}, omurgalar {}, dizin düğümleri {}, değer yaprakları {}, oluklar {}"},
    {630, "ana dosya aynadan yeniden kuruluyor · {} / {} blok kopyalandı"},
    {631, "ayna dosyası ana dosyadan yeniden kuruluyor · {} / {} blok kopyalandı"},
    {632, "ana dosya çöktü — ayna dosyası tek başına hizmet veriyor; ana dosyayı yazabilen bir sonraki açılış onu yeniden kurar"},
    {633, "ayna dosyası bırakıldı — ana dosya tek başına hizmet veriyor; bir sonraki açılış aynayı yeniden kurar"},
    {634, "açılıştan açılışa büyüyen bir sayı, o dosyanın bozulmaya devam ettiği anlamına gelir"},
    {635, "Gönderilmedi — henüz etkin bir bağlantı yok. Metnin kutuda duruyor."},
    {636, "⚠ henüz yanıtlanamıyor — {} ile yeniden bağlanılıyor"},
    {637, "gidiş-dönüş {} ms · kayıp {}/{} · tampon {}"},
    {638, "arayüz adımları — p50 {} · p99 {} · en çok {} · en yavaş adım {}"},
};

}  // namespace qorvat::text::translations::turkish
