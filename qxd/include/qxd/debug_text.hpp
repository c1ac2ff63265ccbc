#pragma once
// Scalar pieces of the debug text, shared by values, errors and messages.

#include <string>
#include <string_view>

namespace qxd {

// Shortest round-trip text: "1.0", "0.0001", "9e-5", "1e16", "-0.0", "NaN", "inf".
void append_debug_float(std::string& out, float v);
void append_debug_float(std::string& out, double v);
// A text in double quotes with \" \\ \n \r \t \0 and \u{..} escapes for control,
// unprintable and combining characters.
void append_debug_str(std::string& out, std::string_view text);
// One character as debug_str would show it inside the quotes.
void append_debug_char(std::string& out, char32_t c);
// UTF-8 of one scalar value.
void append_utf8(std::string& out, char32_t c);

}  // namespace qxd
