/*
 * Checks the section list that visual_sections makes from a VisualDocument: section names and
 * order, field names and order, chosen values, and the exact text of each refusal. The tests start
 * from the shared full_document fixture or from an empty document, change a few members, and build
 * the list again. They then pick sections and fields by name through small lookup helpers. Those
 * helpers return references into the list under test, so the list has to stay alive and unchanged
 * while a result is in use.
 */
#include <gtest/gtest.h>

#include "qxd/visual/writer.hpp"
#include "visual_fixture.hpp"

namespace qxd {
namespace {

using testing::full_document;
using testing::small_plane;

// Keeps list order, so a single comparison checks which sections exist and also where they stand.
std::vector<std::string> section_names(const std::vector<VisualSection>& s) {
  std::vector<std::string> out;
  for (const auto& x : s) out.push_back(x.name);
  return out;
}

// Keeps order and repeats: a span with four data items gives "data" four times, which a set or map
// would hide.
std::vector<std::string> field_names(const VisualSection& s) {
  std::vector<std::string> out;
  for (const auto& [name, value] : s.fields) out.emplace_back(name);
  return out;
}

// Returns the first match as a reference into the list passed in. A missing name records a failure
// without stopping the test, so the caller's later checks still run and report.
const VisualSection& section(const std::vector<VisualSection>& all, std::string_view name) {
  for (const auto& s : all) {
    if (s.name == name) return s;
  }
  ADD_FAILURE() << "no section " << name;
  // Static, so that the reference handed back outlives the call.
  static VisualSection none;
  return none;
}

// Finds the first field of that name only. Later fields of a repeated name, such as "data", have
// to be reached by index.
const QxdType& value(const VisualSection& s, std::string_view name) {
  for (const auto& [n, v] : s.fields) {
    if (n == name) return v;
  }
  ADD_FAILURE() << "no field " << name << " in " << s.name;
  static QxdType none = QxdType::u(0);
  return none;
}

// Gives the refusal text, or "written" when the document is accepted. A test that expects a
// refusal then fails with both strings shown, and one that expects success compares with
// "written".
std::string refusal(const VisualDocument& d) {
  auto r = visual_sections(d);
  if (r) return "written";
  // The text must come from the Message alternative of the error. A different alternative fails
  // here, but its display text is still returned for the comparison.
  EXPECT_TRUE(std::holds_alternative<VisualDocumentError::Message>(r.error().value));
  return r.error().display();
}

TEST(VisualSections, EverySectionInOrder) {
  auto s = visual_sections(full_document());
  // Must be an ASSERT: the rest of the test dereferences the result.
  ASSERT_TRUE(s) << s.error().display();
  EXPECT_EQ(section_names(*s),
            (std::vector<std::string>{"visual", "track.b0", "track.notes", "span.b0.s0", "span.notes.empty", "capture",
                                      "characterization", "graph.display", "view.main", "foreign", "provenance",
                                      "plane.b0.s0.sensor", "plane.b0.s0.display"}));
  EXPECT_EQ(field_names(section(*s, "visual")), (std::vector<std::string>{"tracks", "default_view", "title", "text"}));
  // A list of names is one text value with a line feed between items. That is why an item holding
  // a line feed is refused in the table further down: it would read back as two.
  EXPECT_EQ(value(section(*s, "visual"), "tracks"), QxdType::a("b0\nnotes"));
  EXPECT_EQ(field_names(section(*s, "track.b0")),
            (std::vector<std::string>{"kind", "role", "channels", "title", "codec"}));
  // Unlike track.b0, this track has no title or codec field, so a reader cannot count on either
  // being there.
  EXPECT_EQ(field_names(section(*s, "track.notes")), (std::vector<std::string>{"kind", "role", "channels"}));
  EXPECT_EQ(value(section(*s, "track.notes"), "kind"), QxdType::a("annotation"));
  EXPECT_EQ(field_names(section(*s, "span.b0.s0")),
            (std::vector<std::string>{"track", "first", "count", "data", "data", "data", "data"}));
  const auto& span = section(*s, "span.b0.s0");
  // Fields 0 to 2 are track, first and count, so the data items start at index 3 and follow the
  // order of the span's own list.
  EXPECT_EQ(span.fields[3].second, QxdType::a("hello"));
  EXPECT_EQ(span.fields[4].second.kind(), Kind::p);
  EXPECT_EQ(span.fields[5].second, QxdType::v('z', {9, 8, 7}));
  // An empty payload is written as an empty value and not dropped; the same goes for the empty
  // cal_timestamp and icc below.
  EXPECT_EQ(span.fields[6].second, QxdType::v('b', {}));
  // A span without data items still has its three leading fields.
  EXPECT_EQ(field_names(section(*s, "span.notes.empty")), (std::vector<std::string>{"track", "first", "count"}));
  EXPECT_EQ(field_names(section(*s, "capture")),
            (std::vector<std::string>{"exposure_s", "f_number", "t_stop", "gain", "iso", "focal_mm", "focal_35mm",
                                      "subject_m", "at", "at_text", "location", "altitude_m", "make", "model",
                                      "sensor_module", "lens", "mode", "baseline", "stack", "cal_applied",
                                      "shading"}));
  EXPECT_EQ(value(section(*s, "capture"), "cal_applied"), QxdType::a("dark\nflat"));
  EXPECT_EQ(field_names(section(*s, "characterization")),
            (std::vector<std::string>{"target", "count", "matrices", "sources", "classes", "tiers", "illuminants",
                                      "transfers", "dng_colormatrix1", "dng_illuminant1", "dng_colormatrix2",
                                      "dng_illuminant2", "patches_camera", "patches_reference", "cal_target_type",
                                      "cal_target_serial", "cal_timestamp", "observer", "response_start",
                                      "response_step", "response_count", "response_channels", "response_values",
                                      "response_prior", "response_light"}));
  const auto& ch = section(*s, "characterization");
  // These lists hold two entries each: the text ones are joined by a line feed, while the
  // illuminants are numbers in a tensor of shape [2].
  EXPECT_EQ(value(ch, "classes"), QxdType::a("absolute\ncreative"));
  EXPECT_EQ(value(ch, "tiers"), QxdType::a("unit\nmodel"));
  EXPECT_EQ(value(ch, "transfers"), QxdType::a("srgb\ngamma22"));
  EXPECT_EQ(value(ch, "illuminants"), QxdType::tensor(Tensor({2}, std::vector<std::uint16_t>{21, 17})));
  // The six camera values are stored as rows of three, which gives shape [2, 3].
  EXPECT_EQ(value(ch, "patches_camera").get_if<Tensor>()->shape(), (Shape64{2, 3}));
  EXPECT_EQ(value(ch, "cal_timestamp"), QxdType::a(""));
  // The response is one flat tensor: 3 channels of 4 values make 12, and response_count and
  // response_channels tell how to split it.
  EXPECT_EQ(value(ch, "response_values").get_if<Tensor>()->shape(), Shape64{12});
  EXPECT_EQ(value(ch, "response_count").as_u64(), 4u);
  EXPECT_EQ(value(ch, "response_channels").as_u64(), 3u);
  EXPECT_EQ(field_names(section(*s, "foreign")),
            (std::vector<std::string>{"xmp", "icc", "profile_name", "calibration_signature"}));
  EXPECT_EQ(value(section(*s, "foreign"), "icc"), QxdType::v('b', {}));
  EXPECT_EQ(field_names(section(*s, "provenance")),
            (std::vector<std::string>{"handle", "calibration_hash", "camera_id", "identity"}));
  EXPECT_EQ(value(section(*s, "provenance"), "handle").kind(), Kind::x);
  EXPECT_EQ(field_names(section(*s, "plane.b0.s0.sensor")),
            (std::vector<std::string>{"role", "width", "height", "channel_count", "channel_names", "layout", "cfa",
                                      "black", "white", "encoding", "depth", "maker_crop", "orientation", "at",
                                      "parent", "parent_plane", "program", "samples"}));
  // The mosaic plane has a cfa field and no curve fields; the display plane below is the other way
  // round.
  EXPECT_EQ(value(section(*s, "plane.b0.s0.sensor"), "layout"), QxdType::a("mosaic"));
  EXPECT_EQ(field_names(section(*s, "plane.b0.s0.display")),
            (std::vector<std::string>{"role", "width", "height", "channel_count", "channel_names", "layout", "black",
                                      "white", "encoding", "depth", "curve_start", "curve_step", "curve_counts",
                                      "curve_values", "samples"}));
}

// One curve among three channels: the per-channel tensors keep an entry for every channel, zero
// where there is no curve, so that index and channel stay in step.
TEST(VisualSections, PlaneCurvesOnlyForTheChannelsThatHaveThem) {
  VisualDocument d;
  d.planes = {full_document().planes[1]};
  auto s = visual_sections(d);
  ASSERT_TRUE(s) << s.error().display();
  const auto& p = section(*s, "plane.b0.s0.display");
  EXPECT_EQ(value(p, "layout"), QxdType::a("planar"));
  EXPECT_EQ(value(p, "channel_names"), QxdType::a("c0\nc1\nc2"));
  // Channel 1 starts at 400 with step 10 and 5 values, so its points lie at 400, 410, 420, 430 and
  // 440.
  EXPECT_EQ(value(p, "curve_start"), QxdType::tensor(Tensor({3}, std::vector<float>{0, 400, 0})));
  EXPECT_EQ(value(p, "curve_step"), QxdType::tensor(Tensor({3}, std::vector<float>{0, 10, 0})));
  EXPECT_EQ(value(p, "curve_counts"), QxdType::tensor(Tensor({3}, std::vector<std::uint32_t>{0, 5, 0})));
  // Holds curve values alone, without padding: 0 + 5 + 0 = 5, the sum of curve_counts.
  EXPECT_EQ(value(p, "curve_values").get_if<Tensor>()->shape(), Shape64{5});
}

// The same document is changed step by step, so what an earlier step set, such as the plane, is
// still there later.
TEST(VisualSections, OptionalPartsLeftOut) {
  VisualDocument d;
  d.capture = VisualCapture{};  // sets nothing
  VisualPlane p = small_plane("a", "b", "c", 0);
  p.orientation = 1;
  d.planes = {p};
  auto s = visual_sections(d);
  ASSERT_TRUE(s);
  // A capture that is present but sets nothing gives no section at all.
  EXPECT_EQ(section_names(*s), (std::vector<std::string>{"visual", "plane.a.b.c"}));
  EXPECT_EQ(field_names(section(*s, "visual")), (std::vector<std::string>{"tracks", "default_view"}));
  // With no tracks the field is still written, as empty text; title and text are left out instead.
  EXPECT_EQ(value(section(*s, "visual"), "tracks"), QxdType::a(""));
  EXPECT_EQ(value(section(*s, "plane.a.b.c"), "channel_names"), QxdType::a(""));
  EXPECT_FALSE(visual_creation_time(d));

  // One member that is set is enough to bring the capture section back, holding just that field.
  VisualCapture at_only;
  at_only.at = 99;
  d.capture = at_only;
  d.profile_name = "p";
  s = visual_sections(d);
  ASSERT_TRUE(s);
  EXPECT_EQ(field_names(section(*s, "capture")), std::vector<std::string>{"at"});
  // The capture field and the document's creation time must be the same value, since both come
  // from the capture's time.
  EXPECT_EQ(value(section(*s, "capture"), "at"), *visual_creation_time(d));
  EXPECT_EQ(*visual_creation_time(d), QxdType::e(OrvenTime::e6(99)));
  EXPECT_EQ(field_names(section(*s, "foreign")), std::vector<std::string>{"profile_name"});

  // NaN is unequal to everything, itself included, but a baseline of NaN still counts as set and
  // gets its field.
  VisualCapture nan_baseline;
  nan_baseline.baseline = std::numeric_limits<float>::quiet_NaN();
  d.capture = nan_baseline;
  s = visual_sections(d);
  ASSERT_TRUE(s);
  EXPECT_EQ(field_names(section(*s, "capture")), std::vector<std::string>{"baseline"});

  d.planes[0].orientation = 2;
  s = visual_sections(d);
  ASSERT_TRUE(s);
  EXPECT_EQ(value(section(*s, "plane.a.b.c"), "orientation").as_u64(), 2u);
}

TEST(VisualSections, BlackWhiteMismatch) {
  VisualDocument d = full_document();
  // The plane has three channels. Dropping one white level gives 3/2 in the message, where the
  // black count comes first.
  d.planes[1].white.pop_back();
  EXPECT_EQ(refusal(d), "plane plane.b0.s0.display: black/white length 3/2 != channel count 3");
  // Puts the white list back to three entries, so that the next refusal is due to the fourth black
  // level alone.
  d.planes[1].white.push_back(1);
  d.planes[1].black.push_back(0);
  EXPECT_EQ(refusal(d), "plane plane.b0.s0.display: black/white length 4/3 != channel count 3");
}

// Faults the writer refuses instead of stopping the process or writing a
// document that would not read back.
TEST(VisualSections, RefusesWhatCouldNotBeReadBack) {
  // A plain function pointer is enough because the lambdas capture nothing; each gets the document
  // it has to spoil.
  struct Case {
    void (*change)(VisualDocument&);
    const char* text;
  };
  // The rows cover names, non-ASCII text, line feeds in list items, counts that disagree, and
  // sizes that do not fit the shape. For the packed samples, shape [2, 4] at 12 bits needs 2 * 4 *
  // 12 = 96 bits, or 12 bytes, so removing one leaves 11. In the last row 2^64 - 1 times 2 does
  // not fit in 64 bits, and the shape must be refused, not wrapped to a small size.
  const Case cases[] = {
      {[](VisualDocument& d) { d.tracks[0].name = "bA"; },
       "Invalid section name: Invalid name 'track.bA' - use lowercase letters, digits, and underscores only (found "
       "'A')"},
      {[](VisualDocument& d) { d.tracks[0].name = ""; }, "Invalid section name: Invalid name 'track.' - cannot start or end with dot"},
      {[](VisualDocument& d) { d.spans[0].name = "x.y"; },
       "Invalid section name: the span name 'x.y' must not contain a dot"},
      {[](VisualDocument& d) { d.planes[0].name_c = "caf\xC3\xA9"; },
       "Invalid section name: Invalid name 'plane.b0.s0.caf\xC3\xA9' - use lowercase letters, digits, and "
       "underscores only (found '\xC3\xA9')"},
      {[](VisualDocument& d) { d.graphs[0].name = "_g"; },
       "Invalid section name: Invalid name 'graph._g' - segment '_g' must start with lowercase letter (found '_')"},
      {[](VisualDocument& d) { d.views[0].name = "v__1"; },
       "Invalid section name: Invalid name 'view.v__1' - cannot contain consecutive underscores"},
      {[](VisualDocument& d) { d.views[0].space = "\xE2\x82\xAC"; }, "view.main space: the text must be ASCII"},
      {[](VisualDocument& d) { std::get<SpanText>(d.spans[0].data[0]).text = "\xC3\xA9"; },
       "span.b0.s0 data: the text must be ASCII"},
      {[](VisualDocument& d) { d.capture->cal_applied[1] = "a\nb"; },
       "capture cal_applied: the item 'a\nb' holds a line feed"},
      {[](VisualDocument& d) { d.graphs[0].nodes[1].op = "x\ny"; },
       "graph.display ops: the item 'x\ny' holds a line feed"},
      {[](VisualDocument& d) { d.planes[1].channels[0].name = "r\n"; },
       "plane.b0.s0.display channel_names: the item 'r\n' holds a line feed"},
      {[](VisualDocument& d) { d.characterization->patches_camera->pop_back(); },
       "characterization: patches_camera holds 5 values, not rows of 3"},
      {[](VisualDocument& d) { d.characterization->patches_reference.pop_back(); },
       "characterization: patches_reference holds 5 values for 6 in patches_camera"},
      {[](VisualDocument& d) { d.characterization->response->channels[2].push_back(1); },
       "characterization: response channels hold 4 and 5 values; all must hold the same"},
      {[](VisualDocument& d) { d.planes[0].cfa->bytes.push_back(3); },
       "plane.b0.s0.sensor: colour-filter pattern of 5 bytes for shape [2, 2]"},
      {[](VisualDocument& d) { std::get<BitPackedTensor>(d.planes[0].samples).data.pop_back(); },
       "plane.b0.s0.sensor samples: 11 bytes of samples, 12 expected for shape [2, 4] at 12 bits"},
      {[](VisualDocument& d) { std::get<BitPackedTensor>(d.spans[0].data[1]).shape = {UINT64_MAX, 2}; },
       "span.b0.s0 data: shape [18446744073709551615, 2] is too large"},
  };
  for (const Case& c : cases) {
    // A fresh document for each row keeps faults from adding up; with two present, the message
    // could name the wrong one.
    VisualDocument d = full_document();
    c.change(d);
    EXPECT_EQ(refusal(d), c.text);
  }
  // The unchanged fixture is accepted, which shows that each refusal above comes from the row's
  // own change.
  EXPECT_EQ(refusal(full_document()), "written");
}

}  // namespace
}  // namespace qxd
