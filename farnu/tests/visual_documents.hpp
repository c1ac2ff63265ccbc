#pragma once
// Small image documents for the re-import tests and its fuzz harness: planes of
// 4×2 pixels, view graphs and views, for qxd's own writer to write.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qxd/visual/document.hpp"

namespace farnu::testing {

// A planar plane "b0.s0.{name}" of 4×2 pixels whose 12-bit samples have `shape`
// (by default channels × 2 × 4, all it needs).
inline qxd::VisualPlane planar(std::string name, qxd::PlaneRole role, std::size_t channels = 3,
                               std::optional<qxd::Shape64> shape = std::nullopt) {
  qxd::VisualPlane p;
  p.name_a = "b0";
  p.name_b = "s0";
  p.name_c = std::move(name);
  p.role = role;
  p.width = 4;
  p.height = 2;
  for (std::size_t c = 0; c < channels; ++c) {
    p.channels.push_back({"c" + std::to_string(c), std::nullopt});
    p.black.push_back(0.0f);
    p.white.push_back(4095.0f);
  }
  p.encoding = qxd::PlaneEncoding::linear;
  p.depth = 12;
  const qxd::Shape64 dims = shape.value_or(qxd::Shape64{channels, 2, 4});
  std::vector<std::uint16_t> values(qxd::checked_element_count(dims).value());
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint16_t>(i * 97 % 4096);
  p.samples = qxd::BitPackedTensor::from_u16_samples(dims, 12, values);
  return p;
}

inline qxd::VisualPlane mosaic(std::string name, qxd::Shape64 shape) {
  qxd::VisualPlane p = planar(std::move(name), qxd::PlaneRole::sensor, 1, std::move(shape));
  p.cfa = qxd::CfaPattern{{2, 2}, {0, 1, 1, 2}};
  return p;
}

inline qxd::GraphNode node(std::string op, std::vector<float> params = {},
                           qxd::IdtClass c = qxd::IdtClass::technical) {
  return qxd::GraphNode{std::move(op), c, 1, std::move(params), {}};
}

// The nodes every default graph begins with.
inline std::vector<qxd::GraphNode> chain_head() {
  return {qxd::GraphNode{"plane", qxd::IdtClass::technical, 0, {}, "plane.b0.s0.raw"}, node("black_white"),
          node("idt", {0.0f}, qxd::IdtClass::relative)};
}

inline qxd::ViewGraph graph(std::string name, std::vector<qxd::GraphNode> tail) {
  qxd::ViewGraph g{std::move(name), chain_head(), 0};
  g.nodes.insert(g.nodes.end(), tail.begin(), tail.end());
  g.root = g.nodes.size() - 1;
  return g;
}

inline qxd::VisualView view(std::string name, std::string graph_name) {
  return qxd::VisualView{std::move(name), std::move(graph_name), "qxd_rgb_linear", 0, qxd::PlaneEncoding::linear,
                         qxd::ViewPurpose::default_view, 16};
}

// One sensor plane "raw" of 4×2, upright, uncropped, without views.
inline qxd::VisualDocument base_document() {
  qxd::VisualDocument d;
  d.title = "Harbour";
  d.default_view = "view.main";
  d.planes = {planar("raw", qxd::PlaneRole::sensor)};
  return d;
}

}  // namespace farnu::testing
