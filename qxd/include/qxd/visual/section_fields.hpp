#pragma once
// Field lists of the visual document's sections, as (field name, value) pairs
// in the order they are written.

#include <string_view>
#include <utility>
#include <vector>

#include "qxd/value.hpp"
#include "qxd/visual/document.hpp"

namespace qxd {

using VisualFields = std::vector<std::pair<std::string_view, QxdType>>;

// Appends (name, text) when the text is not empty: an `a` text when it is ASCII,
// else an `x` text.
void add_text_field_if_set(VisualFields& fields, std::string_view name, std::string_view text);

// BLAKE3 of "qxd/graph/v1", then per node: op, 0x00, the class word's first
// letter, the arity, each param as 4 little-endian bytes, the ref, 0x00; then the
// root as 8 little-endian bytes.
Hash32 graph_hash(const ViewGraph& graph);

// ops, classes (joined with line feeds), arity (t_u3 [n]), param_counts (t_u5 [n]),
// params (t_f5), refs (joined, "-" for none), root (u), hash (hb).
VisualFields graph_section_fields(const ViewGraph& graph);

// graph, root, space, encoding, bits, purpose.
VisualFields view_section_fields(const VisualView& view);

// Items joined with a line feed between them ("" for none).
std::string join_lines(const std::vector<std::string>& items);

}  // namespace qxd
