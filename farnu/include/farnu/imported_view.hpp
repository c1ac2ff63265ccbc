#pragma once
// What the viewer shows of an imported image: the document with the import's
// view transform folded into the graph of its default view, where the
// renderers read the orientation (and turn the picture by it).

#include "farnu/import.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

// The imported document with the import's steps in its shown graph: a step the
// graph already holds keeps the graph's own, one it lacks goes in before the
// graph's own steps, and a document without a view gets one on its first plane.
// A baseline exposure the capture record lacks is carried into it.
qxd::VisualDocument document_with_view(ImportedImage image);

}  // namespace farnu

namespace farnu {

// Sets the shown graph's "orientation" step to `code`: the step's params become
// [code]; a graph without one gets it as for an import's view transform, and a
// document without a view gets a "qxd_rgb_linear" view holding only that step.
// A document without planes is left alone.
void set_view_orientation(qxd::VisualDocument& doc, std::uint16_t code);

}  // namespace farnu
