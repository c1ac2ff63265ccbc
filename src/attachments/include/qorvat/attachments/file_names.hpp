#pragma once
// What a file's name says about it: its extension and the programming language
// that extension names. Pure functions, callable on any thread.

#include <optional>
#include <string>
#include <string_view>

namespace qorvat::attachments {

// The text after the last "." of `name`, ASCII letters lower-cased; none when
// the name holds no "." or nothing follows the last one.
std::optional<std::string> file_extension(std::string_view name);

// The language a source file of this name is written in ("C", "Rust", ...), or
// none when the extension names no language.
std::optional<std::string_view> code_language_for_name(std::string_view name);

}  // namespace qorvat::attachments
