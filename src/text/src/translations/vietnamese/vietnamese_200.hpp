/*
 * Supplies the Vietnamese wording for approving a device that leaves or joins the fleet, for the
 * details and actions of a conversation, and for atoms, molecules and their invitations. The list
 * is inline constexpr, so the header can be included from several sources and still name one
 * object, and vietnamese.cpp can check and merge it while compiling. Some buttons have only their
 * resting label here: the wording for their other state, such as the second tap on 244, 270, 289
 * and 290, sits under the same key in the flag_set of that file's kWords.
 */
#pragma once
// Vietnamese interface texts, keys 200 to 299.

#include "translations/frame.hpp"

namespace qorvat::text::translations::vietnamese {

// Several texts quote labels defined elsewhere, and renaming a label means changing its quotes
// too: 272 and 276 tell the reader to tap "Liên kết" (284), 280 names "Nguyên tử mới" (252), and
// 201 and 243 point to the page "Đội" listed in kWords. The {} marks carry no number, so their
// order matters: 285 puts the person invited first and the atom second. Key 239 keeps its noun in
// the text, so a count of 5 gives "5 tin nhắn", and it is listed in kNounInTemplate for that
// reason.
inline constexpr Entry kEntries200[] = {
    {200, "Các từ để duyệt: {}"},
    {201,
     "Đang chờ một thiết bị khác của bạn duyệt (Cài đặt → Đội). Nó sẽ hỏi các từ ở "
     "trên."},
    {202,
     "muốn rời đi — sang một CHỦ MỚI (duyệt cũng sẽ giải phóng phần cứng)"},
    {203, "muốn rời đi — bạn giữ lại phần cứng (nhãn vẫn là của bạn)"},
    {204, "Gõ các từ hiện trên thiết bị sắp rời đi:"},
    {205, "Các từ đó không khớp với màn hình của thiết bị sắp rời đi."},
    {206,
     "{} đã tháo buộc và phần cứng đã được giải phóng — sẵn sàng cho chủ "
     "mới."},
    {207,
     "{} đã tháo buộc, nhưng việc giải phóng chưa công bố được — dùng Giải phóng ở "
     "dòng đã nghỉ của nó để thử lại."},
    {208,
     "Phần cứng này vẫn mang nhãn của chủ cũ. Họ có thể giải phóng nó từ trang Đội "
     "của họ (Giải phóng), hoặc bằng cách đăng xuất nó dưới dạng “chủ "
     "mới”."},
    {209, "đã chép"},
    {210, "gửi lại"},
    {211, "lấy về"},
    {212, "lưu"},
    {213, "xuất"},
    {214, "đang xuất sóng…"},
    {215, "bỏ"},
    {216, "vào chuồng"},
    {219, "▶︎ phát"},
    {220, "xóa"},
    {221, "đang xóa…"},
    {222, "dừng"},
    {223, "cuộc trò chuyện ghi chú cho chính bạn"},
    {224, "tên: chưa chia sẻ"},
    {225, "tên: “{}” (tên họ công bố)"},
    {226, "avatar: chưa chia sẻ"},
    {227, "avatar: đã chia sẻ với bạn"},
    {228, "không nghi thức, không chuỗi — các dòng đi theo khóa đội của bạn"},
    {229,
     "⚠ tên này đã bị người khác nhận lại — đang hiển thị một người "
     "lạ"},
    {230, "danh tính đã bị chủ của nó kết thúc"},
    {231,
     "danh tính chưa được gấp (lần liên hệ đầu tiên vẫn đang ổn định)"},
    {232, "Những gì họ chia sẻ với bạn"},
    {233, "lịch sử: đầy đủ trên thiết bị này"},
    {234, "lịch sử: vẫn đang đồng bộ"},
    {235, "lịch sử: rảnh (chưa quét lần nào trong phiên này)"},
    {236, "không có chuỗi — đã tới nơi theo định nghĩa"},
    {237, "chuỗi đã dệt — bảo mật đầu cuối"},
    {238, "luôn liên lạc được (đây là bạn)"},
    {239, "{} tin nhắn · {} đã gửi · {} đã nhận"},
    {240, "các dòng này phải khớp nhau trên mọi thiết bị của bạn"},
    {243,
     "một thiết bị trong đội rời đi theo yêu cầu của chính nó — xem Cài đặt → "
     "Đội"},
    {244, "Đuổi"},
    {245, "Liên kết vào một phân tử"},
    {246, "Bạn bè"},
    {247, "Nguyên tử"},
    {248, "Phân tử"},
    {249, "nguyên tử"},
    {250, "Tạo một phân tử!"},
    {251,
     "Chọn người để liên kết. Ngay khi họ liên kết, nguyên tử này thành một phân "
     "tử."},
    {252, "Nguyên tử mới"},
    {253, "Tên nguyên tử"},
    {254, "Tìm thấy rồi"},
    {255, "Người mới thấy mọi thứ"},
    {256, "Người mới thấy từ lúc họ liên kết"},
    {257, "đang liên kết…"},
    {258, "đang bắt kịp…"},
    {259, "bạn đã rời"},
    {260, "Đang chờ…"},
    {261, "Tin nhắn phân tử sẽ có ở bản dựng tới"},
    {263, "Thành viên"},
    {264, "đã liên kết"},
    {265, "đã rời"},
    {266, "Đang chờ…"},
    {267, "bạn"},
    {268, "kỷ nguyên {}"},
    {269, "Tắt tiếng"},
    {270, "Rời"},
    {271,
     "Rời đi sẽ đăng lời rời đã ký của bạn; những người còn lại tạo một khóa mới mà "
     "bạn sẽ không giữ. Bản lịch sử của bạn vẫn đọc được ở đây."},
    {272,
     "Ai bạn chọn sẽ được mời liên kết qua cuộc trò chuyện của bạn với họ; họ liên "
     "kết bằng cách chạm Liên kết."},
    {273, "Mọi người bạn quen đều đã liên kết ở đây."},
    {274, "Bạn đã rời phân tử này."},
    {275, "Nguyên tử và phân tử"},
    {276,
     "Bạn chỉ có thể tạo một nguyên tử: một cuộc trò chuyện chỉ có mình bạn trong đó, "
     "có tên hoặc không. Ghi chú của bạn là một nguyên tử. Phần lớn nguyên tử của bạn "
     "có thể cứ như vậy.\n"
     "Liên kết thêm một người thứ hai sẽ biến nó thành một phân tử. Vẫn là cùng một "
     "thứ với số lượng khác, như hydro trở thành H₂. Không ai sở hữu nó: người lập ra "
     "nó chỉ là nguyên tử đầu tiên của nó.\n"
     "Bạn liên kết vào qua một người đã ở trong đó. Một thành viên mời bạn liên kết "
     "qua cuộc trò chuyện bạn vốn có với họ, và bạn liên kết bằng cách chạm Liên kết. "
     "Không ai có thể liên kết bạn vào bất cứ thứ gì.\n"
     "Ai đã liên kết vào đều có thể đưa vào bất cứ ai họ quen. Không ai có thể loại "
     "ai ngoài chính mình. Nếu có người không được chào đón, những người còn lại lập "
     "một nguyên tử mới và liên kết vào đó.\n"
     "Tên là một nhãn mọi người cùng dùng và ai cũng đổi được. Danh tính thật là một "
     "số ngẫu nhiên tạo ra lúc lập, nên một cái tên không bao giờ bị chiếm chỗ, bị "
     "bán hay bị đánh cắp.\n"
     "Mỗi tin nhắn được mã hóa một lần và gửi tới mọi thành viên. Rời đi sẽ đăng lời "
     "rời đã ký của bạn; những người còn lại tạo một khóa mới mà bạn sẽ không giữ, và "
     "bản lịch sử của bạn vẫn đọc được với bạn. Một phân tử còn tồn tại chừng nào còn "
     "người đứng trong nó.\n"
     "Lịch sử trước khi bạn liên kết vào không được chia sẻ, trừ khi nguyên tử được "
     "lập theo cách đó."},
    {277, "Nguyên tử bạn lập"},
    {278,
     "Những gì người mới có thể thấy, cố định khi một nguyên tử được "
     "lập."},
    {279, "Nguyên tử và phân tử của bạn"},
    {280, "Chưa có nguyên tử nào. Chạm Nguyên tử mới ở màn hình danh bạ."},
    {281, "{} mời bạn liên kết vào {} · {}"},
    {282, "đã liên kết vào {}"},
    {283, "lời mời liên kết hết hạn"},
    {284, "Liên kết"},
    {285, "bạn mời {} liên kết vào {} · đang chờ"},
    {286, "bạn mời {} liên kết vào {} · đã liên kết"},
    {287, "xóa họ khỏi mọi thiết bị trong đội CỦA BẠN"},
    {288,
     "họ không được báo — hồ sơ của họ vẫn là của họ (tẩy chay, không phải xóa "
     "bỏ)"},
    {289, "Xóa sóng"},
    {290, "Xóa lịch sử"},
    {291,
     "ẩn nó trên mọi thiết bị của bạn và bỏ các bản thu — bản của họ vẫn là của "
     "họ"},
    {292, "Thêm một thiết bị"},
    {293, "Chỉ xác nhận khi thiết bị mới báo là nó đã vào"},
    {294, "hoặc chạm vào thiết bị ở gần đang xin gia nhập:"},
    {295, "Có, nó đã xanh — hoàn tất"},
    {296, "chạm vào quả cầu để hủy"},
    {297, "{}   · ở gần"},
    {298, "Gõ các từ hiện trên thiết bị mới"},
    {299, "'{}' không nằm trong các từ đó"},
};

}  // namespace qorvat::text::translations::vietnamese
