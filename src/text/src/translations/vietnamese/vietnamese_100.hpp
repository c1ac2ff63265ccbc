/*
 * Supplies the Vietnamese wording for ages and sizes, the long lessons on the number notation, and
 * the status lines and actions of a conversation. It holds constant data only. vietnamese.cpp
 * passes the list first to a compile-time check and then to dense(), which merges it with the
 * other hundreds into the table's texts. Gaps in the numbering are normal, and a gap alone does
 * not tell its reason: 173 is named in kKeptInEnglish, while 174 is absent from both places.
 */
#pragma once
// Vietnamese interface texts, keys 100 to 199.

#include "translations/frame.hpp"

namespace qorvat::text::translations::vietnamese {

// Adjacent literals join with nothing between them, so a piece that breaks mid-sentence must end
// in a space: in key 100, "một lần " and "gửi lại" would otherwise run together. Suffixes such as
// 185 start with " · " for the same reason. Digit names must agree across the lessons: one unit is
// Zil, two Zila, four Zilor, eight Ter, that is 0, 1, 2 and 3 doublings. Keys 131, 162, 163 and
// 165 describe plain hexadecimal instead, where a minute is 3C (60 seconds) and an hour E10
// (3600), so the two explanations must not be mixed.
inline constexpr Entry kEntries100[] = {
    {100,
     "tin nhắn CHƯA được lưu — bộ nhớ đã từ chối ghi; nó vẫn mờ cho tới khi một lần "
     "gửi lại lưu được nó"},
    {101, "giới hạn tệp đính kèm là {} MB"},
    {102, "{}d trước"},
    {103, "{}h trước"},
    {104, "{}m trước"},
    {105, "{}s trước"},
    {106, "{} trước"},
    {107, "bao lâu trước"},
    {108,
     "Tuổi đếm số lần gấp đôi của một dao động của vạch hydro, nhịp riêng của đồng "
     "hồ. Mỗi dòng lùi về quá khứ xa gấp đôi dòng trên nó, và toàn bộ thời gian vừa "
     "trong hai chữ số. Một giây là một cột mốc trên chiếc thang này, không phải đơn "
     "vị của nó; chữ số cao cho bạn biết vùng thời gian — Zilor là dưới một phút, Ter "
     "là tới vài ngày, Tera là từ vài ngày tới vài chục năm."},
    {110, "kích thước"},
    {111,
     "Kích thước đếm số lần gấp đôi của một bit, nên một byte là ba và cứ mười bước "
     "là gấp một nghìn lần. Vẫn một con số ấy, không có đơn vị."},
    {113, "một con số cho mọi lượng"},
    {114,
     "Mọi thứ đo được — một kích thước, một tuổi, một tốc độ, một chiều dài, một số "
     "người — đều hiện thành một con số: đơn vị của nó đã gấp đôi bao nhiêu lần. Một "
     "đơn vị đọc là Zil, hai là Zila, bốn là Zilor, tám là Ter, mười hai lần gấp đôi "
     "là Zila Zil. Không có từ chỉ đơn vị, vì các chữ số cho biết chúng nằm trên "
     "thang nào, và thang cho biết một là gì.\n"
     "Gấp đôi và chia đôi là bước duy nhất con người cảm nhận được, nên số lần gấp "
     "đôi chính là thang mà con người vốn đã dùng. Từ tiếng thì thầm tới động cơ phản "
     "lực, từ một điểm ảnh tới một tấm áp phích, từ một giây tới tuổi của vũ trụ: mỗi "
     "thứ hai chữ số. Lô-ga-rít chỉ có vậy — đếm số lần gấp đôi thay vì đếm đồ "
     "vật.\n"
     "Số đọc được là phần sàn, như người cao năm bộ mười một không nói mình cao sáu "
     "bộ. Zil nghĩa là ít nhất một đơn vị và chưa tới hai; Ter nghĩa là ít nhất tám "
     "và chưa tới mười sáu. Không có gì thì không có số lần gấp đôi, nên tuổi bằng "
     "không đọc là bây giờ và kích thước bằng không đọc là trống, bằng "
     "chữ.\n"
     "Hai dạng, và chỉ hai. Bao nhiêu là thang này. Bao nhiêu PHẦN CỦA MỘT TỔNG THỂ "
     "là một dấu phân cách và các chữ số sau nó: .Lun là một nửa, và chính dấu chấm "
     "cho bạn biết điều đó. Những con số dùng để gọi tên chứ không để đo — một phiên "
     "bản, một kỷ nguyên, một ngày trong tháng — không thuộc dạng nào, và giữ nguyên "
     "chữ số thường."},
    {115, "một là gì"},
    {116,
     "Mỗi thang đếm số lần gấp đôi của một thứ vật lý, và tất cả đều đến từ một "
     "nguyên tử duy nhất: hydro-1, một proton và một electron, thứ phổ biến nhất "
     "trong vũ trụ. Kích thước đếm bit, thời gian đếm giây, một liên kết đếm hertz, "
     "chiều dài đếm bước sóng của vạch hydro, khoảng hai bàn tay của một "
     "người.\n"
     "Từ một trở lên, mỗi chữ số là số lần gấp đôi đơn vị; dưới một, dấu trừ đếm số "
     "lần chia đôi, nên trên thang chiều dài một đồng xu là trừ bốn. Tuổi và kích "
     "thước không có gì dưới một, nên chúng không bao giờ mang dấu trừ."},
    {117, "điểm cho từng việc, không phải một điểm số"},
    {118,
     "Điểm số là một con số duy nhất cứ tăng lên, và ai giữ nhiều nhất thì thắng. Đây "
     "không phải thứ đó, và nó không thể lặng lẽ biến thành thứ đó.\n"
     "Thứ bạn giữ là một tập các điểm. Mỗi điểm nói về một điều duy nhất, do một "
     "người duy nhất đã đồng ý đưa ra, và nó gắn với cả hai người họ. Không có gì bị "
     "tiêu, không có gì được chuyển đi, và không ai sở hữu các điểm của bạn ngoài "
     "những người đã cho chúng."},
    {119, "một điểm là gì"},
    {120,
     "Một điểm là một số lần gấp đôi: lời khen nặng hơn lời chê bao nhiêu lần, từ "
     "những người đã đưa ra chúng. Zil là hòa, hoặc chưa có gì. Zila là hai chọi một, "
     "Zilor bốn chọi một, Ter tám chọi một. Khi lời chê nặng hơn, dấu trừ đứng trước: "
     "trừ Zila là chê hơn khen hai chọi một. Số lượng không mua được một lần gấp đôi; "
     "chỉ thêm người mới mua được.\n"
     "Nó nói về một việc, và đó là mục đích, không phải giới hạn. Cùng một kỹ sư có "
     "thể được điểm cao ở một câu hỏi về giao thức và điểm thấp ở món bánh soufflé, "
     "còn người đầu bếp thì ngược lại, và mọi điểm ấy đều đúng. Một điểm muốn bao "
     "trùm cả một con người thì chẳng đúng về điều gì cả."},
    {121, "một điểm đầy lên thế nào"},
    {122,
     "Một điểm không tì vết là bằng chứng của chính nó: một người bảo chứng đọc là "
     "Zila, ba người Zilor, bảy người Ter, một gross người Luna.Zilor. Mỗi lần số "
     "người đứng sau nó gấp đôi thì cộng thêm một. Khoảng cách tới hoàn hảo là chính "
     "con số đó mang dấu trừ — nghịch đảo của nó — nên hoàn hảo nằm ngoài đỉnh thang, "
     "như ánh sáng trên thang tốc độ, và không ai tới được. Một điểm không bao giờ "
     "xong, và lần gấp đôi cuối cùng tốn nhiều người bằng tất cả các lần trước cộng "
     "lại.\n"
     "Một lời chê chia đôi tỉ lệ, nên lời chê đầu tiên tốn một lần gấp đôi dù bạn là "
     "ai. Lời thứ hai tốn .Luna, lời thứ ba .Ter, rồi .Zilor, .Zila, rồi tới mức "
     "không thấy được: cùng quy tắc như khi cộng các kích thước, chạy ngược lại. Vì "
     "vậy một lời chê chỉ là vết xước trên một điểm có cả đám đông đứng sau, nhưng "
     "làm mất nửa vị thế của một điểm chỉ có bốn người đứng sau.\n"
     "Bên cạnh mỗi điểm là thứ đứng sau nó: số lần gấp đôi của tất cả những ai đã lên "
     "tiếng, ủng hộ hay phản đối. Hai số chỉ khớp nhau khi hồ sơ không tì vết, nên "
     "Zila.Ter bên cạnh Zilor.Luna nói lên một lời chê trên bốn lượt đánh giá mà "
     "không cần chữ nào. Các dòng bên dưới là hai nhà hàng, một nhà có đám đông hai "
     "mươi nghìn người đứng sau và một nhà có bốn người."},
    {124, "vì sao không có tổng"},
    {125,
     "Các điểm không cộng lại được, vì chúng không phải là các phép đo của cùng một "
     "thứ. Điểm cao cho việc làm giao thức và điểm thấp cho việc nấu ăn không thể lấy "
     "trung bình thành một con người — trung bình ấy sẽ là lời nói dối về cả hai "
     "nửa.\n"
     "Vì thế không có tổng, không có thứ hạng và không có bảng xếp hạng. Chỉ có một "
     "tập hợp, và tập hợp đó là danh tiếng. Bất cứ thứ gì gộp nó thành một con số sẽ "
     "lại là một điểm số, dù nó được gọi là gì."},
    {126, "thứ đứng sau nó"},
    {127,
     "Thứ đứng sau một điểm được đếm bằng số lần gấp đôi của những người khác nhau, "
     "qua bao lâu.\n"
     "Khác nhau là phần mà số lượng không mua được. Một người là một bằng chứng dù họ "
     "gửi bao nhiêu tin nhắn, nên độ rộng cần những người khác, và những người khác "
     "phải đồng ý. Thời gian thì hoàn toàn không thể thúc nhanh. Bạn có thể gửi một "
     "nghìn tin nhắn trong một ngày; bạn không thể quen hai tá người suốt năm năm "
     "trong một ngày."},
    {128, "chiều dài"},
    {129,
     "Chiều dài đếm số lần gấp đôi bước sóng của vạch hydro, tức quãng đường ánh sáng "
     "đi trong một dao động Orven. Dấu cho biết ở phía nào của nó: không dấu là số "
     "lần gấp đôi ở trên, dấu trừ là số lần chia đôi ở dưới."},
    {131, "Chiều dài là số mi-li-mét ở hệ thập lục phân, tuyến tính."},
    {132, "bây giờ"},
    {133, "trống"},
    {159,
     "Mọi thứ đo được trên cơ số này là một con số: đơn vị của nó đã gấp đôi bao "
     "nhiêu lần, viết bằng chữ số thập nhị phân. Phần sau đây là toàn bộ bài học, từ "
     "mười hai chữ số tới các vì sao."},
    {160, "chữ số"},
    {161, "thập lục phân"},
    {162,
     "Phần này dành cho lập trình viên. Mọi con số là đúng thứ máy đang giữ: tuổi là "
     "số giây thuần, kích thước là số bit thuần, cả hai ở cơ số mười sáu không co "
     "giãn — một phút là 3C, một giờ là E10, một megabyte là 800000."},
    {163, "Tuổi là số giây ở hệ thập lục phân, tuyến tính."},
    {165, "Kích thước là số bit ở hệ thập lục phân, tuyến tính."},
    {167, "sóng gần nhất — liên kết {} · mất {} trên {} · đệm {}"},
    {168, "chưa có sóng nào trong phiên này"},
    {169, "Cuộc trò chuyện"},
    {170, "‹ Danh bạ"},
    {171, "tên đã bị một người mới nhận lại — đây KHÔNG phải họ"},
    {172, "danh tính đã kết thúc — cuộc trò chuyện bị đóng băng"},
    {175, "đã bảo mật"},
    {176, "☎ {} đang gửi sóng"},
    {177, "☎ đang trong sóng — {}"},
    {178, "☎ giữ bản thu này?"},
    {179, " ⚠ không có đường trực tiếp"},
    {180, "đã gửi · {} · {}"},
    {181, "đã nhận · {}"},
    {182, "đã tới nơi"},
    {183, "đã nhân bản"},
    {184, "đang gửi"},
    {185, " · đã khôi phục"},
    {186, " · đã sửa"},
    {187, "trước · {}: {}"},
    {188, " · đã gửi blob tới nơi"},
    {189, " · đang gửi blob"},
    {190, " · không có trên thiết bị này"},
    {192, " · họ {}"},
    {193, " · bạn {}"},
    {194, "trả lời"},
    {195, "sửa"},
    {196, "chép"},
    {197, "Mở liên kết này?"},
    {198, "Mở"},
    {199, "⚠ địa chỉ chứa ký tự không phải ASCII"},
};

}  // namespace qorvat::text::translations::vietnamese
