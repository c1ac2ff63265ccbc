#include "qxd/inspect/inspect.hpp"

#include "qxd/document.hpp"
#include "qxd/inspect/theme.hpp"

namespace qxd {

std::expected<std::string, std::string> inspect_document(base::ByteView bytes) {
  auto sections = parse_qxd_document(bytes);
  if (!sections) return std::unexpected(std::move(sections.error()));
  const InspectorTheme& theme = inspector_theme();
  std::string out;
  for (const QxdSection& section : *sections) {
    append_rgb_text(out, "[" + section.name + "]", theme.frame);
    out.push_back('\n');
    for (const QxdField& field : section.fields) {
      out += "  ";
      append_rgb_text(out, field.name, theme.label);
      if (!field.values.empty()) out += ": ";
      bool first = true;
      for (const QxdType& value : field.values) {
        if (!first) append_rgb_text(out, ", ", theme.punctuation);
        first = false;
        const std::string text = value.debug_string();
        if (const std::optional<Rgb> colour = marker_colour(theme, value.kind())) {
          append_rgb_text(out, text, *colour);
        } else {
          out += text;
        }
      }
      out.push_back('\n');
    }
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace qxd
