/*
 * Turns graphs and views into the named fields of their sections, the counterpart of
 * parse_graph_section and parse_view_section. Per-node values are gathered into parallel columns,
 * so all columns must be filled in the same node order. Field names and word spellings have to
 * stay in step with those parsers. The name of a graph or view is not among the fields.
 */
#include "qxd/visual/section_fields.hpp"

#include <algorithm>
#include <cstring>

#include "base/bytes.hpp"
#include "primitives/blake3.hpp"

namespace qxd {

void add_text_field_if_set(VisualFields& fields, std::string_view name, std::string_view text) {
  if (text.empty()) return;
  // An `a` text holds ASCII only; any other text is written as coded text.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  fields.emplace_back(name, ascii ? QxdType::a(std::string(text)) : QxdType::x(std::string(text)));
}

// Reversed by split_counted_lines, given the item count. The count is needed because an empty list
// and a single empty item both join to empty text. An item must not contain a newline itself, or
// it reads back as two.
std::string join_lines(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out.push_back('\n');
    out += items[i];
  }
  return out;
}

// Any change to the order, widths or separators fed in here changes the hash of every graph. The
// graph's name is left out, so equal nodes and root give equal hashes under different names.
Hash32 graph_hash(const ViewGraph& graph) {
  primitives::Blake3 h;
  h.update(base::as_bytes("qxd/graph/v1"));
  const std::uint8_t zero = 0;
  for (const GraphNode& node : graph.nodes) {
    h.update(base::as_bytes(node.op));
    // The zero byte ends the text, so that op "ab" cannot run into the bytes that follow it.
    h.update({&zero, 1});
    std::uint8_t tail[2] = {static_cast<std::uint8_t>(word(node.idt_class).front()), node.arity};
    h.update(tail);
    for (float p : node.params) {
      std::uint32_t bits = 0;
      // The bit pattern is hashed, not the numeric value, so 0.0 and -0.0 differ. Storing it
      // little-endian makes the hash independent of the host.
      std::memcpy(&bits, &p, 4);
      std::uint8_t le[4];
      base::store_u32_le(le, bits);
      h.update(le);
    }
    h.update(base::as_bytes(node.ref));
    h.update({&zero, 1});
  }
  std::uint8_t root[8];
  base::store_u64_le(root, graph.root);
  h.update(root);
  return h.finalize();
}

VisualFields graph_section_fields(const ViewGraph& graph) {
  std::size_t n = graph.nodes.size();
  std::vector<std::string> ops, classes, refs;
  std::vector<std::uint8_t> arity;
  std::vector<std::uint32_t> param_counts;
  std::vector<float> params;
  for (const GraphNode& node : graph.nodes) {
    ops.push_back(node.op);
    classes.emplace_back(word(node.idt_class));
    // An empty ref is written as "-", which the parser turns back into an empty string.
    refs.push_back(node.ref.empty() ? std::string("-") : node.ref);
    arity.push_back(node.arity);
    param_counts.push_back(static_cast<std::uint32_t>(node.params.size()));
    params.insert(params.end(), node.params.begin(), node.params.end());
  }
  // Taken before params is moved into its tensor; reading the size in that same call could see an
  // already emptied vector.
  std::uint64_t total = params.size();
  Hash32 hash = graph_hash(graph);
  VisualFields f;
  f.emplace_back("ops", QxdType::a(join_lines(ops)));
  f.emplace_back("classes", QxdType::a(join_lines(classes)));
  f.emplace_back("arity", QxdType::tensor(Tensor({n}, std::move(arity))));
  f.emplace_back("param_counts", QxdType::tensor(Tensor({n}, std::move(param_counts))));
  f.emplace_back("params", QxdType::tensor(Tensor({total}, std::move(params))));
  f.emplace_back("refs", QxdType::a(join_lines(refs)));
  f.emplace_back("root", QxdType::u(graph.root));
  f.emplace_back("hash", QxdType::bytes(Kind::hb, base::Bytes(hash.begin(), hash.end())));
  return f;
}

VisualFields view_section_fields(const VisualView& view) {
  VisualFields f;
  f.emplace_back("graph", QxdType::a(view.graph));
  f.emplace_back("root", QxdType::u(view.root));
  f.emplace_back("space", QxdType::a(view.space));
  f.emplace_back("encoding", QxdType::a(std::string(word(view.encoding))));
  f.emplace_back("bits", QxdType::u(view.bits));
  f.emplace_back("purpose", QxdType::a(std::string(word(view.purpose))));
  return f;
}

}  // namespace qxd
