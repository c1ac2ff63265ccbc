/*
 * Turns byte counts into the short size labels of attachment rows, choosing the wording by the
 * file's role and by whether its blob is held.
 */
#include "qorvat/app/attachments/attach_labels.hpp"

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/text/ui_text.hpp"

namespace qorvat::app {
namespace {

// The file role of a row that holds a call recording.
constexpr std::uint8_t kRecordingRole = 1;

// Clamps to 32 bits before the cast, which would otherwise wrap, and joins with a narrow no-break
// space so that number and unit stay on one line.
std::string with_unit(std::uint64_t n, std::string_view unit) {
  std::string out = text::format_u32_in_base(static_cast<std::uint32_t>(std::min<std::uint64_t>(n, UINT32_MAX)));
  out += "\u202F";
  out += unit;
  return out;
}

}  // namespace

std::string format_size_short(std::uint64_t bytes) {
  if (text::display_base() != 10) return text::format_byte_size(bytes);
  if (bytes < 1024) return with_unit(bytes, "B");
  if (bytes < 1'048'576) return with_unit((bytes + 512) / 1024, "kB");
  // Rounds by the remainder, as adding half first could overflow: 1,572,864 bytes leave exactly
  // 524,288 and give 2 MB.
  return with_unit(bytes / 1'048'576 + (bytes % 1'048'576 >= 524'288 ? 1 : 0), "MB");
}

std::string format_size_label(const conversation::MessageRow& row, const BlobStateFn& blob_state) {
  if (!row.file) return row.content;
  const conversation::RowFile& file = *row.file;
  const std::string size = format_size_short(file.file_size);
  const bool held = blob_state && blob_state(file.file_hash) != 0;
  if (file.file_role == kRecordingRole) return text::ui_text(text::ui_key<551>(size, !held)).to_string();
  return text::ui_text(text::ui_key<553>("\U0001F4CE", file.file_name, size, held)).to_string();
}

}  // namespace qorvat::app
