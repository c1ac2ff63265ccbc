#pragma once
// The image-document writer's own builder: an optional creation time and the
// sections to write, in order. What is done with the list is the caller's.

#include <optional>
#include <string_view>
#include <vector>

#include "qxd/builder.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qxd {

struct VisualDocumentBuilder {
  std::optional<QxdType> creation_time;  // an `e` value
  std::vector<BuilderSection> sections;

  // A section from (field name, value) pairs, appended as the document builder
  // does it: invalid names stop the process (they come from the program's code).
  VisualDocumentBuilder& add_section_fields(std::string_view name, FieldPairs fields);
};

// The section named "visual" holding the given fields.
QxdSection visual_section_new(FieldPairs fields);

}  // namespace qxd
