#pragma once
// The program's decode of the picture the image viewer waits for: the seal
// worker's viewer job imports the attachment's blob through the image pipeline
// (else decodes it directly at up to 4096 pixels a side) and renders it to
// window pixels; "img_viewer" (take_viewer_results) shows it or marks the viewer
// failed.

#include <span>
#include <string_view>

#include "farnu/rendered_image.hpp"
#include "qorvat/app/attachments/attach_records.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/types/attach_kind.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;

// The rendering with its own name (a temporary copy's) replaced by `caption`
// in its name, title and information lines, when a caption is given.
farnu::RenderedImage named_for_viewer(farnu::RenderedImage rendered, std::string_view caption);

// The kind the first row of `conversations` carrying `hash` gives it (File when
// none does).
types::AttachKind row_attach_kind(std::span<const conversation::Conversation> conversations,
                                  const std::array<std::uint8_t, 32>& hash);

// Posts the decode of the viewer's attachment (its blob is on this device) with
// the progress reset to 0 and marks the viewer loading; without the vault's
// seed, or on a worker that refuses it, the viewer is marked failed.
void start_viewer_decode(QorvatApp& app);

}  // namespace qorvat::ui
