// The Turkish table: its words and lists, and its entries by key hundreds
// (turkish_000.hpp to turkish_500.hpp). A noun after a number stays singular,
// so every count shows one form.

#include "translations/catalogue.hpp"
#include "translations/tables.hpp"
#include "turkish_000.hpp"
#include "turkish_100.hpp"
#include "turkish_200.hpp"
#include "turkish_300.hpp"
#include "turkish_400.hpp"
#include "turkish_500.hpp"

namespace qorvat::text::translations::turkish {

namespace {

// Kept in English: the direct-path notes, the signature lines and the wave
// page's hearing, voice and last-wave texts; the rest are the same word in
// both languages, or show only the key's values.
constexpr std::uint16_t kKeptInEnglish[] = {
    24,  34,  35,  55,  173, 217, 249, 319, 320, 321, 326, 327, 413, 460, 462, 463, 464, 465,
    466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481, 482, 483,
    484, 485, 486, 487, 488, 489, 567, 581, 603, 608,
};

// The fleet part leads key 99; 256 comes before the loss in keys 167 and 557.
constexpr ArgOrder kOrders[] = {
    {99, {3, 1, 2}},
    {167, {1, 3, 2, 4}},
    {557, {1, 2, 4, 3, 5}},
};

// The fields follow the order in which Words declares them, which designated initialisers require,
// so moving a line stops the build. A flag_set text is a second wording for a key that also has a
// plain one in the entry lists: key 244 is "Kov" there and "Tekrar dokun — kov" here, so a change
// of verb belongs in both places. The paired count forms are equal because OneForm needs no
// separate plural; edit both halves together. Leading and trailing spaces, as in enrol_fleet and
// fetching, are part of the text. The seventh to ninth stages each carry one {} for a number.
constexpr Words kWords = {
    .plural = PluralFamily::OneForm,
    .flag_set = {{
        {244, "Tekrar dokun — kov"},
        {269, "Sesi aç"},
        {270, "Bir daha dokun — ayrıl"},
        {289, "Tekrar dokun — dalgaları temizle"},
        {290, "Tekrar dokun — hepsini temizle"},
        {350, "Serbest bırak — emin misin?"},
        {352, "Ayrılmayı onayla — emin misin?"},
        {353, "Yasağı kaldır — emin misin?"},
        {354, "Yasakla — emin misin?"},
        {362, "Yasakla — emin misin?"},
        {367, "Her şeyi sil — emin misin?"},
        {368, "Serbest bırak — emin misin?"},
    }},
    .pages = {"Sen", "Filo", "Güvenlik", "Kurtarma", "Görünüm", "Bildirimler", "Güncellemeler", "Tanılama",
              "Fikirler", "Kasa", "Dalga", "Dil", "Taban", "Sohbetler", "Hakkında", ""},
    .panel_tabs = {"Hakkında", "Aranızda", "Yönet"},
    .molecule_tabs = {"Hakkında", "Bağla", "Yönet"},
    .attachment_kinds = {"dosya", "resim", "ham resim", "video", "ses", "metin", "kod", "arşiv", "program",
                         "belge", ""},
    .stages = {"anahtarlar yapılıyor\neliptik eğriler, zamanla sınanmış olanlar",
               "anahtarlar yapılıyor\nkafesler, kuantum çağı için yapılmış",
               "anahtarlar yapılıyor\nkod tabanlı, çevik olan",
               "anahtarlar yapılıyor\nkod tabanlı, ağır olan (yavaş olan)",
               "açık anahtarlarımız gönderiliyor",
               "onların açık anahtarları bekleniyor",
               "{} sır onların anahtarlarına kilitleniyor",
               "onların kilitlediği {} sır bekleniyor",
               "{} sırrın hepsi tek bir sırda birleştiriliyor",
               "kanıtımız gönderildi\nonlarınki bekleniyor",
               "iki kanıtın eşleştiği doğrulanıyor",
               "güvenli kanal sınanıyor"},
    .sizes = {"bir bit", "bir bayt", "on altı bayt", "yüz bayt", "bir kilobayt", "sekiz kilobayt",
              "altmış dört kilobayt", "bir megabayt", "sekiz megabayt", "altmış dört megabayt", "bir gigabayt",
              "bir terabayt"},
    .lengths = {"bir saç teli", "bir karınca", "bir madeni para", "bir el", "hidrojen çizgisi", "bir kel kartal",
                "bir insan", "bir mavi balina", "bir futbol sahası", "bir kilometre, bir mil", "Everest",
                "Dünya'nın yarıçapı", "Ay, bir ışık saniyesi", "Güneş", "bir ışık yılı", "gözlemlenebilir evren"},
    .durations = {"bir saniye", "bir dakika", "bir saat", "bir gün", "bir ay", "bir yıl"},
    .bit_sizes = {"bir bayt", "bir kilobayt", "bir megabayt", "bir gigabayt"},
    // The noun after a count, the same for every count.
    .peers = {"eş", "eş"},
    .new_messages = {"{} yeni mesaj", "{} yeni mesaj"},
    .days = {"{} gün boyunca sohbet", "{} gün boyunca sohbet"},
    .fleet_devices = {"cihaz", "cihaz"},
    .attempts = {"deneme", "deneme"},
    .messages = {"mesaj", "mesaj"},
    .lines = {"satır", "satır"},
    .records = {"girdi", "girdi"},
    .clock_behind = "geri",
    .clock_ahead = "ileri",
    .enrol_fleet = "{} adlı kişinin filosuna ",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " UYARI: bundan sonra yasağı kaldırabilecek TEK cihaz, elinde tuttuğun bu cihaz olur.",
    .fetching = " — getiriliyor…",
    .attachment_name = " {}",
    .tap_for_actions = " — işlemler için dokun",
    .orders = kOrders,
    .by_count = {},
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
};

// Runs during compilation: if first_malformed_key returns a key instead of kNoKey, the build
// stops, so a bad entry can't reach a running program. It takes kWords as well as the entries
// because the two refer to the same keys, for instance through flag_set, orders and
// kept_in_english. The six arrays here are the same six, in the same order, that dense receives
// below. A further array has to be added to both calls; added only to dense, it would be shown
// without having been checked.
static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

// Folds the six entry lists into one Texts value. The lists are sparse, for example with nothing
// at 109, 112 or 134 to 158, so an entry's position in its array isn't its key; the number written
// in each entry is what places it. Being constexpr, the merge is done by the compiler and costs
// nothing at startup, and no other static initialiser can run before it is ready.
constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

// The one name here that other source files can link to, since kTexts and kWords sit in the
// unnamed namespace. A const at namespace scope has internal linkage by default; the extern
// declaration in tables.hpp, included above, is what gives this one external linkage. Without that
// include this file would still compile, but users of turkish::kTable would fail to link. Both
// arguments have static storage, so they last as long as the table does.
const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::turkish
