#pragma once
// The active row's block on the Conversation screen: the quick reactions and
// the action chips under its text, and its details above, with the measures
// the next frame's list height takes from this one.

#include "qorvat/ui/qorvat_app/render/screens/conversation_frame.hpp"

namespace qorvat::ui {

// The heights the active row adds: from its text's last line down to the
// reference line (chips and reactions), and the details above the text.
struct ActiveBlock {
  float below = 0;
  float details = 0;
};

// The block's heights as the last frame measured them.
ActiveBlock active_block(const ConvFrame& f);

// The quick reactions centred on `reference` and the chip rows above them;
// a changed chip row count is kept and asks for another frame.
void draw_active_row_controls(ConvFrame& f, const RowsFrame& rf, const MessageRow& row, float reference);

// The details wrapped above `text_top` (the centre of the row's highest line)
// and the tint under the block down to the text's lowest line; a changed
// details height is kept and asks for another frame.
void draw_active_row_details(ConvFrame& f, const RowsFrame& rf, const MessageRow& row, float text_top,
                             float text_bottom);

}  // namespace qorvat::ui
