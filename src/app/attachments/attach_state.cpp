// Attachment kinds merged and named, and the rows that show attachments redrawn.

#include "qorvat/app/attachments/attach_state.hpp"

#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

using types::AttachKind;

void redraw_attachment_rows(AppState& app) {
  tell_screens(app.screen_signals.attachment_rows_changed);
  app.needs_redraw = true;
}

// A claim that differs from the sniff survives in two situations: RawImage against a sniffed
// Image, and Archive or Program against a sniffed File. So Code claimed with Text sniffed gives
// Text, while Archive with File stays Archive.
AttachKind merge_attach_kind(std::optional<AttachKind> claimed, AttachKind sniffed) noexcept {
  if (!claimed || *claimed == AttachKind::File) return sniffed;
  if (*claimed == AttachKind::RawImage && sniffed == AttachKind::Image) return AttachKind::RawImage;
  if ((*claimed == AttachKind::Archive || *claimed == AttachKind::Program) && sniffed == AttachKind::File) {
    return *claimed;
  }
  return sniffed;
}

// The log prints File as Unknown; other kinds keep their shared name.
std::string_view attach_kind_log_name(AttachKind kind) noexcept {
  return kind == AttachKind::File ? std::string_view("Unknown") : types::attach_kind_name(kind);
}

}  // namespace qorvat::app
