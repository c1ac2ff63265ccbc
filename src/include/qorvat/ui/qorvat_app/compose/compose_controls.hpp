#pragma once
// The compose box's controls: which of its words are links, the link button
// that shows one as a labelled link, the marks a sent text carries, and
// whether the open conversation takes a message at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qorvat/conversation/message_row.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// The links typed in the compose box as character ranges [start, end), in
// text order, less those that overlap a styled span; empty without a box.
std::vector<std::pair<std::size_t, std::size_t>> compose_link_spans(QorvatApp& app);

// Shows one link of the compose box as its label (the address without its
// scheme and trailing slashes) standing for the address: the link holding the
// caret, else the last one, in the link colour. Logged "COMPOSE: link button — {} shown as {}".
// Nothing happens without a link, a renderer, or when the label would be empty.
void compose_link_button(QorvatApp& app, vimra::text::TextRenderer* renderer);

// The compose box's labelled links as row marks over the box's text: each
// span's character positions (clamped to the text) become UTF-8 byte offsets;
// a span of no bytes is dropped.
std::vector<conversation::RowMark> compose_pending_marks(const QorvatApp& app);


// Whether the open conversation accepts a new message: a group's while this
// device is a member and its chains are ready; a contact's while nobody else
// takes part, its chain is woven or ready, another device of the fleet can
// carry it, or (a sibling) its ceremony is complete.
bool compose_enabled(AppState& app);

}  // namespace qorvat::ui
