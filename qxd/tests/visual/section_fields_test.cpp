/*
 * Checks the fields written for graph and view sections, the bytes covered by the graph hash, and
 * the rules by which a text or a capture counts as unset. The section functions return a list of
 * name and value pairs, whose order is part of what is compared. The helpers names and field read
 * that list, one for the order and one for a single value.
 */
#include "qxd/visual/section_fields.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "primitives/blake3.hpp"

namespace qxd {
namespace {

std::vector<std::string> names(const VisualFields& f) {
  std::vector<std::string> out;
  for (const auto& [name, value] : f) out.emplace_back(name);
  return out;
}

// The result refers into the list passed in, which must outlive its use; a temporary list is fine
// within a single expression. On a miss the test is marked as failed but goes on, and the static
// value keeps the returned reference valid.
const QxdType& field(const VisualFields& f, std::string_view name) {
  for (const auto& [n, v] : f) {
    if (n == name) return v;
  }
  ADD_FAILURE() << "no field " << name;
  static QxdType none = QxdType::u(0);
  return none;
}

ViewGraph sample_graph() {
  ViewGraph g;
  g.name = "display";
  g.nodes = {
      {"plane", IdtClass::technical, 0, {}, "plane.b0.s0.sensor"},
      {"black_white", IdtClass::technical, 1, {}, ""},
      {"idt", IdtClass::relative, 1, {0.5f, -2.0f}, ""},
      {"exposure", IdtClass::creative, 1, {1.25f}, "aux"},
  };
  g.root = 3;
  return g;
}

TEST(GraphSectionFields, FieldsInOrder) {
  VisualFields f = graph_section_fields(sample_graph());
  EXPECT_EQ(names(f), (std::vector<std::string>{"ops", "classes", "arity", "param_counts", "params", "refs", "root",
                                                "hash"}));
  // Nodes are written by columns, one entry per node in each text, so the lines of ops, classes
  // and refs match up by position.
  EXPECT_EQ(field(f, "ops"), QxdType::a("plane\nblack_white\nidt\nexposure"));
  EXPECT_EQ(field(f, "classes"), QxdType::a("technical\ntechnical\nrelative\ncreative"));
  EXPECT_EQ(field(f, "arity"), QxdType::tensor(Tensor({4}, std::vector<std::uint8_t>{0, 1, 1, 1})));
  EXPECT_EQ(field(f, "param_counts"), QxdType::tensor(Tensor({4}, std::vector<std::uint32_t>{0, 0, 2, 1})));
  // Parameters of the nodes are joined into one run, and param_counts 0, 0, 2, 1 splits it again:
  // idt gets 0.5 and -2, exposure gets 1.25.
  EXPECT_EQ(field(f, "params"), QxdType::tensor(Tensor({3}, std::vector<float>{0.5f, -2.0f, 1.25f})));
  // An empty ref is written as a dash.
  EXPECT_EQ(field(f, "refs"), QxdType::a("plane.b0.s0.sensor\n-\n-\naux"));
  EXPECT_EQ(field(f, "root").as_u64(), 3u);
  EXPECT_EQ(field(f, "hash").kind(), Kind::hb);
}

TEST(GraphSectionFields, HashCoversEveryNodePart) {
  // The hashed bytes, spelled out for a one-node graph.
  ViewGraph g;
  g.nodes = {{"idt", IdtClass::absolute, 2, {1.0f}, "r"}};
  g.root = 0x0102;
  base::Bytes msg;
  for (char c : std::string_view("qxd/graph/v1")) msg.push_back(static_cast<std::uint8_t>(c));
  // The operation and the ref each end in a zero byte, the class is one letter and the arity one
  // byte. The float 1.0 is 3F800000 in hex, stored lowest byte first, and the root 0x0102 below
  // likewise fills eight bytes from 02 01.
  const std::uint8_t node[] = {'i', 'd', 't', 0, 'a', 2, 0x00, 0x00, 0x80, 0x3F, 'r', 0};
  const std::uint8_t root[] = {0x02, 0x01, 0, 0, 0, 0, 0, 0};
  msg.insert(msg.end(), std::begin(node), std::end(node));
  msg.insert(msg.end(), std::begin(root), std::end(root));
  auto want = primitives::blake3(msg);
  EXPECT_EQ(graph_hash(g), want);
  EXPECT_EQ(*field(graph_section_fields(g), "hash").bytes_payload(), base::Bytes(want.begin(), want.end()));

  // Each part changes the hash; an empty ref hashes as nothing, not as "-".
  Hash32 base_hash = graph_hash(sample_graph());
  std::vector<ViewGraph> changed(6, sample_graph());
  changed[0].nodes[3].op = "exposurf";
  changed[1].nodes[3].idt_class = IdtClass::technical;
  changed[2].nodes[3].arity = 2;
  changed[3].nodes[3].params[0] = 1.5f;
  // This graph writes the same refs text as the sample, where the empty ref becomes a dash too, so
  // the hash is what tells the two apart.
  changed[4].nodes[1].ref = "-";
  changed[5].root = 2;
  for (const ViewGraph& c : changed) EXPECT_NE(graph_hash(c), base_hash);
}

TEST(GraphSectionFields, EmptyGraph) {
  // With no nodes the fields are still written, as empty texts and a tensor of length 0.
  VisualFields f = graph_section_fields(ViewGraph{"g", {}, 0});
  EXPECT_EQ(field(f, "ops"), QxdType::a(""));
  EXPECT_EQ(field(f, "refs"), QxdType::a(""));
  EXPECT_EQ(field(f, "arity"), QxdType::tensor(Tensor({0}, std::vector<std::uint8_t>{})));
}

TEST(ViewSectionFields, FieldsInOrder) {
  // The view's own name, main, does not appear among its fields.
  VisualView v{"main", "display", "qxd_rgb_linear", 3, PlaneEncoding::gamma2, ViewPurpose::print, 12};
  VisualFields f = view_section_fields(v);
  EXPECT_EQ(names(f), (std::vector<std::string>{"graph", "root", "space", "encoding", "bits", "purpose"}));
  EXPECT_EQ(field(f, "graph"), QxdType::a("display"));
  EXPECT_EQ(field(f, "root").as_u64(), 3u);
  EXPECT_EQ(field(f, "space"), QxdType::a("qxd_rgb_linear"));
  EXPECT_EQ(field(f, "encoding"), QxdType::a("gamma2"));
  EXPECT_EQ(field(f, "bits").as_u64(), 12u);
  EXPECT_EQ(field(f, "purpose"), QxdType::a("print"));
  // The stored word is default, which differs from the enumerator's name.
  v.purpose = ViewPurpose::default_view;
  v.encoding = PlaneEncoding::linear;
  f = view_section_fields(v);
  EXPECT_EQ(field(f, "purpose"), QxdType::a("default"));
  EXPECT_EQ(field(f, "encoding"), QxdType::a("linear"));
}

TEST(AddTextFieldIfSet, OnlyNonEmptyTexts) {
  VisualFields f;
  // The empty text adds nothing, so the list ends up with one title and not two.
  add_text_field_if_set(f, "title", "");
  add_text_field_if_set(f, "title", "Dusk");
  EXPECT_EQ(names(f), std::vector<std::string>{"title"});
  EXPECT_EQ(field(f, "title"), QxdType::a("Dusk"));
  VisualFields accented;
  add_text_field_if_set(accented, "title", "Caf\xC3\xA9");
  EXPECT_EQ(field(accented, "title"), QxdType::x("Caf\xC3\xA9"));
}

TEST(CaptureIsEmpty, EachMemberCounts) {
  EXPECT_TRUE(capture_is_empty(VisualCapture{}));
  // Each capture sets a single member. Zero counts as set for at and iso, and so does a list
  // holding one empty text. The baseline is different: it is unset when it equals 0.0, and NaN
  // equals nothing, so it counts as set.
  std::vector<VisualCapture> set(9);
  set[0].at = 0;
  set[1].make = "M";
  set[2].shading = "flat";
  set[3].cal_applied = {""};
  set[4].location = WorldCoord{0};
  set[5].iso = 0.0f;
  set[6].altitude_m = -1.0f;
  set[7].baseline = -0.5f;
  set[8].baseline = std::numeric_limits<float>::quiet_NaN();
  for (const VisualCapture& c : set) EXPECT_FALSE(capture_is_empty(c));
  VisualCapture zero;
  zero.baseline = -0.0f;  // equal to 0.0: unset
  EXPECT_TRUE(capture_is_empty(zero));
}

// The plane parser matches role words exactly and refuses 'Sensor', so renaming an enumerator must
// not change its word.
TEST(VisualWords, Spelling) {
  EXPECT_EQ(word(TrackKind::annotation), "annotation");
  EXPECT_EQ(word(TrackRole::calibration), "calibration");
  EXPECT_EQ(word(PlaneRole::sensor), "sensor");
  EXPECT_EQ(word(PlaneRole::confidence), "confidence");
  EXPECT_EQ(word(PlaneRole::derived), "derived");
  EXPECT_EQ(word(ProfileTier::assumed), "assumed");
  EXPECT_EQ(word(TransferCurve::gamma22), "gamma22");
  EXPECT_EQ(word(ViewPurpose::technical), "technical");
}

}  // namespace
}  // namespace qxd
