// Visual sections read back: what the writer wrote reads back equal, section by
// section, and the readers' own rules for values of other kinds.

#include <gtest/gtest.h>

#include "../spectral_image/image_doc_fixture.hpp"
#include "primitives/blake3.hpp"
#include "qxd/header.hpp"
#include "qxd/spectral_image/field_readers.hpp"
#include "qxd/visual/colour_profile.hpp"
#include "qxd/visual/spectral_visual.hpp"
#include "qxd/visual/graph_sections.hpp"
#include "qxd/visual/plane_section.hpp"
#include "qxd/visual/section_fields.hpp"
#include "qxd/visual/track_sections.hpp"
#include "qxd/visual/writer.hpp"
#include "visual_fixture.hpp"

namespace qxd {
namespace {

using testing::as_fields;
using testing::f32s;
using testing::NamedValues;
using testing::u32s;
using testing::with;
using testing::without;

// Splits a section name at its dots and keeps empty pieces, so "plane.b0.s0.sensor" gives four
// segments and "visual" gives one. The result holds at least one entry even for an empty name,
// which is what lets read_back look at seg[0] without a size check.
std::vector<std::string> segments_of(std::string_view name) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t dot = name.find('.');
    out.emplace_back(name.substr(0, dot));
    if (dot == std::string_view::npos) return out;
    // The dot lies inside the view, so dot + 1 is at most its size. A trailing dot leaves an empty
    // view, which the next pass adds as a last empty segment.
    name.remove_prefix(dot + 1);
  }
}

// Every section of a written document, read back by its reader, into a document.
VisualDocument read_back(const base::Bytes& bytes) {
  VisualDocument d;
  auto header = QxdHeader::parse(bytes);
  EXPECT_TRUE(header);
  for (const TocEntry& entry : header->toc) {
    const std::string name(entry.name);
    // The result has two layers, and both are checked before the double dereference below. The
    // checks are EXPECT because the ASSERT macros need a function that returns void, and this one
    // returns the document.
    auto fields = read_section_fields(bytes, header->toc, name);
    EXPECT_TRUE(fields && *fields) << name;
    const std::vector<QxdField>& f = **fields;
    const auto seg = segments_of(name);
    // Sections without a dot are matched by their whole name, the others by first segment and
    // segment count. The count keeps seg[1] to seg[3] in range inside the branches: a name such as
    // "plane.b0" has two segments, matches no branch and ends in the failure at the bottom.
    if (name == "visual") {
      d.default_view = visual_text_field(f, "default_view");
      d.title = visual_text_field(f, "title");
      d.text = visual_text_field(f, "text");
    } else if (seg[0] == "track" && seg.size() == 2) {
      d.tracks.push_back(parse_track_section(seg[1], f).value());
    } else if (seg[0] == "span" && seg.size() == 3) {
      d.spans.push_back(parse_span_section(seg[1], seg[2], f));
    } else if (name == "capture") {
      d.capture = parse_capture_section(f);
    } else if (seg[0] == "plane" && seg.size() == 4) {
      auto plane = parse_plane_section(seg[1], seg[2], seg[3], f);
      EXPECT_TRUE(plane) << (plane ? "" : plane.error().display());
      // Sections are appended in the order of the table of contents. The equality checks of the
      // callers therefore also require that the writer keeps the order of tracks, spans, planes,
      // graphs and views.
      d.planes.push_back(std::move(*plane));
    } else if (seg[0] == "graph" && seg.size() == 2) {
      d.graphs.push_back(parse_graph_section(seg[1], f).value());
    } else if (seg[0] == "view" && seg.size() == 2) {
      d.views.push_back(parse_view_section(seg[1], f).value());
    } else if (name == "foreign") {
      // The reader returns one record, but the document keeps these four values as members of its
      // own, so they are copied across one by one. A further value in the record needs a line
      // here, or the round trip loses it.
      const VisualForeign foreign = parse_foreign_section(f);
      d.xmp = foreign.xmp;
      d.icc = foreign.icc;
      d.profile_name = foreign.profile_name;
      d.calibration_signature = foreign.calibration_signature;
    } else if (name == "provenance") {
      d.handle = visual_text_field(f, "handle");
      d.calibration_hash = visual_hash32_field(f, "calibration_hash");
      d.camera_id = visual_hash32_field(f, "camera_id");
      d.identity = visual_hash32_field(f, "identity");
    } else if (name == "characterization") {
      auto profile = parse_colour_profile(f);
      EXPECT_TRUE(profile) << (profile ? "" : profile.error().display());
      // One section feeds three readers: the colour profile, the spectral response and the
      // observer text. This assignment replaces the whole characterization, so the response has to
      // be set after it and not before.
      d.characterization = characterization_of(*profile);
      d.characterization->response = parse_spectral_response(f).value();
      d.observer = visual_text_field(f, "observer");
    } else {
      // A section that the writer starts to emit needs its own branch above. Until then it is
      // reported here by name instead of being silently left out of the comparison.
      ADD_FAILURE() << "unexpected section " << name;
    }
  }
  return d;
}

// The parts are compared one at a time first, so a failure points to the section type at fault.
// The last comparison takes in what has no line of its own, such as title, observer, hashes and
// foreign data.
TEST(VisualSectionReaders, WhatTheWriterWroteReadsBack) {
  const VisualDocument d = testing::full_document();
  const auto bytes = write_visual_sections(d);
  ASSERT_TRUE(bytes) << bytes.error();
  const VisualDocument got = read_back(*bytes);
  EXPECT_EQ(got.capture, d.capture);
  EXPECT_EQ(got.tracks, d.tracks);
  EXPECT_EQ(got.spans, d.spans);
  EXPECT_EQ(got.planes, d.planes);
  EXPECT_EQ(got.graphs, d.graphs);
  EXPECT_EQ(got.views, d.views);
  EXPECT_EQ(got.characterization, d.characterization);
  EXPECT_EQ(got, d);
}

TEST(VisualSectionReaders, TextsThatAreNotAsciiAreWrittenCodedAndReadBack) {
  VisualDocument d = testing::full_document();
  // The three texts go to three different sections (visual, capture and plane), so the coded form
  // is exercised through each of their readers. Each holds one two-byte UTF-8 character, and the
  // bytes have to come back unchanged.
  d.title = "Caf\xC3\xA9";
  d.capture->lens = "50\xC2\xB5";
  d.planes[0].program = "r\xC3\xA9glage";
  const auto bytes = write_visual_sections(d);
  ASSERT_TRUE(bytes) << bytes.error();
  const VisualDocument got = read_back(*bytes);
  EXPECT_EQ(got.title, "Caf\xC3\xA9");
  EXPECT_EQ(got.capture->lens, "50\xC2\xB5");
  EXPECT_EQ(got.planes[0].program, "r\xC3\xA9glage");
}

// The capture reader has no error result: a value of a kind that a field does not take leaves that
// field unset, and the other fields are still read.
TEST(VisualSectionReaders, CaptureValuesOfOtherKinds) {
  const VisualCapture empty = parse_capture_section({});
  EXPECT_TRUE(capture_is_empty(empty));
  // Each value tries one conversion. The double 0.1 narrows to 0.1f, while an unsigned 400 is not
  // turned into a float iso and an unsigned 3 is not taken as a location. An empty cal_applied
  // text gives a list with one empty string, not an empty list.
  const VisualCapture c = parse_capture_section(as_fields({{"exposure_s", QxdType::f6(0.1)},
                                                           {"iso", QxdType::u(400)},
                                                           {"at", QxdType::e(OrvenTime::e7(i128{1} << 64 | 9))},
                                                           {"cal_applied", QxdType::a("")},
                                                           {"location", QxdType::u(3)}}));
  EXPECT_EQ(c.exposure_s, 0.1f);
  EXPECT_FALSE(c.iso);
  // The time was written as 2^64 + 9, which does not fit 64 bits. The value read is its low 64
  // bits, 9, and no error is raised.
  EXPECT_EQ(c.at, 9);
  EXPECT_EQ(c.cal_applied, std::vector<std::string>{""});
  EXPECT_FALSE(c.location);
  EXPECT_FALSE(capture_is_empty(c));
  // A baseline of zero does not make a capture count as filled, though the field was present. A
  // baseline of 0.5 does.
  EXPECT_TRUE(capture_is_empty(parse_capture_section(as_fields({{"baseline", QxdType::f5(0.0f)}}))));
  EXPECT_FALSE(capture_is_empty(parse_capture_section(as_fields({{"baseline", QxdType::f5(0.5f)}}))));

  // A text is not accepted as icc bytes and leaves the member unset. An empty byte value for xmp
  // is kept as present but empty, so absent and empty stay distinct.
  const VisualForeign f = parse_foreign_section(as_fields({{"icc", QxdType::a("icc")}, {"xmp", QxdType::v('b', {})}}));
  EXPECT_FALSE(f.icc);
  EXPECT_EQ(f.xmp, base::Bytes{});
}

TEST(VisualSectionReaders, TracksAndSpans) {
  struct Case {
    NamedValues fields;
    const char* text;
  };
  // The kind is checked before the role: with both fields missing, only the kind is reported. A
  // missing field is treated as the empty word, and words match by exact case, so "Wave" is
  // refused where "wave" passes.
  const Case cases[] = {
      {{}, "unknown track kind ''"},
      {{{"kind", QxdType::a("wave")}}, "unknown track role ''"},
      {{{"kind", QxdType::a("Wave")}, {"role", QxdType::a("capture")}}, "unknown track kind 'Wave'"},
      {{{"kind", QxdType::a("data")}, {"role", QxdType::a("proof")}}, "unknown track role 'proof'"},
  };
  for (const Case& c : cases) {
    const auto got = parse_track_section("t", as_fields(c.fields));
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error().display(), c.text);
  }
  // The data field repeats, and its order is kept. These four data fields come back as three
  // entries, so an entry's position in s.data need not equal the position of its field.
  std::vector<QxdField> span = {QxdField{"first", {QxdType::u(7)}}, QxdField{"data", {QxdType::x("a")}},
                                QxdField{"data", {}}, QxdField{"data", {QxdType::f6(1.0)}},
                                QxdField{"data", {QxdType::v('z', {})}}};
  const TrackSpan s = parse_span_section("b0", "s1", span);
  EXPECT_EQ(s.first, 7);
  EXPECT_EQ(s.data, (std::vector<SpanData>{SpanText{"a"}, SpanEmpty{}, SpanEmpty{}}));
  // A first of another kind falls back to 0 rather than failing, and the text "7" is not parsed as
  // a number. Signed values are taken, so -2 survives.
  span[0] = QxdField{"first", {QxdType::a("7")}};
  EXPECT_EQ(parse_span_section("b0", "s1", span).first, 0);
  span[0] = QxdField{"first", {QxdType::i3(-2)}};
  EXPECT_EQ(parse_span_section("b0", "s1", span).first, -2);
}

// A valid graph with one row per node across parallel fields; the text fields separate their rows
// with a newline, and "-" marks an empty ref. The counts add up to 2 while params holds three
// numbers, so 7.0 is a surplus that the reader must tolerate. No root is given.
NamedValues two_node_graph() {
  return {{"ops", QxdType::a("plane\nexposure")},
          {"classes", QxdType::a("technical\ncreative")},
          {"arity", QxdType::tensor(Tensor({2}, std::vector<std::uint8_t>{0, 1}))},
          {"param_counts", u32s({2, 0})},
          {"params", f32s({0.5f, 1.0f, 7.0f})},
          {"refs", QxdType::a("plane.b0.s0.sensor\n-")}};
}

TEST(GraphSections, ReadWriteAndRefusals) {
  const auto g = parse_graph_section("g", as_fields(two_node_graph()));
  ASSERT_TRUE(g) << g.error().display();
  ASSERT_EQ(g->nodes.size(), 2u);
  // Params are dealt out in node order by param_counts: the first node takes 0.5 and 1.0, the
  // second takes none, and 7.0 reaches no node.
  EXPECT_EQ(g->nodes[0], (GraphNode{"plane", IdtClass::technical, 0, {0.5f, 1.0f}, "plane.b0.s0.sensor"}));
  EXPECT_EQ(g->nodes[1], (GraphNode{"exposure", IdtClass::creative, 1, {}, ""}));
  // Without a root field the root becomes the last node, here index 1.
  EXPECT_EQ(g->root, 1u);
  // Written back, the empty ref is "-" again, and the fields read back the same graph.
  VisualFields written = graph_section_fields(*g);
  std::vector<QxdField> fields;
  for (auto& [n, v] : written) fields.push_back(QxdField{std::string(n), {v}});
  EXPECT_EQ(*field_value(fields, "refs"), QxdType::a("plane.b0.s0.sensor\n-"));
  EXPECT_EQ(parse_graph_section("g", fields).value(), *g);

  struct Case {
    const char* name;
    NamedValues fields;
    const char* text;
  };
  // The length of param_counts sets the number of rows, and the other fields are measured against
  // it. An absent refs field counts as one empty entry, hence "1 entries for 2 rows". Counts of 2
  // and 2 ask for four params where three exist. A root equal to the node count is already
  // outside, since indexes start at 0.
  const Case cases[] = {
      {"no param_counts", without(two_node_graph(), "param_counts"), "missing 'graph param_counts'"},
      {"ops rows", with(two_node_graph(), "ops", QxdType::a("plane")), "graph ops carries 1 entries for 2 rows"},
      {"refs rows", without(two_node_graph(), "refs"), "graph refs carries 1 entries for 2 rows"},
      {"no arity", without(two_node_graph(), "arity"), "missing 'graph arity'"},
      {"arity length", with(two_node_graph(), "arity", u32s({1})), "graph arity does not match ops"},
      {"params short", with(two_node_graph(), "param_counts", u32s({2, 2})), "graph params shorter than param_counts total"},
      {"capital class", with(two_node_graph(), "classes", QxdType::a("Technical\ncreative")),
       "bad field: unknown IDT class 'Technical'"},
      {"root past the nodes", with(two_node_graph(), "root", QxdType::u(2)), "graph root 2 outside 2 ops"},
      {"a root without nodes",
       {{"param_counts", u32s({})}, {"arity", u32s({})}, {"root", QxdType::u(1)}},
       "graph root 1 outside 0 ops"},
  };
  for (const Case& c : cases) {
    const auto got = parse_graph_section("g", as_fields(c.fields));
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().display(), c.text) << c.name;
  }
  // With zero rows, absent ops, classes and refs are accepted, although an absent refs field
  // counts as one entry against the two-row graph above.
  const auto empty = parse_graph_section("g", as_fields({{"param_counts", u32s({})}, {"arity", u32s({})}}));
  ASSERT_TRUE(empty) << empty.error().display();
  EXPECT_TRUE(empty->nodes.empty());
}

TEST(GraphSections, TheHashCoversOrderAndLetters) {
  ViewGraph g{"g", {{"exp", IdtClass::relative, 1, {1.0f, 2.0f}, "r"}}, 0};
  primitives::Blake3 h;
  const base::ByteView tag = base::as_bytes("qxd/graph/v1");
  // The hashed bytes are laid out by hand after the tag, not taken from the code under test. A
  // change to the layout, the tag or the byte order therefore fails here instead of quietly giving
  // stored graphs new hashes.
  base::Bytes want(tag.begin(), tag.end());
  const base::Bytes node = {'e', 'x', 'p', 0, 'r', 1, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0};
  want.insert(want.end(), node.begin(), node.end());
  EXPECT_EQ(graph_hash(g), primitives::blake3(want));
  // The same two params in the other order, and an op that differs in one letter, must each change
  // the hash.
  ViewGraph swapped = g;
  swapped.nodes[0].params = {2.0f, 1.0f};
  ViewGraph renamed = g;
  renamed.nodes[0].op = "exq";
  EXPECT_NE(graph_hash(swapped), graph_hash(g));
  EXPECT_NE(graph_hash(renamed), graph_hash(g));
}

// A view without fields is valid and takes the defaults listed here. A purpose of the wrong kind
// also falls back to its default, while a text that is not a known word is an error.
TEST(ViewSections, DefaultsAndWords) {
  const VisualView empty = parse_view_section("v", {}).value();
  EXPECT_EQ(empty, (VisualView{"v", "", "", 0, PlaneEncoding::linear, ViewPurpose::default_view, 16}));
  EXPECT_EQ(parse_view_section("v", as_fields({{"purpose", QxdType::u(2)}})).value().purpose, ViewPurpose::default_view);
  EXPECT_EQ(parse_view_section("v", as_fields({{"purpose", QxdType::a("Print")}})).error().display(),
            "unknown view purpose 'Print'");
  EXPECT_EQ(parse_view_section("v", as_fields({{"encoding", QxdType::a("srgb")}})).error().display(),
            "unknown encoding 'srgb'");
}

TEST(DefaultGraph, ChainsAndUserOps) {
  const std::vector<ViewOp> ops = {{"exposure", IdtClass::creative, {0.5f}}, {"clip", IdtClass::technical, {}},
                                   {"curve", IdtClass::creative, {1, 2}}};
  struct Case {
    std::optional<IdtClass> idt;
    std::size_t ops;
    std::size_t nodes;
  };
  // The node count is two fixed nodes, plus one if an input transform class is given, plus the
  // ops. With a class and three ops that is 2 + 1 + 3 = 6, and the root is node 5.
  for (const Case& c : {Case{std::nullopt, 0, 2}, Case{std::nullopt, 1, 3}, Case{IdtClass::relative, 3, 6},
                        Case{IdtClass::absolute, 0, 3}}) {
    const ViewGraph g = build_default_graph("g0", "plane.b0.s0.sensor", c.idt, std::span(ops).first(c.ops));
    ASSERT_EQ(g.nodes.size(), c.nodes);
    EXPECT_EQ(g.root, c.nodes - 1);
    EXPECT_EQ(g.nodes[0], (GraphNode{"plane", IdtClass::technical, 0, {}, "plane.b0.s0.sensor"}));
    EXPECT_EQ(g.nodes[1], (GraphNode{"black_white", IdtClass::technical, 1, {}, ""}));
    if (c.idt) {
      EXPECT_EQ(g.nodes[2], (GraphNode{"idt", *c.idt, 1, {0.0f}, ""}));
    }
    // user_ops has to undo the build: it drops the fixed nodes and returns the ops in order. The
    // "clip" op is technical like the fixed nodes, so the class alone cannot decide what is
    // dropped.
    EXPECT_EQ(user_ops(g), std::vector<ViewOp>(ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(c.ops)));
  }
  // An encode node at the end is not a user op either: of the six nodes here, three remain.
  ViewGraph with_encode = build_default_graph("g", "p", std::nullopt, ops);
  with_encode.nodes.push_back(GraphNode{"encode", IdtClass::technical, 1, {}, ""});
  EXPECT_EQ(user_ops(with_encode).size(), 3u);
}

TEST(DisplayGraph, PicksTheDefaultViewsGraph) {
  VisualDocument d;
  EXPECT_EQ(display_graph(d), nullptr);
  d.views = {visual_view_on("a", ViewGraph{"g1", {}, 0}), visual_view_on("b", ViewGraph{"g2", {}, 0})};
  EXPECT_EQ(display_graph(d), nullptr);
  // The choice falls through three steps, each with its own graph: the default view gives g2, the
  // first view g1 and the first graph g0. The default view is matched by its section name,
  // "view.b". A null result means that the document has no graphs.
  d.graphs = {ViewGraph{"g0", {}, 0}, ViewGraph{"g1", {}, 0}, ViewGraph{"g2", {}, 0}};
  d.default_view = "view.b";
  EXPECT_EQ(display_graph(d)->name, "g2");
  d.default_view = "b";  // the bare name matches no view
  EXPECT_EQ(display_graph(d)->name, "g1");
  // The first view now names a graph that the document does not hold, and this leads on to the
  // first graph instead of to null.
  d.views[0].graph = "gone";
  EXPECT_EQ(display_graph(d)->name, "g0");
}

// Builds a 4 by 2 image with three channels, so the samples have 3 * 2 * 4 = 24 values. The mosaic
// form also gets a pattern, a colour profile and a view transform, which lets one flag exercise
// both the longest and the shortest default graph. The model is left unset in both forms.
SpectralImage spectral(bool mosaic) {
  SpectralImage s;
  s.width = 4;
  s.height = 2;
  s.channels = {{"r", ResponseCurve{{0.5f}, 400, 10}}, {"g", std::nullopt}, {"b", std::nullopt}};
  s.black = {1, 2, 3};
  s.white = {4000, 4001, 4002};
  if (mosaic) s.cfa = CfaPattern{{2, 2}, {0, 1, 1, 2}};
  s.samples = BitPackedTensor::from_u16_samples({3, 2, 4}, 12, std::vector<std::uint16_t>(24, 9));
  s.make = "Acme";
  s.provenance = ImageProvenance{"ana", testing::hash_of(1), testing::hash_of(2), std::nullopt};
  if (mosaic) {
    ColourProfile p;
    p.target = "xyz";
    p.entries = {ProfilePatch{"chart", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 21, ProfileTier::unit, IdtClass::relative,
                              TransferCurve::linear}};
    s.colour_profile = p;
    s.view_transform = SpectralViewTransform{"rec2020", {{"exposure", IdtClass::creative, {0.5f}}}};
  }
  return s;
}

TEST(VisualFromSpectral, MosaicAndPlanarWriteAndReadBack) {
  for (bool mosaic : {true, false}) {
    const SpectralImage s = spectral(mosaic);
    const VisualDocument d = visual_from_spectral(s, std::nullopt, VisualForeign{"prof", "", base::Bytes{1}, std::nullopt});
    ASSERT_TRUE(d.capture);
    EXPECT_EQ(d.capture->make, "Acme");
    EXPECT_TRUE(d.capture->model.empty());
    ASSERT_EQ(d.planes.size(), 1u);
    EXPECT_EQ(d.planes[0].section_name(), "plane.b0.s0.sensor");
    EXPECT_EQ(d.planes[0].depth, 12);
    EXPECT_EQ(d.planes[0].cfa, s.cfa);
    EXPECT_EQ(d.spans, (std::vector<TrackSpan>{{"b0", "s0", 0, {SpanText{"plane.b0.s0.sensor"}}}}));
    EXPECT_EQ(d.default_view, "view.v0");
    ASSERT_EQ(d.graphs.size(), 1u);
    // The mosaic graph has plane, black_white, idt and the exposure op, which makes four. Without
    // profile and view transform only the first two remain.
    EXPECT_EQ(d.graphs[0].nodes.size(), mosaic ? 4u : 2u);
    if (mosaic) {
      EXPECT_EQ(d.graphs[0].nodes[2].idt_class, IdtClass::relative);
    }
    // The addresses are compared, not the contents: display_graph points into the document, so its
    // result lasts only as long as d.graphs is left unchanged.
    EXPECT_EQ(display_graph(d), &d.graphs[0]);
    EXPECT_EQ(d.camera_id, testing::hash_of(2));

    const auto bytes = write_visual_sections(d);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(read_back(*bytes), d) << mosaic;
  }
  // With neither make nor model and no capture given, no capture.
  SpectralImage bare = spectral(false);
  // spectral() sets no model, so clearing the make removes the last value that called for a
  // capture.
  bare.make.reset();
  EXPECT_FALSE(visual_from_spectral(bare, std::nullopt, {}).capture);
}

}  // namespace
}  // namespace qxd
