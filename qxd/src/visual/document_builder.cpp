/*
 * Builds sections from name and value pairs, adding them in the order given and moving each value
 * out, so a pair list is spent once its section exists.
 */
#include "qxd/visual/document_builder.hpp"

namespace qxd {

namespace {

QxdSection section_of(std::string_view name, FieldPairs fields) {
  QxdSection s{std::string(name)};
  for (auto& [field, value] : fields) s.add_value(field, std::move(value));
  return s;
}

}  // namespace

VisualDocumentBuilder& VisualDocumentBuilder::add_section_fields(std::string_view name, FieldPairs fields) {
  sections.push_back(BuilderSection{section_of(name, std::move(fields)), std::nullopt, false});
  return *this;
}

QxdSection visual_section_new(FieldPairs fields) { return section_of("visual", std::move(fields)); }

}  // namespace qxd
