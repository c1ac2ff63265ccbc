#include <algorithm>
#include <cmath>

#include "qorvat/conversation/row_display.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/attach_kind.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_media_frame.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;
using types::AttachKind;

// The kinds whose rows show media of their own, and a preview that comes as a document.
bool media_row(const MessageRow& row) {
  if (!row.attachment) return false;
  if (conversation::dimensions_tag(*row.attachment) == 2) return true;
  switch (types::attach_kind_from_byte(row.attachment->attach_kind)) {
    case AttachKind::Image:
    case AttachKind::RawImage:
    case AttachKind::Audio:
    case AttachKind::Document: return true;
    default: return false;
  }
}

}  // namespace

std::uint32_t playing_percent(double position, double length) {
  if (!(length > 0) || !(position > 0)) return 0;
  const double share = std::floor(std::min(100.0 * position / length, 100.0));
  return std::isfinite(share) ? static_cast<std::uint32_t>(share) : 0;
}

std::optional<std::string> attachment_row_text(const RowMediaState& state, const AttachQueues& queues,
                                               const MessageRow& row, const BlobStateFn& blob_state,
                                               const Playback& playback) {
  if (!row.file || conversation::is_unsettled(row)) return std::nullopt;
  if (playback.playing && playback.blob == row.file->file_hash) {
    return text::ui_text(text::ui_key<552>(playback.percent)).to_string();
  }
  if (!media_row(row)) return std::nullopt;
  switch (row_media_shown(state, queues, row, blob_state)) {
    case MediaShown::drawn: return std::string();
    case MediaShown::missing: return std::string("\u2026");
    case MediaShown::none: break;
  }
  return format_size_label(row, blob_state);
}

}  // namespace qorvat::ui
