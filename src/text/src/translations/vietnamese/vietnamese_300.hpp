/*
 * Supplies Vietnamese wording for the interface keys in the 300s as one compile-time array of
 * number and text pairs. Nothing here runs; the header only holds data, so a change of wording is
 * a change to a row. Rows ascend by key number and no number appears twice, while 319 to 321, 326
 * and 327 have no row. Two keys may share one text, as 350 and 368 do, or 354 and 362, so a text
 * does not identify its key. A pair of braces marks the place of a value that is known only at run
 * time.
 */
#pragma once
// Vietnamese interface texts, keys 300 to 399.

#include "translations/frame.hpp"

namespace qorvat::text::translations::vietnamese {

// The inline keyword gives the array one definition however many source files include the header,
// and its length follows from the rows. Long texts are split into adjacent literals that the
// compiler joins with nothing between them, so the space at the end of a piece is the only gap
// between two words, and a comma there would end the text. The braces carry no index: a row that
// takes two values, such as 348, can tell them apart by order alone, so rewording has to keep
// their count and sequence. Row 337 opens with its value, so the script of that name can decide
// the line's direction.
inline constexpr Entry kEntries300[] = {
    {300, "Đang chờ thiết bị mới… nó phải đang hiện các từ của nó"},
    {301,
     "{} thiết bị đang xin gia nhập — gõ các từ của cái đang ở trong tay bạn"},
    {302, "'{}' không khớp thiết bị nào đang xin gia nhập"},
    {303, "đang đối chiếu {}…"},
    {304, "đang đối chiếu… ({} thiết bị)"},
    {305, "Các từ khớp — đang thêm…"},
    {306, "Đang hoàn tất…"},
    {307, "Đang chuẩn bị…"},
    {308,
     "Thiết bị này chưa giữ khóa đội — hãy làm việc này từ một thiết bị khác của "
     "bạn."},
    {309, "Khóa của thiết bị này chưa sẵn sàng — thử lại sau giây lát."},
    {310, "Đã buộc {} — nó đã chuyển xanh chưa?"},
    {311, "Đang thêm {}…"},
    {312, "Đã thêm thiết bị √"},
    {313, "Lỗi: {}"},
    {314, "Thêm thiết bị này từ một thiết bị đã là của bạn:"},
    {315, "Gia nhập thất bại: {}"},
    {316, "yêu cầu thất bại: {}"},
    {317, "Các thiết bị của bạn"},
    {318, "Chạm vào một tên để chép khóa của nó."},
    {322, "thiết bị này"},
    {323, "đã nghỉ — vẫn là của bạn"},
    {324, "đã thu hồi"},
    {325, "trực tuyến"},
    {328, "Trực tiếp"},
    {329, "Trung chuyển"},
    {330, "xanh lá LAN · xanh dương Trực tiếp · hổ phách WAN · xám Trung chuyển"},
    {331, "ngoại tuyến"},
    {332, "trực tuyến · {}"},
    {333, "{} · đang chờ liên kết bảo mật"},
    {334, "một thiết bị"},
    {335, "tìm thấy {} ở gần"},
    {336, "{} xin rời đội của bạn — hãy duyệt trong Cài đặt → Đội."},
    {337, "{} đã rời đội."},
    {338,
     "Không công bố được việc rời đi — hãy kiểm tra kết nối và thử lại."},
    {339,
     "Đây là thiết bị cuối cùng của danh tính bạn — nó không thể rời đi. Hãy thêm một "
     "thiết bị khác trước, rồi cho thiết bị này nghỉ."},
    {340, "Không có danh tính đã chứng thực nào để gỡ."},
    {341,
     "Đã yêu cầu rời đi — hãy duyệt từ một thiết bị khác của bạn (Cài đặt → "
     "Đội)."},
    {342, "Không dựng được yêu cầu rời đi — thử lại."},
    {343, "Đã giải phóng {} — giờ nó có thể gia nhập một danh tính mới."},
    {344, "Không giải phóng được — hãy kiểm tra kết nối và thử lại."},
    {345,
     "Đã khôi phục {} — nó có thể trở lại đội ở lần chứng thực tới."},
    {346, "Đã thu hồi {} — nó không còn hành động được trong đội này."},
    {347, "Nhập handle của bạn để xác nhận khôi phục {}."},
    {348, "Nhập handle của bạn để xác nhận thu hồi {}.{}"},
    {349, "Đã chép {}"},
    {350, "Giải phóng"},
    {351, "Cầu nối"},
    {352, "Duyệt rời đi"},
    {353, "Khôi phục"},
    {354, "Thu hồi"},
    {355,
     "Lịch sử tin nhắn của bạn chỉ nằm trên thiết bị này — hãy thêm một thiết bị để "
     "nhân bản nó."},
    {356,
     "Chỉ một thiết bị mới có thể xin rời đi — và phần cứng của nó vẫn là của bạn cho "
     "tới khi bạn giải phóng nó."},
    {357, "Thêm thiết bị"},
    {358, "Đổi tên"},
    {359, "Khóa"},
    {360, "Tắt ngay"},
    {361,
     "Bỏ danh tính của bạn và tắt qorvat ngay lập tức, một chạm, không hỏi lại. Không "
     "có gì bị xóa: mở lại qorvat và gõ handle của bạn để quay về."},
    {362, "Thu hồi"},
    {363,
     "Ngừng cho thiết bị này thay mặt bạn: đội của bạn từ chối nó, khóa đội xoay đi "
     "chỗ khác, và nó tắt lặng — kể cả xóa sạch rồi chứng thực lại cũng không đưa nó "
     "trở lại. Không có gì ở đây bị xóa, và nó vẫn ở trong chuỗi của đội bạn. Hãy "
     "khôi phục nó từ một thiết bị khác của bạn. Dùng việc này khi máy nằm trong ngăn "
     "kéo, hoặc khi phần cứng đã ra khỏi tay bạn."},
    {364,
     "Cần một thiết bị khác của bạn. Việc thu hồi được hoàn tác từ một thiết bị KHÁC "
     "— một thiết bị đã bị thu hồi không bao giờ tự khôi phục được — nên với một đội "
     "chỉ có một thiết bị, nó sẽ kết thúc danh tính của bạn. Hãy thêm một thiết bị và "
     "mục này sẽ hoạt động."},
    {365,
     "Cần một thiết bị khác của bạn. Rời đội cần một thiết bị thứ hai duyệt, và danh "
     "tính của bạn phải sống ở đâu đó — nên thiết bị cuối cùng không thể tự đăng "
     "xuất. Dùng Xóa sạch để dọn thiết bị này, hoặc thêm một thiết bị trước để chuyển "
     "giao thiết bị này."},
    {366,
     "Hãy thêm một thiết bị khác trước — chỉ một thiết bị khác của bạn mới khôi phục "
     "được thiết bị này."},
    {367, "Xóa sạch"},
    {368, "Giải phóng"},
    {369, "An ninh: mạnh   ·   Khôi phục: chưa thiết lập"},
    {370, "Chạy khi khởi động"},
    {371,
     "Khởi chạy qorvat ở chế độ nền khi đăng nhập và giữ nó chạy khi cửa sổ đóng "
     "(hiện trong danh sách khởi động của hệ điều hành). Kết hợp với tự chứng thực "
     "bên dưới, một lần khởi động lại sẽ trở lại liên lạc được mà không phải gõ "
     "gì."},
    {372, "Cầu nối chống đạn (đường sống không giao diện)"},
    {373,
     "Giữ một qorvat không giao diện chạy trên máy này mọi lúc: tin nhắn của bạn tiếp "
     "tục về và được nhân bản ở đây, lịch sử tiếp tục được phục vụ cho đội và bạn bè "
     "của bạn, và cầu nối luôn liên lạc được — một bản dự phòng thường trực cho danh "
     "tính của bạn nếu mất một thiết bị khác. Nếu ứng dụng hoặc cả phiên làm việc "
     "trên máy tính chết, nó quay lại trong vài giây, tự chứng thực lại mà không phải "
     "gõ gì (như chế độ không người trông). Một cửa sổ bạn mở luôn tiếp quản một cách "
     "liền mạch."},
    {374, "Không đổi được dịch vụ đường sống: {}"},
    {375, "⚠ Tự chứng thực khi khởi động lại (không người trông)"},
    {376, "Tự chứng thực khi khởi động lại (không người trông)"},
    {377,
     "Gõ lại handle của bạn để KÍCH HOẠT. Sau đó, mỗi lần khởi động lại máy này sẽ "
     "thành bạn mà không phải gõ gì."},
    {378, "Gõ lại handle của bạn để vô hiệu:"},
    {379, "Handle không khớp — thử lại."},
    {380,
     "Sau đó, một lần khởi động lại sẽ tiếp tục danh tính của bạn mà không phải gõ gì "
     "— ai khởi động máy này cũng là bạn. Dành cho những máy bạn kiểm soát trực "
     "tiếp."},
    {381,
     "Đã KÍCH HOẠT tự chứng thực không người trông — máy này khởi động lại thành "
     "bạn"},
    {382, "Đã vô hiệu tự chứng thực không người trông"},
    {383, "Không đổi được mục khởi động khi đăng nhập: {}"},
    {384, "Người giữ hộ"},
    {385, "Làm người giữ hộ cho người khác"},
    {386,
     "Một hộp có chủ ý: người giữ hộ không bao giờ biết họ đang giữ phần khôi phục "
     "của ai, và chủ sở hữu không bao giờ biết bạn bè nào giữ phần của mình. Không ai "
     "bị ép khai một cái tên họ chưa từng được biết, và muốn thông đồng thì trước hết "
     "phải đoán xem thông đồng với ai."},
    {387,
     "Bốn thao tác, xếp theo mức độ phá hủy. Màu sắc chính là lời cảnh báo."},
    {388,
     "Chưa có gì được chứng thực trên thiết bị này, nên chỉ có một thao tác: xoá "
     "sạch. Màu sắc chính là lời cảnh báo."},
    {389,
     "Xoá mọi thứ qorvat giữ trên thiết bị này: két đã niêm, liên kết danh tính và "
     "nhật ký. Không gì ở đây đọc được nếu không có handle của nó, nên đây là lối ra "
     "cho một thiết bị từng là của người khác, hoặc một handle không ai gõ lại nữa. "
     "Không thể hoàn tác ở đây; lịch sử của danh tính vẫn sống qua các thiết bị khác "
     "của nó, và phần cứng này vẫn có tên trong đội đó cho tới khi một trong các "
     "thiết bị ấy gỡ nó. Sau đó, gõ một handle để bắt đầu lại."},
    {390,
     "Khóa thiết bị này cho tới khi bạn gõ lại handle. Hoàn tác được hoàn toàn — "
     "không có gì bị xóa, không có gì thay đổi với đội của bạn."},
    {391,
     "Phá hủy két và bỏ chứng thực thiết bị này — không thể hoàn tác ở đây; danh tính "
     "và lịch sử của bạn vẫn sống qua các thiết bị khác. Nó VẪN ở trong đội của bạn "
     "và vẫn là của bạn: gõ handle của bạn để bắt đầu lại từ trống. Để chuyển giao "
     "phần cứng, hãy dùng Giải phóng."},
    {392,
     "Đăng xuất, xóa sạch, và gỡ thiết bị này khỏi đội của bạn, giải phóng phần cứng "
     "cho người nhận nó tiếp theo — họ có thể biến nó thành của họ. Một thiết bị khác "
     "của bạn duyệt, và lần duyệt đó hoàn tất việc chuyển giao. Đây là cách đúng để "
     "bán hoặc tặng một thiết bị."},
    {393, "Chủ đề"},
    {394, "Khung tối"},
    {395, "Khung sáng"},
    {396, "Màu của mỗi bên (tạm thời → cảm quan L≈50%)"},
    {397, "Thu phóng / cỡ chữ"},
    {398, "Hiệu chỉnh màu (màn hình Android)"},
    {399, "Thông báo"},
};

}  // namespace qorvat::text::translations::vietnamese
