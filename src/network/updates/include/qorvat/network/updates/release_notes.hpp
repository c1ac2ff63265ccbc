#pragma once
// Release notes: a Markdown document with one section per release, headed
// "## v" and the release's minor number, each note a line beginning "- ". The
// program carries the notes of its own releases.

#include <string>
#include <string_view>
#include <vector>

namespace qorvat::network {

// The notes of every section headed "## " + key (key: "v" and a minor number
// in decimal; white space around the heading's name ignored), each running to
// the next line beginning "## ": every line of it beginning "- " after its
// indentation, without that mark, trimmed and with every "**" removed. Empty
// when the section is missing. A line may end in "\r\n".
std::vector<std::string> release_note_lines(std::string_view notes, std::string_view key);

// The release notes compiled into the program (the project's RELEASE_NOTES.md),
// newest release first.
std::string_view embedded_release_notes() noexcept;

}  // namespace qorvat::network
