/*
 * Turns a message row into the short strings and preview pixels that a conversation list paints.
 * row_body_text picks the text: an unsettled row gets a placeholder, an attachment goes through
 * attachment_text, and a plain row uses its content, a cached text or a size label.
 * row_preview_text then cuts that result to one short length. The functions keep no state of their
 * own; cached texts, blob states and decoded previews come in through RowCaches, whose members may
 * be null or empty. The remaining functions format ages, durations and sizes, or gather edits and
 * transfer progress from the spans they are given.
 */
#include "qorvat/ui/qorvat_app/render/rows/row_content.hpp"

#include <algorithm>
#include <limits>

#include "base/utf8.hpp"
#include "qorvat/conversation/row_display.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/attach_kind.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;
using text::ui_key;
using text::ui_text;
using types::AttachKind;

constexpr std::string_view kPlaceholder = "\u2026";
constexpr std::size_t kPreviewChars = 56;

// The mark a row of `kind` shows when it has no text.
std::string_view kind_mark(AttachKind kind) {
  // Images, audio and other kinds without a case get an empty mark, so such a row can end up with
  // an empty body.
  switch (kind) {
    case AttachKind::File: return "\U0001F4CE";
    case AttachKind::Video: return "\u25B7\uFE0E";
    case AttachKind::Text:
    case AttachKind::Code: return "\u2261";
    case AttachKind::Archive: return "\u25A4\uFE0E";
    case AttachKind::Program: return "\u25AA\uFE0E";
    case AttachKind::Document: return "\u25AB\uFE0E";
    default: return "";
  }
}

std::optional<BlobHash> blob_of(const MessageRow& row) {
  if (row.file) return row.file->file_hash;
  return std::nullopt;
}

// Tests only the lowest bit of the state. A row without a file, or caches without a state lookup,
// counts as not held.
bool held_here(const RowCaches& caches, const MessageRow& row) {
  const std::optional<BlobHash> blob = blob_of(row);
  return blob && caches.blob_state && (caches.blob_state(*blob) & 1) != 0;
}

std::string attachment_text(const RowCaches& caches, const MessageRow& row, AttachKind kind) {
  switch (kind) {
    case AttachKind::Image:
    case AttachKind::RawImage:
      // An image row needs no words once there is something to draw, be it the small preview in
      // the row or the held blob.
      return types::micro_preview_valid(row.attach_pv) || held_here(caches, row) ? "" : std::string(kPlaceholder);
    case AttachKind::Audio:
      // Audio that is held leaves the switch and shows the row's content, as kind_mark has nothing
      // for it.
      if (!held_here(caches, row)) return std::string(kPlaceholder);
      break;
    case AttachKind::Text:
    case AttachKind::Code:
      if (!row.attach_pv.empty()) {
        // The preview is raw bytes that need not be valid UTF-8, so it is decoded leniently before
        // being split into lines.
        const std::string data = base::utf8_lossy(
            std::string_view(reinterpret_cast<const char*>(row.attach_pv.data()), row.attach_pv.size()));
        std::string joined;
        for (const std::string& line : text_file_lines(data, 3)) {
          if (!joined.empty()) joined += '\n';
          joined += line;
        }
        // Returned even when the preview holds nothing but blank lines; the row's content and the
        // kind mark are used only if there are no preview bytes.
        return joined;
      }
      break;
    default: break;
  }
  return row.content.empty() ? std::string(kind_mark(kind)) : row.content;
}

std::int64_t ticks_per_second() { return qxd::OrvenTime::ticks_per_second; }

}  // namespace

// `index` must be the row's position in caches.conversation, because the cached text is looked up
// by it and not by the row.
std::string row_body_text(const RowCaches& caches, const MessageRow& row, std::size_t index,
                          const Playback& playback) {
  if (conversation::is_unsettled(row)) return std::string(kPlaceholder);
  if (row.attachment) {
    const AttachKind kind = types::attach_kind_from_byte(row.attachment->attach_kind);
    // The separate test of playback.blob matters: without it, an empty playback blob would equal
    // the empty result of blob_of for a row with no file.
    if (kind == AttachKind::Audio && playback.playing && playback.blob && playback.blob == blob_of(row)) {
      return ui_text(ui_key<552>(playback.percent)).to_string();
    }
    return attachment_text(caches, row, kind);
  }
  if (row.content.empty()) {
    if (caches.conversation != nullptr) {
      // The cached text is tried before the size label, which stands in when no conversation is
      // set or nothing is kept for this index.
      if (const std::string* kept = conversation::cached_row_text(*caches.conversation, index)) return *kept;
    }
    return format_size_label(row, caches.blob_state);
  }
  return row.content;
}

std::string row_preview_text(const RowCaches& caches, const MessageRow& row, std::size_t index) {
  // A default Playback is passed, so the preview does not turn into a playback percentage.
  const std::string body = row_body_text(caches, row, index, {});
  std::string cut = take_chars(body, kPreviewChars);
  // Equal byte sizes mean nothing was cut, which saves counting characters. The mark is added on
  // top of the 56 characters.
  if (cut.size() == body.size()) return body;
  cut += kPlaceholder;
  return cut;
}

std::vector<std::string> text_file_lines(std::string_view text, std::size_t n) {
  std::vector<std::string> out;
  for (std::string_view line : text_lines(text)) {
    // Blank lines do not use up the limit: with n = 2, the lines "a", "", "b", "c" give "a" and
    // "b". With n = 0 the result is empty.
    if (out.size() >= n) break;
    if (!is_blank(line)) out.emplace_back(line);
  }
  return out;
}

// Only outcomes 4 and 5 put `seconds` into the text. Outcome 0 and values above 6 share the
// default wording.
std::string call_row_text(std::uint8_t outcome, std::int64_t seconds) {
  switch (outcome) {
    case 1: return ui_text(ui_key<47>()).to_string();
    case 2: return ui_text(ui_key<49>()).to_string();
    case 3: return ui_text(ui_key<48>()).to_string();
    case 4: return ui_text(ui_key<44>(format_call_duration(seconds))).to_string();
    case 5: return ui_text(ui_key<40>(format_call_duration(seconds))).to_string();
    case 6: return ui_text(ui_key<3>()).to_string();
    default: return ui_text(ui_key<46>()).to_string();
  }
}

// Negative durations count as zero. In base 10, 125 seconds give 125 / 60 = 2 and 125 % 60 = 5,
// padded to "2:05"; in base 16 the whole second count is written as one number with no colon.
std::string format_call_duration(std::int64_t seconds) {
  const auto s = static_cast<std::uint64_t>(std::max<std::int64_t>(seconds, 0));
  switch (text::display_base()) {
    case 16: return text::format_u64_in_base(s);
    case 10: {
      std::string out = std::to_string(s / 60);
      out += ':';
      if (s % 60 < 10) out += '0';
      out += std::to_string(s % 60);
      return out;
    }
    default: {
      std::string out = text::format_u64_in_base(s / 60);
      out += ':';
      if (s % 60 < 12) out += '\x10';
      out += text::dozenal_digits(static_cast<std::uint32_t>(s % 60));
      return out;
    }
  }
}

std::string age_text(std::int64_t row_time, std::int64_t now) {
  // A peer's time may lie anywhere in the signed range.
  const __int128 gap = static_cast<__int128>(now) - row_time;
  // A row stamped later than `now` gets age zero, and a gap too wide for 64 bits is capped at the
  // largest value, so the narrowing cast keeps its meaning.
  const std::int64_t d = gap <= 0 ? 0
                         : gap > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                                          : static_cast<std::int64_t>(gap);
  // Other bases hand the raw tick count to format_age; the split into days, hours and minutes
  // below is for base 10 only.
  if (text::display_base() != 10) {
    return ui_text(ui_key<106>(text::format_age(static_cast<std::uint64_t>(d)))).to_string();
  }
  const std::int64_t secs = d / ticks_per_second();
  // Caps the count before narrowing, so a huge age cannot wrap round to a small number.
  const auto whole = [](std::int64_t v) { return static_cast<std::uint32_t>(std::min<std::int64_t>(v, UINT32_MAX)); };
  // Units are tried from the largest down and fractions are dropped: 90,000 seconds read as 1 day,
  // 3,599 seconds as 59 minutes.
  if (secs >= 86'400) return ui_text(ui_key<102>(whole(secs / 86'400))).to_string();
  if (secs >= 3'600) return ui_text(ui_key<103>(whole(secs / 3'600))).to_string();
  if (secs < 60) return ui_text(ui_key<105>(whole(secs))).to_string();
  return ui_text(ui_key<104>(whole(secs / 60))).to_string();
}

std::string image_size_text(std::uint32_t width, std::uint32_t height) {
  std::string out = text::format_u32_in_base(width);
  out += "\u00D7";
  out += text::format_u32_in_base(height);
  return out;
}

// Gives nothing when no name should be drawn: names not wanted, no author, or our own row. An
// author who is not among `members` still gets a general wording, so the row does not look
// unattributed.
std::optional<std::string> group_author_name(bool wanted, std::span<const MemberName> members,
                                             const MessageRow& row) {
  if (!wanted || !row.author || row.is_outgoing) return std::nullopt;
  const auto it = std::find_if(members.begin(), members.end(), [&](const MemberName& m) { return m.id == *row.author; });
  if (it == members.end()) return ui_text(ui_key<260>()).to_string();
  return it->name;
}

std::vector<std::pair<std::int64_t, std::string>> edit_history(std::span<const MessageRow> rows,
                                                               const MessageRow& target) {
  std::vector<std::pair<std::int64_t, std::string>> edits;
  for (const MessageRow& row : rows) {
    if (conversation::is_edit_of(row, target.timestamp)) edits.emplace_back(row.timestamp, row.content);
  }
  // The stable sort keeps edits with equal timestamps in row order, so the last entry is the one
  // that came last in `rows`.
  std::stable_sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return edits;
}

// For a multi-part blob, a part without a record counts as finished. With 4 parts and two records
// at 0.5 and 0.25, the sum 0.75 / 4 = 0.1875 plus 2 / 4 for the missing parts gives 0.6875.
TransferShare transfer_progress(std::span<const network::status::TransferProgress> records, bool multi_part,
                                std::uint32_t parts, const BlobHash& blob) {
  const auto share = [](const network::status::TransferProgress& r) {
    // A record whose total is still zero counts as no progress, which avoids dividing by zero.
    return r.total == 0 ? 0.0 : static_cast<double>(r.done) / static_cast<double>(r.total);
  };
  std::size_t active = 0;
  double sum = 0;
  const network::status::TransferProgress* first = nullptr;
  for (const auto& r : records) {
    if (r.tag != blob) continue;
    if (first == nullptr) first = &r;
    ++active;
    sum += share(r);
  }
  if (first == nullptr) return {};
  // A single-part transfer reads the first matching record and ignores further ones.
  if (!multi_part) return {true, share(*first)};
  const double n = parts;
  const double missing = parts > active ? static_cast<double>(parts - active) : 0.0;
  const double rest = parts == 0 ? 0.0 : missing / n;
  // More records than parts can push the sum above `parts`, hence the cap at 1.0; the max keeps
  // the divisor from being zero when `parts` is 0.
  return {true, std::min(1.0, sum / std::max(n, 1.0) + rest)};
}

// The result points either into caches.previews or into the caller's `decoded`, so both must stay
// alive and unchanged while it is used. On a cache hit `decoded` is left as it was; it is null
// when the row's preview does not decode.
const types::PreviewPixels* micro_preview_pixels(const RowCaches& caches, const MessageRow& row,
                                                 std::optional<types::PreviewPixels>& decoded) {
  if (const std::optional<BlobHash> blob = blob_of(row); blob && caches.previews != nullptr) {
    if (const auto it = caches.previews->find(*blob); it != caches.previews->end()) return &it->second;
  }
  decoded = types::decode_micro_preview(row.attach_pv);
  return decoded ? &*decoded : nullptr;
}

}  // namespace qorvat::ui
