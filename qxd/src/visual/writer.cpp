#include "qxd/visual/writer.hpp"

#include "qxd/builder.hpp"

namespace qxd {

std::expected<base::Bytes, std::string> write_visual_sections(const VisualDocument& doc) {
  // The samples are copied once, from the document into the bytes written.
  auto sections = visual_sections_borrowing_samples(doc);
  if (!sections) return std::unexpected(sections.error().display());
  QxdBuilder builder = QxdBuilder::without_creation_time();
  builder.creation_time = visual_creation_time(doc);
  builder.hash_all_sections = true;
  for (VisualSection& s : *sections) {
    builder.add_section_fields(s.name, std::move(s.fields));
    builder.sections.back().last_field = std::move(s.borrowed_samples);
  }
  return builder.build();
}

}  // namespace qxd
