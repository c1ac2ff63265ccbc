// The Indonesian table: its edge cases, key by key.

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/text/ui_text_languages.hpp"
#include "text_testing.hpp"
#include "translation_samples.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::glyphs;
using testing::kU64Max;
using testing::LanguageScope;

// The fixed start of key 95's text. It ends in the separator and its space, so the count and its
// noun follow directly.
constexpr std::string_view kIndonesianFirstFold = "identitas terpaku sejak lipatan pertama · ";
// The end of key 439's text, starting with the space after the count. The size "4 KB" is written
// into it, so it fits just those cases that pass the same size to the key.
constexpr std::string_view kIndonesianRecordsTail = " entri · 4 KB · yang terbaru di bawah · ketuk sebuah baris untuk QXD-nya";

TEST(IndonesianTexts, EdgeCases) {
  LanguageScope indonesian(5);
  // ui_text takes just the key, so language and base must both be in force before the loop runs.
  // Base 10 also fixes numbers inside the wording: key 174 with 8 says 12 here.
  BaseScope base(10);
  // Arguments without an entry are answered in two ways. Keys 17, 218 and 112 give an empty text,
  // as do keys 164, 166 and 130, which match exact values: 86400 is a day, 7200 is nothing. Key
  // 174 instead gives 255 the same text as 11.
  const std::pair<UiTextKey, std::string> cases[] = {
      // One noun for every count, 1 included.
      {ui_key<80>(0), "0 rekan"},
      {ui_key<80>(1), "1 rekan"},
      {ui_key<80>(2), "2 rekan"},
      {ui_key<80>(kU64Max), "18446744073709551615 rekan"},
      {ui_key<92>(1), "1 pesan baru"},
      {ui_key<92>(2), "2 pesan baru"},
      {ui_key<94>(1), "mengobrol selama 1 hari"},
      {ui_key<94>(0), "mengobrol selama 0 hari"},
      {ui_key<95>(1), std::string(kIndonesianFirstFold) + "1 perangkat di armadanya"},
      {ui_key<95>(3), std::string(kIndonesianFirstFold) + "3 perangkat di armadanya"},
      {ui_key<99>(1, std::nullopt), "⚠ 1 percobaan mendaftarkan perangkatmu"},
      {ui_key<99>(2, "D'Arcy"), "⚠ 2 percobaan mendaftarkan perangkatmu ke armada D'Arcy"},
      {ui_key<239>(1, 1, 0), "1 pesan · 1 terkirim · 0 diterima"},
      {ui_key<239>(2, 5, 1), "2 pesan · 5 terkirim · 1 diterima"},
      {ui_key<437>("r", 1), "Entri QXD · r · 1 baris · ketuk Kembali untuk daftarnya"},
      {ui_key<437>("r", 2), "Entri QXD · r · 2 baris · ketuk Kembali untuk daftarnya"},
      {ui_key<439>(1, "4 KB"), "1" + std::string(kIndonesianRecordsTail)},
      {ui_key<439>(0, "4 KB"), "0" + std::string(kIndonesianRecordsTail)},
      // Names go in unchanged, with no preposition or suffix of their own.
      {ui_key<311>("Ani"), "Menambahkan Ani…"},
      {ui_key<347>("Ani"), "Ketik handle-mu untuk memastikan pemulihan Ani."},
      {ui_key<415>("beta"), "Memeriksa beta…"},
      {ui_key<424>("beta", "2.0"), "Memasang beta 2.0…"},
      {ui_key<348>("ph", false), "Ketik handle-mu untuk memastikan pencabutan ph."},
      {ui_key<348>("ph", true),
       "Ketik handle-mu untuk memastikan pencabutan ph. PERINGATAN: ini menyisakan perangkat yang ada di "
       "tanganmu sebagai SATU-SATUNYA yang bisa memulihkannya."},
      {ui_key<88>("2s", false), "jam meleset — 2s lebih lambat"},
      {ui_key<88>("2s", true), "jam meleset — 2s lebih cepat"},
      {ui_key<17>(12), "Basis"},
      {ui_key<17>(15), ""},
      {ui_key<18>(1), "Antara kalian"},
      {ui_key<262>(1), "Ikat"},
      {ui_key<218>(2), "gambar mentah"},
      {ui_key<218>(10), ""},
      {ui_key<174>(8), "menggabungkan semua 12 menjadi satu"},
      {ui_key<174>(11), "menguji kanal amannya"},
      {ui_key<174>(255), "menguji kanal amannya"},
      {ui_key<164>(86400), "satu hari"},
      {ui_key<164>(7200), ""},
      {ui_key<164>(0), ""},
      {ui_key<166>(8), "satu byte"},
      {ui_key<166>(16), ""},
      {ui_key<112>(3), "satu byte"},
      {ui_key<112>(4), ""},
      {ui_key<112>(44), ""},
      {ui_key<130>(0), "garis hidrogen"},
      {ui_key<130>(39), "Matahari"},
      {ui_key<130>(24), "jari-jari Bumi"},
      {ui_key<130>(-12), ""},
      {ui_key<130>(1), ""},
      {ui_key<130>(92), ""},
      {ui_key<297>("tab"), "tab   · di dekat sini"},
      {ui_key<299>("apel"), "'apel' bukan salah satu katanya"},
      {ui_key<551>("a.wav", true), "▶︎ rekaman · a.wav — mengambil…"},
      {ui_key<553>("a", "b", "c", false), "a b · c — ketuk untuk tindakan"},
      {ui_key<615>("Lun", "Zila"), "Zila titik Lun"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      {ui_key<578>(0, "t"), "… (0 byte sebelumnya ada di host)\nt"},
      {ui_key<23>(), "Earpiece (lebih lambat)"},
      {ui_key<22>(), "Speaker telinga"},
      {ui_key<21>(), "Speaker"},
      {ui_key<430>("3 KB"), "Log: 3 KB"},
      {ui_key<604>(), "pelajari lebih lanjut tentang velmask di"},
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
}

TEST(IndonesianTexts, NumbersFollowTheDisplayBase) {
  LanguageScope indonesian(5);
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  // Two kinds of number meet here. In base 12 a count is shown as its base-two logarithm, so 1
  // becomes the digit 0 (2^0 = 1), and 0, which has no logarithm, becomes a word. Numbers
  // belonging to the wording are plain dozenal: 194 is 1*144 + 9*12 + 4 = 256, and 10 is twelve.
  const Case cases[] = {
      // A count of 0 in base 12 is "kosong", with the same noun.
      {12, ui_key<80>(0), "kosong rekan"},
      {12, ui_key<92>(0), "kosong pesan baru"},
      // A count of 1 is the count itself, formatted in the base.
      {12, ui_key<92>(1), glyphs("0") + " pesan baru"},
      {16, ui_key<92>(1), "1 pesan baru"},
      {12, ui_key<101>(), "batas lampiran adalah " + glyphs("194") + " MB"},
      {12, ui_key<174>(6), "menyegel " + glyphs("10") + " rahasia ke kunci mereka"},
  };
  for (const auto& c : cases) {
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

// No text the language writes itself puts a space before a semicolon (the
// shared lint checks colons, question and exclamation marks).
TEST(IndonesianTexts, NoSpaceBeforeASemicolon) {
  LanguageScope indonesian(5);
  BaseScope base(10);
  // The counter has 16 bits, so the key count must stay at or below 65535; above that, id would
  // wrap to 0 and the loop would not end.
  for (std::uint16_t id = 0; id < kUiTextKeyCount; ++id) {
    for (const auto& sample : testing::samples_of(id)) {
      // The UiText is a temporary that lives to the end of this expression, so its view can be
      // searched here but must not be kept. The match is on the plain ASCII space.
      EXPECT_EQ(ui_text(sample.key).view().find(" ;"), std::string_view::npos) << "key " << id;
    }
  }
}

TEST(IndonesianTexts, FixedTextsWithDozenalDigitsAndNoNumber) {
  LanguageScope indonesian(5);
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    EXPECT_TRUE(text.is_borrowed());
    // The base 10 pass fills this and the later bases are compared with it. It is an owned copy
    // because text ends with its loop pass.
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  EXPECT_NE(ui_text(ui_key<620>()).view().find("dari " + glyphs("0") + " sampai " + glyphs("E")),
            std::string_view::npos);
}

}  // namespace
}  // namespace qorvat::text
