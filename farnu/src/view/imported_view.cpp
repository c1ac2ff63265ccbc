/*
 * Moves what an import learned beside the pixels, its view steps and baseline exposure, into the
 * document itself. If the document already has a display graph, fold_steps inserts the missing
 * steps there; if not, add_view builds a graph and a default view around them.
 * set_view_orientation uses the same two routes to change the orientation later.
 */
#include "farnu/imported_view.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "qxd/visual/graph_sections.hpp"

namespace farnu {
namespace {

bool fixed_node(const std::string& op) { return op == "plane" || op == "black_white" || op == "idt"; }

// A name starting with `stem` that no entry of `names` has ("g0", "g1", ...).
template <class Items, class Name>
std::string free_name(const Items& items, std::string_view stem, Name name_of) {
  // Gaps are filled: with "g0" and "g2" taken, the result is "g1".
  for (std::size_t n = 0;; ++n) {
    std::string candidate = std::string(stem) + std::to_string(n);
    if (std::ranges::none_of(items, [&](const auto& item) { return name_of(item) == candidate; })) return candidate;
  }
}

// Needs at least one plane, which both callers check first. The graph is added before the view,
// since the view is built on the graph just stored at the back.
void add_view(qxd::VisualDocument& doc, const ViewTransform& transform) {
  std::vector<qxd::ViewOp> ops;
  ops.reserve(transform.ops.size());
  for (const ViewOp& op : transform.ops) ops.push_back(qxd::ViewOp{op.name, op.idt_class, op.params});
  const std::string graph = free_name(doc.graphs, "g", [](const qxd::ViewGraph& g) { return g.name; });
  doc.graphs.push_back(qxd::build_default_graph(graph, doc.planes.front().section_name(), std::nullopt, ops));
  const std::string view = free_name(doc.views, "v", [](const qxd::VisualView& v) { return v.name; });
  doc.views.push_back(qxd::visual_view_on(view, doc.graphs.back()));
  doc.default_view = "view." + view;
}

void fold_steps(qxd::ViewGraph& graph, const ViewTransform& transform) {
  // New steps go right after the leading run of fixed nodes, ahead of the graph's other steps.
  std::size_t at = 0;
  while (at < graph.nodes.size() && fixed_node(graph.nodes[at].op)) ++at;
  for (const ViewOp& op : transform.ops) {
    // A step the graph already has is kept with its own parameters, and the imported one is
    // skipped.
    if (std::ranges::any_of(graph.nodes, [&](const qxd::GraphNode& n) { return n.op == op.name; })) continue;
    graph.nodes.insert(graph.nodes.begin() + static_cast<std::ptrdiff_t>(at),
                       qxd::GraphNode{op.name, op.idt_class, 1, op.params, {}});
    // Nodes from `at` on have moved up by one, so a root among them must follow: inserting at 3
    // turns root 3 into 4. Advancing `at` then keeps the steps in the transform's order.
    if (graph.root >= at) ++graph.root;
    ++at;
  }
}

}  // namespace

qxd::VisualDocument document_with_view(ImportedImage image) {
  qxd::VisualDocument doc = std::move(image.document);
  if (image.baseline_exposure != 0.0f) {
    qxd::VisualCapture& capture = doc.capture ? *doc.capture : doc.capture.emplace();
    // A nonzero baseline already in the document wins over the imported one.
    if (capture.baseline == 0.0f) capture.baseline = image.baseline_exposure;
  }
  if (!image.view_transform || image.view_transform->ops.empty() || doc.planes.empty()) return doc;
  const qxd::ViewGraph* shown = qxd::display_graph(doc);
  if (shown == nullptr) {
    add_view(doc, *image.view_transform);
    return doc;
  }
  // display_graph returns a pointer to const, so the graph is found again by address to get one
  // that can be changed.
  const auto at = std::ranges::find_if(doc.graphs, [&](const qxd::ViewGraph& g) { return &g == shown; });
  fold_steps(*at, *image.view_transform);
  return doc;
}

void set_view_orientation(qxd::VisualDocument& doc, std::uint16_t code) {
  if (doc.planes.empty()) return;
  const float param = static_cast<float>(code);
  const qxd::ViewGraph* shown = qxd::display_graph(doc);
  const ViewTransform transform{"qxd_rgb_linear", {ViewOp{"orientation", qxd::IdtClass::technical, {param}}}};
  if (shown == nullptr) {
    add_view(doc, transform);
    return;
  }
  const auto at = std::ranges::find_if(doc.graphs, [&](const qxd::ViewGraph& g) { return &g == shown; });
  // An existing node is changed in place, because fold_steps would skip an operation that is
  // already there and leave the old code.
  for (qxd::GraphNode& node : at->nodes) {
    if (node.op == "orientation") {
      node.params = {param};
      return;
    }
  }
  fold_steps(*at, transform);
}

}  // namespace farnu
