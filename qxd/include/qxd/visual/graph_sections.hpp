#pragma once
// View graphs and views read back, the chain graph built for one sensor plane, and
// the graph a document shows. Their writers are graph_section_fields and
// view_section_fields (section_fields.hpp).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qxd/section.hpp"
#include "qxd/spectral_image/spectral_image.hpp"
#include "qxd/visual/document.hpp"
#include "qxd/visual/field_values.hpp"

namespace qxd {

// Graphs come from peers: a root past the nodes, and counts that run past their
// lists, are refused.
VisualRead<ViewGraph> parse_graph_section(std::string_view name, std::span<const QxdField> fields);
// No field is required; an unknown encoding or purpose word is refused.
VisualRead<VisualView> parse_view_section(std::string_view name, std::span<const QxdField> fields);

// A view of `graph`: space "qxd_rgb_linear", the graph's root, linear, default, 16 bits.
VisualView visual_view_on(std::string name, const ViewGraph& graph);

// "plane" (ref: the source plane), "black_white", an "idt" node when a class is
// given, then one node per op; the root is the last node.
ViewGraph build_default_graph(std::string name, std::string_view source_plane, std::optional<IdtClass> idt,
                              std::span<const ViewOp> ops);

// The nodes other than "plane", "black_white", "idt" and "encode", as ops.
std::vector<ViewOp> user_ops(const ViewGraph& graph);

// The graph of the default view (else of the first view), else the first graph;
// nothing without views or graphs.
const ViewGraph* display_graph(const VisualDocument& doc);

}  // namespace qxd
