#pragma once
// The pieces every line of an inspection report is built from. Each coloured
// piece goes through one SGR writer: ESC "[" codes "m", the text, ESC "[0m", with
// the codes "38;2;r;g;b" (a 24-bit colour), "37" (white), "1;37" (bold white) or
// "2" (dimmed). Text drawn from a document never carries an ESC of its own (see
// printable.hpp), so every escape sequence in a report is one of these.

#include <string>
#include <string_view>

#include "qxd/inspect/theme.hpp"

namespace qxd {

// The one writer: ESC "[" codes "m", text, ESC "[0m".
void append_sgr(std::string& out, std::string_view codes, std::string_view text);

// A 24-bit colour span (the same bytes as rgb_text).
void append_styled_rgb(std::string& out, std::string_view text, Rgb colour);
std::string styled_rgb(std::string_view text, Rgb colour);
std::string styled_rgb_owned(std::string text, Rgb colour);
// The named terminal colour white, plain and bold.
void append_white(std::string& out, std::string_view text);
std::string styled_white(std::string_view text);
void append_bold_white(std::string& out, std::string_view text);
// No colour, the dimmed style.
void append_dimmed(std::string& out, std::string_view text);
// "⦉" and "⦊" around a value's payload, in the bracket colour.
void append_value_open(std::string& out);
void append_value_close(std::string& out);
// One space with no colour and no style.
std::string_view plain_space();

// The report with every SGR sequence of the writer above removed.
std::string strip_report_colours(std::string_view report);

}  // namespace qxd
