#include "qorvat/network/updates/release_notes.hpp"

namespace qorvat::network {
namespace {

constexpr std::string_view kEmbeddedNotes = R"(# Qorvat release notes

What changed in each release, newest first. The Updates page shows the notes
of the release it offers.

## v118
- **Settings before signing in:** a new device shows About, Updates and Security before any handle is typed.
- **Two taps to wipe:** Wipe asks "sure?" before it deletes anything on this device.
- **Updates page:** each channel says what it offers; a build older than the running one is never offered.
- **Contacts screen:** friends and groups share one list, unread first, then newest.
- **Avatars:** pictures are scaled once per size and drawn as discs with their link ring.

## v117
- **Clock line:** the About page shows how far this device's clock is off true time.
- **Languages:** sixteen interface languages, switched at once from Settings → Language.
- **Dozenal numbers:** every number on screen follows the display base.

## v116
- **Quieter idle:** an idle window wakes far less often.
- **Vault repair:** a torn write at power loss is healed on the next start.
)";

constexpr std::string_view kSection = "## ";
constexpr std::string_view kNote = "- ";

std::string_view without_line_end(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string without_bold_marks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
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
    notes = end == std::string_view::npos ? std::string_view() : notes.substr(end + 1);
    if (line.starts_with(kSection)) {
      if (inside) break;
      inside = line.substr(kSection.size()) == key;
      continue;
    }
    if (inside && line.starts_with(kNote)) out.push_back(without_bold_marks(line.substr(kNote.size())));
  }
  return out;
}

std::string_view embedded_release_notes() noexcept { return kEmbeddedNotes; }

}  // namespace qorvat::network
