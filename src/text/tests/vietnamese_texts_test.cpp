// The Vietnamese table: its edge cases, key by key.

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <utf8proc.h>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/text/ui_text_languages.hpp"
#include "text_testing.hpp"
#include "translation_samples.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::glyphs;
using testing::LanguageScope;

// The text that follows the number in key 301. It begins with its own space, so a case puts the
// count directly in front of it. The same tail serves 1 and 21 because the wording does not vary
// with the count.
constexpr std::string_view kAskingToJoin = " thiết bị đang xin gia nhập — gõ các từ của cái đang ở trong tay bạn";

// Each case builds a key with its arguments, asks for the text and compares the whole string, so a
// changed space, dash or quote fails too. Landmark keys are tried on and beside an exact value:
// key 164 gives "một giờ" at 3600 but the empty text at 3599.
TEST(VietnameseTexts, EdgeCases) {
  LanguageScope vietnamese(8);
  // The expected strings below spell their numbers in plain decimal, so the display base has to be
  // 10 for the whole test.
  BaseScope base(10);
  const std::pair<UiTextKey, std::string> cases[] = {
      // One template for every count: the noun after the number never changes.
      {ui_key<92>(1), "1 tin nhắn mới"},
      {ui_key<92>(2), "2 tin nhắn mới"},
      {ui_key<92>(0), "0 tin nhắn mới"},
      {ui_key<80>(1), "1 máy ngang hàng"},
      {ui_key<80>(2), "2 máy ngang hàng"},
      {ui_key<94>(1), "trò chuyện suốt 1 ngày"},
      {ui_key<94>(31), "trò chuyện suốt 31 ngày"},
      {ui_key<95>(1), "danh tính đã ghim từ lần gấp đầu tiên · 1 thiết bị trong đội của họ"},
      {ui_key<239>(1, 5, 0), "1 tin nhắn · 5 đã gửi · 0 đã nhận"},
      {ui_key<437>("r7", 1), "Bản ghi QXD · r7 · 1 dòng · chạm Quay lại để xem danh sách"},
      {ui_key<439>(2, "3 KB"), "2 bản ghi · 3 KB · mới nhất ở dưới cùng · chạm một dòng để xem QXD của nó"},
      {ui_key<301>(1), "1" + std::string(kAskingToJoin)},
      {ui_key<301>(21), "21" + std::string(kAskingToJoin)},
      {ui_key<304>(3), "đang đối chiếu… (3 thiết bị)"},
      {ui_key<93>(1), "1 tin nhắn của bạn đã tới nơi"},
      // The fleet part follows "thiết bị của bạn", or nothing does.
      {ui_key<99>(2, "Mai"), "⚠ 2 lần tìm cách ghi danh thiết bị của bạn vào đội của Mai"},
      {ui_key<99>(1, std::nullopt), "⚠ 1 lần tìm cách ghi danh thiết bị của bạn"},
      {ui_key<88>("2s", false), "đồng hồ lệch — 2s chậm"},
      {ui_key<88>("2s", true), "đồng hồ lệch — 2s nhanh"},
      {ui_key<348>("an", false), "Nhập handle của bạn để xác nhận thu hồi an."},
      {ui_key<348>("an", true),
       "Nhập handle của bạn để xác nhận thu hồi an. CẢNH BÁO: việc này khiến thiết bị bạn đang cầm thành cái "
       "DUY NHẤT có thể khôi phục nó."},
      {ui_key<343>("Bếp"), "Đã giải phóng Bếp — giờ nó có thể gia nhập một danh tính mới."},
      {ui_key<164>(3600), "một giờ"},
      {ui_key<164>(3599), ""},
      {ui_key<164>(7200), ""},
      {ui_key<164>(0), ""},
      {ui_key<164>(31536000), "một năm"},
      {ui_key<164>(31536001), ""},
      {ui_key<164>(-1), ""},
      {ui_key<166>(8), "một byte"},
      {ui_key<166>(16), ""},
      {ui_key<166>(0), ""},
      {ui_key<166>(12), ""},
      {ui_key<112>(13), "một kilobyte"},
      {ui_key<112>(14), ""},
      {ui_key<112>(44), ""},
      {ui_key<130>(-11), "một sợi tóc"},
      {ui_key<130>(91), "vũ trụ quan sát được"},
      {ui_key<130>(39), "Mặt Trời"},
      {ui_key<130>(1), ""},
      {ui_key<130>(-12), ""},
      {ui_key<130>(92), ""},
      {ui_key<174>(6), "đang niêm 12 bí mật vào khóa của họ"},
      {ui_key<174>(11), "đang thử kênh bảo mật"},
      {ui_key<174>(200), "đang thử kênh bảo mật"},
      {ui_key<17>(0), "Bạn"},
      {ui_key<17>(12), "Cơ số"},
      {ui_key<17>(15), ""},
      {ui_key<18>(1), "Giữa hai người"},
      {ui_key<262>(1), "Liên kết"},
      {ui_key<218>(3), "video"},
      {ui_key<218>(10), ""},
      {ui_key<269>(false), "Tắt tiếng"},
      {ui_key<269>(true), "Bật tiếng"},
      {ui_key<350>(true), "Giải phóng — chắc chứ?"},
      {ui_key<551>("a.wav", false), "▶︎ bản thu · a.wav"},
      {ui_key<551>("a.wav", true), "▶︎ bản thu · a.wav — đang lấy về…"},
      {ui_key<553>("a", "b", "c", false), "a b · c — chạm để xem các thao tác"},
      {ui_key<553>("a", "", "c", true), "a · c"},
      {ui_key<615>("Lun", "Zila"), "Zila chấm Lun"},
      {ui_key<615>(std::nullopt, "Zila"), "Zila"},
      {ui_key<297>("Bếp"), "Bếp   · ở gần"},
      {ui_key<299>("mây"), "'mây' không nằm trong các từ đó"},
      {ui_key<225>("Mai"), "tên: “Mai” (tên họ công bố)"},
      {ui_key<102>(3), "3d trước"},
      {ui_key<441>("a", "b", 50), "Nhật ký trên máy · a trên b (50%) · tự hết hạn sau 24–48h"},
      {ui_key<66>(), "ngoài lưới: đang lắng nghe quanh đây..."},
      {ui_key<396>(), "Màu của mỗi bên (tạm thời → cảm quan L≈50%)"},
      {ui_key<619>(), "Cơ số mười là gì"},
      {ui_key<22>(), "Loa tai"},
      {ui_key<23>(), "Loa thoại (chậm hơn)"},
      {ui_key<608>(), "TOKEN"},
      {ui_key<464>("a", "b", "c"), "earpiece trim a stops · route b · rocker c"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch. Several cases share
  // one key id, so the printed texts tell which arguments failed.
  for (const auto& [key, want] : cases) EXPECT_EQ(ui_text(key), want) << "key " << key.id();
  // Keys the table hands to English read exactly as English.
  for (const UiTextKey& key : {ui_key<109>(30), ui_key<134>(), ui_key<584>("x")}) {
    // Compared with the English table's answer instead of a literal, so rewording the English
    // leaves this passing, while giving one of these keys a Vietnamese text that differs fails it.
    EXPECT_EQ(ui_text(key), ui_text_english(key)) << "key " << key.id();
  }
}

// The same keys under bases 12 and 16, where the digits change but the words around them do not.
// For example, 26 reads 1A in base 16 (1·16 + 10), and 256 reads 194 in base 12 (1·144 + 9·12 +
// 4).
TEST(VietnameseTexts, NumbersFollowTheDisplayBase) {
  LanguageScope vietnamese(8);
  struct Case {
    std::uint8_t base;
    UiTextKey key;
    std::string want;
  };
  const Case cases[] = {
      // A count of 0 in base 12 is the table's own "empty".
      {12, ui_key<92>(0), "trống tin nhắn mới"},
      {12, ui_key<80>(0), "trống máy ngang hàng"},
      {12, ui_key<301>(1), glyphs("0") + std::string(kAskingToJoin)},
      {16, ui_key<304>(26), "đang đối chiếu… (1A thiết bị)"},
      {12, ui_key<101>(), "giới hạn tệp đính kèm là " + glyphs("194") + " MB"},
      {12, ui_key<174>(8), "đang trộn cả " + glyphs("10") + " thành một"},
  };
  for (const auto& c : cases) {
    // The keys were built before this scope exists and hold plain values; the digits are chosen
    // when ui_text runs, so the scope must come before that call.
    BaseScope scope(c.base);
    EXPECT_EQ(ui_text(c.key), c.want) << "key " << c.key.id() << " base " << int(c.base);
  }
}

// Key 116 must read the same in all three bases and be borrowed, not assembled for each call.
TEST(VietnameseTexts, FixedTextsWithDozenalDigitsAndNoNumber) {
  LanguageScope vietnamese(8);
  // An owned copy, because the UiText it is taken from ends with each pass of the loop. The base
  // 10 pass fills it, and the 12 and 16 passes are compared with it.
  std::string first;
  for (std::uint8_t b : {10, 12, 16}) {
    BaseScope scope(b);
    const UiText text = ui_text(ui_key<116>());
    EXPECT_TRUE(text.is_borrowed());
    if (first.empty()) first = text.to_string();
    EXPECT_EQ(text.view(), first);
  }
  EXPECT_NE(first.find("hertz"), std::string::npos);
  // The digits here are part of the fixed wording, so they are expected as dozenal glyphs although
  // no base is set at this point. The view is searched within the same expression, while the
  // temporary UiText is still alive.
  EXPECT_NE(ui_text(ui_key<620>()).view().find(glyphs("0") + " tới " + glyphs("E")), std::string_view::npos);
}

// Every tone letter is one precomposed code point: the only non-spacing mark
// the table's own texts hold is the text selector after ▶.
TEST(VietnameseTexts, NoCombiningMarkButTheTextSelector) {
  // Walks the samples of each key code point by code point. A letter such as ế passes as the
  // single U+1EBF; written as e, U+0302 and U+0301 it would fail on both marks.
  LanguageScope vietnamese(8);
  BaseScope base(10);
  for (std::uint16_t id = 0; id < kUiTextKeyCount; ++id) {
    // These keys are answered with English text, which the rule on the table's own texts does not
    // cover.
    if (translations::kShapes[id].kind == translations::Kind::English) continue;
    for (const auto& sample : testing::samples_of(id)) {
      // Kept in a named variable because the view below may point into it.
      const UiText got = ui_text(sample.key);
      const std::string_view text = got.view();
      for (std::size_t at = 0; at < text.size();) {
        utf8proc_int32_t c = 0;
        // Returns the number of bytes read and stores the code point in c; a negative result means
        // invalid UTF-8.
        const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                        static_cast<utf8proc_ssize_t>(text.size() - at), &c);
        // This has to stop the test: a zero would leave the position unchanged and loop forever,
        // and a negative value would wrap when cast to size_t.
        ASSERT_GT(n, 0) << "key " << id;
        at += static_cast<std::size_t>(n);
        const auto category = utf8proc_category(c);
        // All three Unicode mark categories count: non-spacing, spacing and enclosing.
        const bool mark = category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
                          category == UTF8PROC_CATEGORY_ME;
        // U+FE0E, the text selector, is itself a non-spacing mark, so it needs the exception; key
        // 551 has it after ▶.
        EXPECT_TRUE(!mark || c == 0xFE0E) << "key " << id << " holds U+" << std::hex << c;
      }
    }
  }
}

}  // namespace
}  // namespace qorvat::text
