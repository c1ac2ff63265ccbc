/*
 * Holds Vietnamese wording for keys 505 to 638 as a compile-time array of number and text pairs.
 * One row, key 604, is not a plain literal: kLearnMore joins its pieces first and the row then
 * takes the finished text from it, which is why the English parts header is included and why
 * kLearnMore stands before the array. The rows span the 500s and the 600s, two blocks that
 * ui_text_english likewise sends to a single function, keys_500. Numbers ascend without repeats,
 * and some, such as 532 and 584 to 594, have no row.
 */
#pragma once
// Vietnamese interface texts, keys 500 to 627.

#include "translations/frame.hpp"
#include "../../ui_text_english_parts.hpp"

namespace qorvat::text::translations::vietnamese {

// Builds the sentence around english::kMakerWord, so that word is spelled in one place and this
// text follows it when it changes. The two literals carry their own spaces on the sides that face
// the word. As a namespace-scope variable the joined text lives for the whole run, so a row may
// refer to its characters; a temporary could not offer that. It has to be constexpr and declared
// first, because the constant initializer of kEntries500 reads it. The name english is found by
// searching outward from this namespace to qorvat::text.
inline constexpr auto kLearnMore = english::join("tìm hiểu thêm về ", english::kMakerWord, " tại");

// Rows 599 and 600 open with a line break, which puts their message on a fresh line after any text
// that precedes it. In row 620 the escapes are octal and name the dozenal digit characters: digit
// d is character 16 + d, so \020 is zero and \033, which is 27, is eleven. An octal escape ends
// after three digits, so a following character cannot join it. The fractions in row 621 are
// twelfths: .Lun is 6/12, .Tera 4/12 and .Ter 3/12. Row 628 takes five values and row 637 four,
// told apart by order alone.
inline constexpr Entry kEntries500[] = {
    {505, "Ghi chú tùy chọn"},
    {506, "Thêm một trường tùy chỉnh"},
    {507, "Danh tính"},
    {508,
     "Handle của bạn CHÍNH LÀ danh tính của bạn — bạn không phải thiết lập gì trong "
     "số này."},
    {509, "Đổi avatar…"},
    {510, "Kéo & thả một ảnh vào cửa sổ Qorvat"},
    {511, "Đã lưu hồ sơ √"},
    {512, "Không có thay đổi"},
    {513, "Trường đó đã có rồi"},
    {514, "Đã thêm “{}”"},
    {515, "Tên"},
    {516, "Liên lạc"},
    {517, "Nơi chốn"},
    {518, "Cá nhân"},
    {519, "Công việc"},
    {520, "Nhạy cảm"},
    {521,
     "đánh dấu = chia sẻ với mọi bạn bè\n"
     "tùy chỉnh cho từng người trên trang của họ"},
    {522, "Tùy chỉnh"},
    {523, "Tên ưa dùng"},
    {524, "Tên"},
    {525, "Tên đệm"},
    {526, "Họ"},
    {527, "Biệt danh"},
    {528, "Danh xưng"},
    {529, "Hậu tố"},
    {530, "Họ thời con gái"},
    {531, "Cách phát âm"},
    {533, "Điện thoại"},
    {534, "Trang web"},
    {535, "Nhắn tin khác"},
    {536, "Địa chỉ"},
    {537, "Vĩ độ / kinh độ"},
    {538, "Múi giờ"},
    {539, "Ngày sinh"},
    {540, "Đại từ nhân xưng"},
    {541, "Giới tính"},
    {542, "Ngôn ngữ"},
    {543, "Tiểu sử ngắn"},
    {544, "Tổ chức"},
    {545, "Chức danh"},
    {546, "Số định danh / SSN"},
    {547, "Hộ chiếu"},
    {548, "Giấy phép lái xe"},
    {549, "Mã số thuế"},
    {550, "Liên hệ khẩn cấp"},
    {551, "▶︎ bản thu · {}{}"},
    {552, "■ đang phát · {}%"},
    {553, "{}{} · {}{}"},
    {554, "Mở"},
    {555, "‹ Quay lại"},
    {556, "đang giải mã…"},
    {557, "{} · {} · mất {} trên {} · đệm {}"},
    {558, "quá lớn để đọc ở đây — đã lưu thay vào đó"},
    {559, "thả một tệp vào cuộc trò chuyện để gửi nó"},
    {560, "soi thất bại: {}"},
    {561, "đang ghi lại vào két…"},
    {562, "đã gửi lại trên chuỗi"},
    {563, "đã đẩy lại qua đội (thiết bị này không có chuỗi)"},
    {564, "đang lấy về từ các thiết bị của bạn…"},
    {565, "không phát được lúc này (đang có sóng?)"},
    {566, "đang giữ bản thu…"},
    {568, "Tất cả"},
    {569, "sóng"},
    {570, "văn bản"},
    {571, "đã lưu → {}"},
    {572, "lưu thất bại — xem nhật ký"},
    {573,
     "không hoàn tất được\n"
     "họ trả lời bằng một danh tính khác; hãy gỡ rồi thêm lại"},
    {574, "một thiết bị khác"},
    {575,
     "đã bảo mật trên {}\n"
     "đang đồng bộ về thiết bị này…"},
    {576, "đang bảo mật trên {}…"},
    {577,
     "đã bảo mật trên một thiết bị khác của bạn\n"
     "đang đồng bộ về thiết bị này…"},
    {578,
     "… ({} byte trước đó ở máy đầu kia)\n"
     "{}"},
    {579, "(shell của cầu nối không khởi động được: {})"},
    {580, "(không có kết xuất, exit {})"},
    {582, "(shell đã chết: {} — lệnh kế tiếp sẽ mở một phiên mới)"},
    {583, "(tệp đã thả không thể hạ cánh vào {})"},
    {595,
     "…(đã bỏ phần kết xuất trước đó)\n"
     "{}"},
    {596, "Thiết bị đó chưa được buộc vào làm anh em."},
    {597, "shell đã thoát"},
    {598,
     "…(đã nhận stop — không có gì đang chạy ở đây; nếu có lệnh đang chạy dở, máy chủ "
     "này đã khởi động lại và luồng của nó đã mất)"},
    {599,
     "\n"
     "…(không có phản hồi cho Stop — đã nhả dấu nhắc; lệnh có thể vẫn đang chạy trên "
     "máy chủ)"},
    {600,
     "\n"
     "…(mất luồng — máy chủ ngoại tuyến giữa chừng lệnh; nó có thể vẫn đang chạy ở "
     "đó. Hãy mở lại cầu nối để có phiên mới.)"},
    {601,
     "…(không chuyển được lệnh — máy chủ chưa từng xác nhận nó; đã nhả dấu "
     "nhắc)"},
    {602, "killswitch sẵn sàng"},
    {604, english::joined(kLearnMore)},
    {605,
     "Qorvat không có tài khoản và không có mật khẩu. Handle của bạn là chìa khóa: "
     "bạn gõ nó để chứng minh bạn là ai, và nó không bao giờ được lưu hay gửi đi đâu "
     "cả.\n"
     "Không có máy chủ tin nhắn. Tin nhắn đi giữa các thiết bị trong một cuộc trò "
     "chuyện và không dừng ở đâu khác, nên không tồn tại bản sao thứ ba của bất cứ "
     "thứ gì.\n"
     "Điều đó làm cho việc xóa là thật. Khi cả hai người đồng ý xóa một cuộc trò "
     "chuyện, nó biến mất như một cuộc nói chuyện đã qua. Xóa một mình thì người kia "
     "sẽ thấy, nên đồng thuận và phản bội luôn trông khác nhau."},
    {606, "đồng thuận"},
    {607,
     "Mọi thứ trong Qorvat đều dựa trên đồng thuận. Một tình bạn bắt đầu bằng hai chữ "
     "ký và kết thúc bằng hai chữ ký. Một thiết bị chỉ gia nhập đội của bạn khi cả "
     "hai bên duyệt.\n"
     "Không có trục xuất, không có gỡ bỏ, và không có quản trị viên. Không có gì xảy "
     "ra với danh tính của bạn nếu khóa của chính bạn không ký nó."},
    {609,
     "TOKEN là khôi phục qua những người bạn tin. Mất mọi thiết bị thì những người "
     "giữ hộ bạn đã chọn có thể đưa bạn trở lại.\n"
     "Không người giữ hộ nào biết họ đang giữ phần khôi phục của ai, và không chủ sở "
     "hữu nào biết bạn bè nào giữ phần của mình. Một cái tên không ai giữ thì không "
     "thể bị đòi từ họ, và những người giữ hộ không tìm được nhau thì khó thông đồng "
     "hơn nhiều."},
    {610, "sóng + chùm"},
    {611,
     "Sóng là giọng nói. Chùm là ánh sáng — video, sắp có. Qorvat không có cuộc gọi. "
     "Một cuộc gọi trao giọng nói của bạn cho bên thứ ba chuyên chở, và ai cũng đồng "
     "ý giả vờ rằng không ai giữ lại nó — nhưng dữ liệu giờ là phương tiện lưu trữ, "
     "nên mọi cuộc gọi số CHÍNH LÀ một bản ghi, chỉ là không phải của bạn. Một sóng "
     "không có nhà mạng, không có tài khoản, không có công ty ở giữa: giọng nói của "
     "bạn đi giữa các thiết bị của bạn và không dừng ở đâu khác.\n"
     "Mỗi sóng và chùm đều được ghi lại một cách trung thực: khi nó kết thúc, bản thu "
     "là CỦA BẠN để giữ, xóa, hay chuyển tiếp, như mọi tin nhắn hay email — bạn đã "
     "tin người mà bạn gửi sóng. Một bản thu chưa từng chạm vào Google hay Meta là "
     "thứ khác hẳn với một bản thu nằm trên máy chủ của họ."},
    {612, "Phiên bản {}"},
    {613, "Đồng hồ lệch {} so với giờ thật (±{})"},
    {614, "Đồng hồ — chưa kiểm tra"},
    {615, "{} chấm {}"},
    {616, "thập nhị phân"},
    {617,
     "không ai xác định được chìa khóa có tồn tại không,\n"
     "nó nằm ở đâu, hay toàn bộ chuyện này có phải chỉ là trò đùa\n"
     "bạn không thể tra khảo ra một câu trả lời\n"
     "khi câu trả lời thật thà là không thể giải đáp\n"
     "người giữ hộ hoàn hảo là người không thể bị khiến\n"
     "cho hiểu mình đang giữ hộ thứ gì\n"
     "~ khuyết danh"},
    {618, "vì sao thập nhị phân"},
    {619, "Cơ số mười là gì"},
    {620,
     "Cách viết số của chúng ta là theo vị trí: giá trị của một chữ số tùy vào chỗ nó "
     "đứng, và mỗi vị trí đáng giá gấp cơ số lần vị trí bên phải nó. Ở cơ số mười có "
     "mười ký hiệu, từ 0 tới 9; mười không phải là một chữ số mà là hai, một và "
     "không, và số không giữ chỗ trống cho hàng chục.\n"
     "Ở cơ số mười hai có mười hai ký hiệu, từ \020 tới \033, nên ta chỉ nhớ sang "
     "hàng tiếp theo khi đếm tới mười hai. Mọi cơ số đều tự viết mình là một và "
     "không, vì thế một cơ số được gọi theo số ký hiệu của nó chứ không theo cách nó "
     "viết 10."},
    {621,
     "Qorvat đếm theo thập nhị phân, cơ số mười hai. Mười hai chia hết cho hai, ba, "
     "bốn và sáu, nên những phần người ta thật sự dùng đều ra một chữ số: một nửa là "
     ".Lun, một phần ba là .Tera, một phần tư là .Ter. Ở cơ số mười, một phần ba lặp "
     "lại mãi mãi.\n"
     "Các nút ở trên chuyển mọi con số trong qorvat giữa thập nhị phân và thập phân. "
     "Không có gì hỏng dù bạn chọn cái nào."},
    {622, "Ngôn ngữ"},
    {623, "Cài đặt"},
    {624, "‹ Quay lại"},
    {625, "Thập nhị phân"},
    {626, "Thập lục phân"},
    {627, "Số Ả Rập"},
    {628, "tệp chính được sửa từ bản gương · gốc {}, sống {}, nút chỉ mục {}, lá giá trị {}, rãnh {}"},
    {629, "tệp gương được sửa từ tệp chính · gốc {}, sống {}, nút chỉ mục {}, lá giá trị {}, rãnh {}"},
    {630, "dựng lại tệp chính từ bản gương · đã chép {} trên {} khối"},
    {631, "dựng lại tệp gương từ tệp chính · đã chép {} trên {} khối"},
    {632, "tệp chính đã hỏng — tệp gương phục vụ một mình; lần mở tới có thể ghi tệp chính sẽ dựng lại nó"},
    {633, "tệp gương đã bị bỏ — tệp chính phục vụ một mình; lần mở tới sẽ dựng lại bản gương"},
    {634, "một con số tăng dần qua mỗi lần mở nghĩa là tệp đó cứ hỏng mãi"},
    {635, "Chưa gửi — chưa có kết nối đang hoạt động. Văn bản của bạn vẫn còn trong ô."},
    {636, "⚠ chưa thể trả lời — đang kết nối lại với {}"},
    {637, "khứ hồi {} ms · mất {}/{} · bộ đệm {}"},
    {638, "nhịp giao diện — p50 {} · p99 {} · tối đa {} · bước chậm nhất {}"},
};

}  // namespace qorvat::text::translations::vietnamese
