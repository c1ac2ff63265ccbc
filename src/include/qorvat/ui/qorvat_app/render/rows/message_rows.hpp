#pragma once
// The Conversation screen's row list: each visible row's wrapped lines, kept
// in the layout cache, the height a row adds beyond its first line, and one
// row drawn bottom up (reactions, text with its links, quote, sender, the
// active row's block, media) with its slot and hit band.

#include <cstddef>

#include "qorvat/ui/qorvat_app/render/screens/conversation_frame.hpp"

namespace qorvat::ui {

// The lines a row adds beyond its first display line.
float extra_height(const ConvFrame& f, const RowsFrame& rf, const MessageRow& row, std::size_t display_lines);

// Wraps every visible row's display text into the layout cache, built for `key`.
void rebuild_layout(ConvFrame& f, const RowsFrame& rf, const RowLayoutKey& key);

// Draws the k-th visible row from the bottom, whose band ends at `bottom`;
// returns the band's top.
float draw_message_row(ConvFrame& f, const RowsFrame& rf, std::size_t k, float bottom);

}  // namespace qorvat::ui
