#pragma once
// A Qxd document as a human-readable report, in the document's own order: the
// magic, the header's values with the recorded header size and file length
// checked against the bytes, its hashes, the rolling hash verified, the table of
// contents, the closing mark, then the sections as a tree (section_tree.hpp).
// Colours are carried as terminal escapes (spans.hpp); no byte of the document
// reaches the report as a control character. Runs on the calling thread and
// keeps no state besides the palette; every line ends with a line feed.

#include <expected>
#include <string>

#include "base/bytes.hpp"

namespace qxd {

// The report, or why the header could not be read: "Data too short for Quire
// Exchange Document", "Invalid QXD magic number", the header reader's message.
// Nothing past the header fails: a damaged section is shown in the report.
std::expected<std::string, std::string> inspect_document(base::ByteView bytes);

}  // namespace qxd
