#pragma once
// Release notes: a Markdown document with one section per release, headed
// "## v" and the release's minor number, each note a line beginning "- ". The
// program carries the notes of its own releases.

#include <string>
#include <string_view>
#include <vector>

namespace qorvat::network {

// The notes of the section "## " + key (key: "v" and a minor number in
// decimal), up to the next line beginning "## ": every line of it beginning
// "- ", without that mark and with every "**" removed. Empty when the section
// is missing. A line may end in "\r\n".
std::vector<std::string> release_note_lines(std::string_view notes, std::string_view key);

// The release notes compiled into the program, newest release first.
std::string_view embedded_release_notes() noexcept;

}  // namespace qorvat::network
