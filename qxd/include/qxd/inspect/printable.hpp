#pragma once
// Text taken from a document, made safe for a terminal. A document's names,
// texts and error bytes reach the report as they are, except that every control
// character (C0 but the line feed, DEL, C1) and every byte that is not UTF-8 is
// written as "\xNN" per byte: no document can move the cursor, clear the screen
// or forge a coloured "PASS".

#include <string>
#include <string_view>

namespace qxd {

// Appends `text`; line feeds stay as they are when `keep_line_feeds`.
void append_printable(std::string& out, std::string_view text, bool keep_line_feeds = true);
std::string printable(std::string_view text, bool keep_line_feeds = true);

// Whether `text` holds a control character (as above, the line feed allowed) or
// a byte that is not UTF-8.
bool has_unprintable(std::string_view text);

}  // namespace qxd
