#pragma once
// The Conversation screen's presses: the copy chip, the quick reactions, the
// row action chips, the viewer's buttons, the link consent sheet, the rows
// themselves (links, attachments, reply quotes, marking), the dozenal keys and
// the row filter.

#include <cstddef>
#include <optional>

#include "qorvat/conversation/message_row.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// The screen's blocks, tested while no call covers the screen; whether one took the press.
bool press_conversation(QorvatApp& app, vimra::host::HitId hit, vimra::host::HostCtx& ctx);

// One of the row action chips (0 … 15) on the active row.
void press_row_action(QorvatApp& app, std::size_t chip, vimra::host::HostCtx& ctx);

// Drops the image viewer and the text viewer; whether either was there.
bool close_viewers(QorvatApp& app);

// Opens the image viewer on a row's file of the contact's conversation.
void open_image_viewer(QorvatApp& app, std::size_t contact, const conversation::RowFile& file);

// Starts, moves or stops the kept recording `hash` at `position` frames.
void play_recording_at(QorvatApp& app, const std::array<std::uint8_t, 32>& hash, std::uint64_t position);

// Fills the dispatcher's conversation seam, the log viewer's inspector and the
// least viewer opener where nothing else did.
void install_conversation_actions(QorvatApp& app);

}  // namespace qorvat::ui
