/*
 * Reads graph and view sections into their structs, builds the default graph and view, and picks
 * the graph to display. A graph is stored as parallel columns, one entry per node, with the
 * parameters of all nodes run together in one list that param_counts cuts up. A view refers to its
 * graph by name and nothing here checks that the graph exists when the view is parsed;
 * display_graph resolves the name later and falls back when it finds no match.
 */
#include "qxd/visual/graph_sections.hpp"

#include <algorithm>
#include <array>

#include "base/format.hpp"
#include "qxd/conversions.hpp"
#include "qxd/visual/colour_profile.hpp"

namespace qxd {

namespace {

VisualDocumentError graph_invalid(std::string text) { return VisualDocumentError::Message{std::move(text)}; }

// Unlike visual_text_field this tells an absent field from an empty one, so a default can apply to
// the first while the second is still checked as a word.
std::optional<std::string> first_text(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_value(fields, name);
  if (!v || (v->kind() != Kind::d && v->kind() != Kind::x && v->kind() != Kind::a)) return std::nullopt;
  return *v->text_payload();
}

}  // namespace

VisualRead<ViewGraph> parse_graph_section(std::string_view name, std::span<const QxdField> fields) {
  ViewGraph g;
  g.name = name;
  const auto counts = field_u32_list(fields, "param_counts");
  if (!counts) return std::unexpected(VisualDocumentError::Missing{"graph param_counts"});
  // The length of param_counts fixes the node count, and ops, classes, refs and arity must each
  // match it.
  const std::size_t n = counts->size();
  auto ops = split_counted_lines(visual_text_field(fields, "ops"), n, "graph ops");
  if (!ops) return std::unexpected(std::move(ops.error()));
  auto classes = split_counted_lines(visual_text_field(fields, "classes"), n, "graph classes");
  if (!classes) return std::unexpected(std::move(classes.error()));
  auto refs = split_counted_lines(visual_text_field(fields, "refs"), n, "graph refs");
  if (!refs) return std::unexpected(std::move(refs.error()));
  const auto arity = field_u32_list(fields, "arity");
  if (!arity) return std::unexpected(VisualDocumentError::Missing{"graph arity"});
  if (arity->size() != n) return std::unexpected(graph_invalid("graph arity does not match ops"));
  // Absent params read as an empty list, which is valid as long as every count is 0.
  const std::vector<float> params = field_f32_list(fields, "params").value_or(std::vector<float>{});
  g.nodes.reserve(n);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t c = (*counts)[i];
    // offset never passes params.size(), so the subtraction cannot wrap as offset + c might. With
    // 5 params and counts 3 and 3, the second node asks for 3 where 2 remain and the graph is
    // refused.
    if (c > params.size() - offset) {
      return std::unexpected(graph_invalid("graph params shorter than param_counts total"));
    }
    auto idt = idt_class_word((*classes)[i]);
    if (!idt) return std::unexpected(graph_invalid(idt.error().display()));
    GraphNode node;
    node.op = std::move((*ops)[i]);
    node.idt_class = *idt;
    node.arity = static_cast<std::uint8_t>((*arity)[i]);
    node.params.assign(params.begin() + static_cast<std::ptrdiff_t>(offset),
                       params.begin() + static_cast<std::ptrdiff_t>(offset + c));
    // A lone "-" is the written form of an empty ref; graph_section_fields puts it there.
    node.ref = (*refs)[i] == "-" ? std::string() : std::move((*refs)[i]);
    g.nodes.push_back(std::move(node));
    offset += c;
  }
  // Without a root field the last node is the root. The test for n == 0 keeps n - 1 from wrapping
  // to a huge index.
  g.root = field_u64(fields, "root").value_or(n == 0 ? 0 : n - 1);
  // With no nodes only root 0 is kept: any other names a node that is not there.
  if (g.root > (n == 0 ? 0 : n - 1)) {
    return std::unexpected(graph_invalid(base::format("graph root {} outside {} ops", g.root, n)));
  }
  return g;
}

VisualRead<VisualView> parse_view_section(std::string_view name, std::span<const QxdField> fields) {
  VisualView v;
  v.name = name;
  v.graph = visual_text_field(fields, "graph");
  v.space = visual_text_field(fields, "space");
  v.root = field_u64(fields, "root").value_or(0);
  v.encoding = PlaneEncoding::linear;
  // An absent encoding keeps linear, but one that is present must be a known word; even an empty
  // text is refused.
  if (auto e = first_text(fields, "encoding")) {
    if (*e == "gamma2") {
      v.encoding = PlaneEncoding::gamma2;
    } else if (*e != "linear") {
      return std::unexpected(graph_invalid(base::format("unknown encoding '{}'", *e)));
    }
  }
  v.bits = static_cast<std::uint8_t>(field_u64(fields, "bits").value_or(16));
  v.purpose = ViewPurpose::default_view;
  if (auto p = first_text(fields, "purpose")) {
    static constexpr std::array purposes = {ViewPurpose::default_view, ViewPurpose::preview, ViewPurpose::print,
                                            ViewPurpose::technical};
    // Matching against word() ties the accepted spellings to those view_section_fields writes. A
    // new purpose must be added to the array as well, or it cannot be read back.
    const auto it = std::find_if(purposes.begin(), purposes.end(), [&](ViewPurpose w) { return word(w) == *p; });
    if (it == purposes.end()) return std::unexpected(graph_invalid(base::format("unknown view purpose '{}'", *p)));
    v.purpose = *it;
  }
  return v;
}

// Encoding, bits and purpose equal the defaults of parse_view_section. The root is copied from the
// graph, so a later change to the graph's root does not reach this view.
VisualView visual_view_on(std::string name, const ViewGraph& graph) {
  VisualView v;
  v.name = std::move(name);
  v.graph = graph.name;
  v.space = "qxd_rgb_linear";
  v.root = graph.root;
  v.encoding = PlaneEncoding::linear;
  v.purpose = ViewPurpose::default_view;
  v.bits = 16;
  return v;
}

// The nodes form a single chain: the plane takes no input and each later node has arity 1. The
// last node is the root, so with an idt and two ops there are five nodes and the root is 4.
ViewGraph build_default_graph(std::string name, std::string_view source_plane, std::optional<IdtClass> idt,
                              std::span<const ViewOp> ops) {
  ViewGraph g;
  g.name = std::move(name);
  g.nodes.push_back(GraphNode{"plane", IdtClass::technical, 0, {}, std::string(source_plane)});
  g.nodes.push_back(GraphNode{"black_white", IdtClass::technical, 1, {}, {}});
  if (idt) g.nodes.push_back(GraphNode{"idt", *idt, 1, {0.0f}, {}});
  for (const ViewOp& op : ops) g.nodes.push_back(GraphNode{op.name, op.idt_class, 1, op.params, {}});
  g.root = g.nodes.size() - 1;
  return g;
}

// Gives back the ops that build_default_graph was handed, by dropping the nodes it adds itself and
// any "encode" node. An op that carries one of these four names is dropped too.
std::vector<ViewOp> user_ops(const ViewGraph& graph) {
  std::vector<ViewOp> out;
  for (const GraphNode& n : graph.nodes) {
    if (n.op == "plane" || n.op == "black_white" || n.op == "idt" || n.op == "encode") continue;
    out.push_back(ViewOp{n.op, n.idt_class, n.params});
  }
  return out;
}

const ViewGraph* display_graph(const VisualDocument& doc) {
  if (doc.views.empty()) return nullptr;
  // default_view holds the full section name while a view holds the part after the prefix:
  // "view.main" selects the view "main".
  const auto view = std::find_if(doc.views.begin(), doc.views.end(),
                                 [&](const VisualView& v) { return "view." + v.name == doc.default_view; });
  const VisualView& shown = view != doc.views.end() ? *view : doc.views.front();
  const auto graph = std::find_if(doc.graphs.begin(), doc.graphs.end(),
                                  [&](const ViewGraph& g) { return g.name == shown.graph; });
  // The pointer refers into doc.graphs and goes stale when that list changes. A view whose graph
  // name matches nothing shows the first graph.
  if (graph != doc.graphs.end()) return &*graph;
  return doc.graphs.empty() ? nullptr : &doc.graphs.front();
}

}  // namespace qxd
