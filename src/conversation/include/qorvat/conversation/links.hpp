#pragma once
// Web links in a message text: the marks of kind 1 a row keeps, how they are
// validated, found in a text and assembled for a new message, and the label the
// compose box shows for an address.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qorvat/conversation/message_row.hpp"

namespace qorvat::conversation {

inline constexpr std::size_t kMaxLinks = 32;
inline constexpr std::size_t kMaxLinkTextBytes = 2048;

// Whether `target` starts "http://" or "https://" (any case).
bool starts_with_web_scheme(std::string_view target);

// One step of the validation: the next mark from `pos` that is a web link over
// `content` (kind 1, not empty, inside the text on character boundaries, an
// address of 1 to 2048 bytes starting "http://" or "https://" in any case), or
// none at the end.
std::optional<RowLink> next_link_mark(std::string_view content, std::span<const RowMark> marks, std::size_t& pos);
// The valid links by start, each overlap dropped (the earlier start, then the
// earlier mark, wins), at most 32.
std::vector<RowLink> collect_links(std::string_view content, std::span<const RowMark> marks);

// The links typed in `text`: each white-space separated word that starts with
// "http://" or "https://" (any case), less trailing punctuation, and is more
// than its scheme; validated as collect_links does.
std::vector<RowMark> scan_link_tokens(std::string_view text);

// The marks of a new message: the caller's pending marks (labelled links; the
// list is left empty) and each link found in `text` that overlaps none of
// them, validated as collect_links does.
std::vector<RowMark> extract_links(std::vector<RowMark>& pending, std::string_view text);

// What the compose box shows for `address`: leading "https://" and then
// "http://" repetitions and trailing slashes removed (may be empty).
std::string link_label(std::string_view address);

}  // namespace qorvat::conversation
