// The Vietnamese table: its words and lists, and its entries by key hundreds
// (vietnamese_000.hpp to vietnamese_500.hpp). Nouns do not change with the
// count, so the count entries leave out the count's word.

#include "translations/catalogue.hpp"
#include "translations/tables.hpp"
#include "vietnamese_000.hpp"
#include "vietnamese_100.hpp"
#include "vietnamese_200.hpp"
#include "vietnamese_300.hpp"
#include "vietnamese_400.hpp"
#include "vietnamese_500.hpp"

namespace qorvat::text::translations::vietnamese {

namespace {

// Kept in English: the wave page, the direct-path notes, the signature lines,
// TOKEN and the maker's word; the rest show only the key's values and units.
constexpr std::uint16_t kKeptInEnglish[] = {
    24,  34,  35,  55,  89,  90,  91,  173, 217, 319, 320, 321, 326, 327, 413, 460, 462, 463, 464, 465,
    466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481, 482, 483, 484, 485,
    486, 487, 488, 489, 532, 567, 581, 603, 608,
};

// The count entries show the count alone; the noun after it is fixed text.
constexpr std::uint16_t kNounInTemplate[] = {80, 95, 99, 239, 437, 439};

// Each flag_set line gives a key a second wording beside its ordinary entry: key 269 is "Tắt
// tiếng" in kEntries200 and "Bật tiếng" here, so the pair must be translated together. Count lists
// such as .peers stay empty because one form serves every number. .new_messages and .days hold the
// same sentence twice, so 1 and 5 read alike whichever slot is picked. The {} in a stage marks
// where its number goes and must survive rewording. Fragments such as .fetching begin with a space
// because they follow other text.
constexpr Words kWords = {
    .plural = PluralFamily::OneForm,
    .flag_set = {{
        {244, "Chạm lần nữa — đuổi họ"},
        {269, "Bật tiếng"},
        {270, "Chạm lần nữa — rời"},
        {289, "Chạm lần nữa — xóa sóng"},
        {290, "Chạm lần nữa — xóa tất cả"},
        {350, "Giải phóng — chắc chứ?"},
        {352, "Duyệt rời đi — chắc chứ?"},
        {353, "Khôi phục — chắc chứ?"},
        {354, "Thu hồi — chắc chứ?"},
        {362, "Thu hồi — chắc chứ?"},
        {367, "Xóa sạch — chắc chứ?"},
        {368, "Giải phóng — chắc chứ?"},
    }},
    .pages = {"Bạn", "Đội", "An ninh", "Khôi phục", "Giao diện", "Thông báo", "Cập nhật", "Chẩn đoán",
              "Ý tưởng", "Két", "Sóng", "Ngôn ngữ", "Cơ số", "Trò chuyện", "Giới thiệu", ""},
    .panel_tabs = {"Giới thiệu", "Giữa hai người", "Quản lý"},
    .molecule_tabs = {"Giới thiệu", "Liên kết", "Quản lý"},
    .attachment_kinds = {"tệp", "ảnh", "ảnh thô", "video", "âm thanh", "văn bản", "mã nguồn", "tệp nén",
                         "chương trình", "tài liệu", ""},
    .stages = {"đang tạo khóa\nđường cong elliptic, loại đã qua thử thách thời gian",
               "đang tạo khóa\nlưới, dựng cho kỷ nguyên lượng tử",
               "đang tạo khóa\ndựa trên mã, loại nhanh nhẹn",
               "đang tạo khóa\ndựa trên mã, loại nặng đô (loại chậm)",
               "đang gửi khóa công khai của mình",
               "đang chờ khóa công khai của họ",
               "đang niêm {} bí mật vào khóa của họ",
               "đang chờ {} bí mật đã niêm của họ",
               "đang trộn cả {} thành một",
               "đã gửi bằng chứng của mình\nđang chờ bằng chứng của họ",
               "đang xác nhận hai bằng chứng khớp nhau",
               "đang thử kênh bảo mật"},
    .sizes = {"một bit", "một byte", "mười sáu byte", "một trăm byte", "một kilobyte", "tám kilobyte",
              "sáu mươi tư kilobyte", "một megabyte", "tám megabyte", "sáu mươi tư megabyte", "một gigabyte",
              "một terabyte"},
    .lengths = {"một sợi tóc", "một con kiến", "một đồng xu", "một bàn tay", "vạch hydro",
                "một con đại bàng đầu trắng", "một con người", "một con cá voi xanh", "một sân bóng đá",
                "một ki-lô-mét, một dặm", "đỉnh Everest", "bán kính Trái Đất", "Mặt Trăng, một giây ánh sáng",
                "Mặt Trời", "một năm ánh sáng", "vũ trụ quan sát được"},
    .durations = {"một giây", "một phút", "một giờ", "một ngày", "một tháng", "một năm"},
    .bit_sizes = {"một byte", "một kilobyte", "một megabyte", "một gigabyte"},
    .peers = {},
    .new_messages = {"{} tin nhắn mới", "{} tin nhắn mới"},
    .days = {"trò chuyện suốt {} ngày", "trò chuyện suốt {} ngày"},
    .fleet_devices = {},
    .attempts = {},
    .messages = {},
    .lines = {},
    .records = {},
    .clock_behind = "chậm",
    .clock_ahead = "nhanh",
    .enrol_fleet = " vào đội của {}",
    .attachment_first = "{} · ",
    .attachment_last = " · {}",
    .revoke_warning = " CẢNH BÁO: việc này khiến thiết bị bạn đang cầm thành cái DUY NHẤT có thể khôi phục nó.",
    .fetching = " — đang lấy về…",
    .attachment_name = " {}",
    .tap_for_actions = " — chạm để xem các thao tác",
    .orders = {},
    .by_count = {},
    .de_elided = {},
    .kept_in_english = kKeptInEnglish,
    .noun_in_template = kNounInTemplate,
};

// Evaluated by the compiler, so a faulty text or list breaks the build instead of showing up on
// screen. The entries are checked together with kWords, whose kKeptInEnglish and kNounInTemplate
// name keys by number. When a text starts or stops being one of those cases, its key number has to
// be added to or removed from the list in the same edit.
static_assert(first_malformed_key(kWords, kEntries000, kEntries100, kEntries200, kEntries300,
                                  kEntries400, kEntries500) == kNoKey);

// Takes the six lists by name, so an entry counts only if its list is passed here; a further list
// of hundreds needs its include, a place in this call and a place in the assertion. Being
// constexpr, the joined value is ready before any dynamic initialisation runs.
constexpr Texts kTexts = dense(kEntries000, kEntries100, kEntries200, kEntries300, kEntries400,
                               kEntries500);

}  // namespace

// The one object this file defines outside the unnamed namespace, pairing the texts looked up by
// key with the words and lists that have no key of their own. Texts come first and words second.
// The names kTexts and kWords can recur in another language's source file without a clash, since
// each pair is private to its own file and the enclosing namespace tells the tables apart.
const Table kTable{kTexts, kWords};

}  // namespace qorvat::text::translations::vietnamese
