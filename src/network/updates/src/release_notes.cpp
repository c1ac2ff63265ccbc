/*
 * Holds the release notes built into the program and extracts the bullet lines of one release from
 * notes in the same Markdown form. release_note_lines consumes the text line by line, with
 * headings switching a flag that decides whether the bullets below them are collected.
 */
#include "qorvat/network/updates/release_notes.hpp"

namespace qorvat::network {
namespace {

// RELEASE_NOTES.md, carried as data (generated at configure time).
constexpr char kEmbeddedBytes[] = {
#include "release_notes_bytes.inc"
};
// The length comes from sizeof, so the bytes need no terminator and a zero byte would not cut the
// text short.
constexpr std::string_view kEmbeddedNotes(kEmbeddedBytes, sizeof(kEmbeddedBytes));

constexpr std::string_view kSection = "## ";
constexpr std::string_view kNote = "- ";

constexpr std::string_view kSpace = " \t\v\f\r\n";

std::string_view without_line_end(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view trim_start(std::string_view s) {
  const std::size_t first = s.find_first_not_of(kSpace);
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view trim(std::string_view s) {
  s = trim_start(s);
  const std::size_t last = s.find_last_not_of(kSpace);
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

std::string without_bold_marks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both asterisks of a pair are dropped and a single one is kept: "**a** * b" becomes "a * b".
    // Pairs need not be balanced.
    if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '*') {
      ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::vector<std::string> release_note_lines(std::string_view notes, std::string_view key) {
  std::vector<std::string> out;
  bool inside = false;
  while (!notes.empty()) {
    const std::size_t end = notes.find('\n');
    const std::string_view line = without_line_end(notes.substr(0, end));
    // Without a final newline the rest becomes empty, which ends the loop after this last line.
    notes = end == std::string_view::npos ? std::string_view() : notes.substr(end + 1);
    if (line.starts_with(kSection)) {
      // A later heading of the same release opens its section again.
      inside = trim(line.substr(kSection.size())) == key;
      continue;
    }
    if (!inside) continue;
    const std::string_view bullet = trim_start(line);
    if (bullet.size() > 1 && bullet.starts_with(kNote)) out.push_back(without_bold_marks(trim(bullet.substr(kNote.size()))));
  }
  return out;
}

std::string_view embedded_release_notes() noexcept { return kEmbeddedNotes; }

}  // namespace qorvat::network
