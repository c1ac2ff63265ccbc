// The Turkish table: its argument orders, its one form for every count and
// its edge cases, key by key.

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/text/ui_text_languages.hpp"
#include "text_testing.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::glyphs;
using testing::LanguageScope;

// Rows pair a key with the whole text it must give, so a new wording in the Turkish table needs
// the same change here. They also fix what happens past the end of a range. Key 174 reads 200 as
// it reads 11, its last step, while key 17 at 15 and key 130 at -12 and 92 give an empty text.
TEST(TurkishTexts, EdgeCases) {
  LanguageScope turkish(9);
  // The expected texts hold decimal numbers, so base 10 must be in force for the lookups at the
  // end: in base 16 the 256 of key 167 would read 100.
  BaseScope base(10);
  // Keys 164, 166 and 112 answer exact values and do not round to the nearest one: 3600 gives "bir
  // saat", but 3599 and 7200 give nothing.
  const std::pair<UiTextKey, std::string> cases[] = {
      // Without an owner the first placeholder stays empty; the count comes second.
      {ui_key<99>(3, std::nullopt), "⚠ cihazını kaydetmek için 3 deneme yapıldı"},
      {ui_key<99>(1, "Ayşe"), "⚠ cihazını Ayşe adlı kişinin filosuna kaydetmek için 1 deneme yapıldı"},
      // 256 stands before the loss: the loss is counted within it.
      {ui_key<167>("iyi", "3", "40ms"), "son dalga — bağlantı iyi · 256 içinde 3 kayıp · tampon 40ms"},
      {ui_key<557>("LAN", "Opus", "3", "40ms"), "LAN · Opus · 256 içinde 3 kayıp · tampon 40ms"},
      // The percent sign before the number.
      {ui_key<441>("1 MB", "8 MB", 12),
       "Cihazdaki günlük · 1 MB / 8 MB (%12) · 24–48 saat içinde kendiliğinden silinir"},
      {ui_key<552>(40), "■ oynatılıyor · %40"},
      // One form for every count.
      {ui_key<92>(1), "1 yeni mesaj"},
      {ui_key<92>(2), "2 yeni mesaj"},
      {ui_key<94>(1), "1 gün boyunca sohbet"},
      {ui_key<94>(5), "5 gün boyunca sohbet"},
      {ui_key<80>(1), "1 eş"},
      {ui_key<80>(0), "0 eş"},
      {ui_key<95>(2), "kimlik ilk katlanmadan beri sabit · filosunda 2 cihaz"},
      {ui_key<239>(4, 3, 1), "4 mesaj · 3 gönderildi · 1 alındı"},
      {ui_key<437>("A", 1), "QXD girdisi · A · 1 satır · liste için Geri'ye dokun"},
      {ui_key<439>(7, "3 MB"), "7 girdi · 3 MB · en yenisi en altta · QXD'sini görmek için bir satıra dokun"},
      {ui_key<301>(1), "1 cihaz katılmak istiyor — elindekinin kelimelerini yaz"},
      {ui_key<304>(5), "eşleştiriliyor… (5 cihaz)"},
      // Units straight after the number.
      {ui_key<89>(3), "3sa"},
      {ui_key<90>(3), "3dk"},
      {ui_key<91>(3), "3sn"},
      {ui_key<102>(3), "3g önce"},
      {ui_key<428>(), "Sert günlükler — bu cihaz, 24 saat (her satır diske yazılır)"},
      {ui_key<88>("2sn", true), "saat sapmış — 2sn ileri"},
      {ui_key<88>("2sn", false), "saat sapmış — 2sn geri"},
      {ui_key<347>("tablet"), "tablet adlı cihazın yasağını kaldırmayı onaylamak için handle'ını yaz."},
      {ui_key<348>("tablet", true),
       "tablet adlı cihazı yasaklamayı onaylamak için handle'ını yaz. UYARI: bundan sonra yasağı "
       "kaldırabilecek TEK cihaz, elinde tuttuğun bu cihaz olur."},
      {ui_key<348>("tablet", false), "tablet adlı cihazı yasaklamayı onaylamak için handle'ını yaz."},
      {ui_key<553>("📎", "", "2 MB", true), "📎 · 2 MB"},
      {ui_key<553>("📎", "a.txt", "2 MB", false), "📎 a.txt · 2 MB — işlemler için dokun"},
      {ui_key<551>("2 MB", true), "▶︎ kayıt · 2 MB — getiriliyor…"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      {ui_key<615>("Lun", "Zila"), "Zila nokta Lun"},
      // Turkish capitals: İ for i, I for ı.
      {ui_key<12>(), "İptal"},
      {ui_key<28>(), "📹 Işın"},
      {ui_key<421>(), "İndiriliyor"},
      {ui_key<202>(), "ayrılmak istiyor — YENİ BİR SAHİBE gidiyor (onaylamak donanımı da serbest bırakır)"},
      {ui_key<100>(),
       "mesaj kaydedilMEDİ — depolama yazmayı reddetti; yeniden gönderim onu kaydedene dek soluk kalır"},
      {ui_key<546>(), "Ulusal kimlik no / TC"},
      {ui_key<619>(), "On tabanı nedir"},
      {ui_key<396>(), "Taraf renkleri (geçici → algısal L≈50%)"},
      {ui_key<269>(false), "Sessize al"},
      {ui_key<269>(true), "Sesi aç"},
      {ui_key<17>(0), "Sen"},
      {ui_key<17>(15), ""},
      {ui_key<218>(10), ""},
      {ui_key<174>(11), "güvenli kanal sınanıyor"},
      {ui_key<174>(200), "güvenli kanal sınanıyor"},
      {ui_key<174>(6), "12 sır onların anahtarlarına kilitleniyor"},
      {ui_key<164>(3600), "bir saat"},
      {ui_key<164>(3599), ""},
      {ui_key<164>(7200), ""},
      {ui_key<164>(0), ""},
      {ui_key<164>(31536000), "bir yıl"},
      {ui_key<164>(31536001), ""},
      {ui_key<166>(8), "bir bayt"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<166>(12), ""},
      {ui_key<112>(13), "bir kilobayt"},
      {ui_key<112>(14), ""},
      {ui_key<112>(44), ""},
      {ui_key<130>(-11), "bir saç teli"},
      {ui_key<130>(91), "gözlemlenebilir evren"},
      {ui_key<130>(1), ""},
      {ui_key<130>(-12), ""},
      {ui_key<130>(92), ""},
      // Kept in English: English answers them.
      {ui_key<463>(), "This device's hearing"},
      {ui_key<109>(30), "a second"},
  };
  // Several rows share a key, so the id alone does not tell which row failed; the two texts
  // printed with it do.
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

// The same Turkish texts under other display bases. Zero in base 12 becomes the word "boş" in
// front of the noun, and the noun keeps the one form it has for every count.
TEST(TurkishTexts, NumbersFollowTheDisplayBase) {
  LanguageScope turkish(9);
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // The 256 inside keys 167 and 557 is converted as well: it is 100 in base 16 and 194 in base 12,
  // since 1 × 144 + 9 × 12 + 4 = 256. The 12 of key 174 becomes 10 in base 12.
  const Case cases[] = {
      {12, ui_key<92>(0), "boş yeni mesaj"},
      {12, ui_key<80>(0), "boş eş"},
      {12, ui_key<174>(6), glyphs("10") + " sır onların anahtarlarına kilitleniyor"},
      {16, ui_key<167>("iyi", "3", "40ms"), "son dalga — bağlantı iyi · 100 içinde 3 kayıp · tampon 40ms"},
      {12, ui_key<557>("a", "b", "3", "4"), "a · b · " + glyphs("194") + " içinde 3 kayıp · tampon 4"},
  };
  for (const auto& c : cases) {
    // The keys were built before this scope opened, yet their numbers must come out in its base,
    // because conversion happens when ui_text runs. The lookup therefore has to stay inside the
    // scope.
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

// Digits written into a fixed text are part of its wording, so the display base must not touch
// them.
TEST(TurkishTexts, FixedTextsWithDozenalDigitsAndNoNumber) {
  LanguageScope turkish(9);
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    EXPECT_TRUE(text.is_borrowed());
    // The copy is needed because text ends with each pass of the loop, while first has to last
    // until the other bases have been compared with it.
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  // The UiText itself is gone after this statement, so the view may be used below only because a
  // borrowed text lives in storage outside it. Were key 620 ever formatted, the UiText would have
  // to be kept in a variable.
  const std::string_view digits = ui_text(ui_key<620>()).view();
  // No base scope is open here. The glyphs must be in the wording itself, each followed directly
  // by an apostrophe and its Turkish ending.
  EXPECT_NE(digits.find(glyphs("0") + "'dan " + glyphs("E") + "'e"), std::string_view::npos);
}

}  // namespace
}  // namespace qorvat::text
