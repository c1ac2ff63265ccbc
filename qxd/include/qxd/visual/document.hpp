/*
 * Plain values with no checks of their own, which the section readers fill and the writer turns
 * back into named sections. Records refer to one another by name rather than by pointer: a span
 * names its track and a view its graph, so a rename has to reach both sides. Length and naming
 * rules are enforced when sections are parsed or listed for writing. Equality goes member by
 * member, so list order counts and a NaN in a float makes a document unequal to its own copy.
 */
#pragma once
// The in-memory image document (VisualDocument) and its records: capture,
// tracks and spans, planes, characterization, view graphs and views.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/payloads.hpp"

namespace qxd {

using Hash32 = std::array<std::uint8_t, 32>;
using Matrix3 = std::array<float, 9>;  // row after row

enum class TrackKind : std::uint8_t { beam, wave, timecode, annotation, data };
enum class TrackRole : std::uint8_t { capture, derived, display, preview, calibration };
enum class PlaneRole : std::uint8_t {
  sensor, display, preview, depth, ir, uv, confidence, motion, matte, mask, alpha, dark, flat, bias, derived
};
enum class PlaneEncoding : std::uint8_t { linear, gamma2 };
// graph_hash takes only the first letter of the class word, so a new class needs a word with an
// unused first letter, or graphs differing only in class would hash alike.
enum class IdtClass : std::uint8_t { absolute, relative, creative, technical };
enum class ProfileTier : std::uint8_t { unit, model, assumed };
enum class TransferCurve : std::uint8_t { linear, srgb, gamma2, gamma22 };
// `default` is a reserved word in C++, hence the longer enumerator name.
enum class ViewPurpose : std::uint8_t { default_view, preview, print, technical };

// The words documents use for them ("beam", "capture", "sensor", "gamma2", ...).
std::string_view word(TrackKind v);
// The argument's type picks the overload, so enumerators that share a name, such as `linear` in
// PlaneEncoding and TransferCurve, stay separate.
std::string_view word(TrackRole v);
std::string_view word(PlaneRole v);
std::string_view word(PlaneEncoding v);
std::string_view word(IdtClass v);
std::string_view word(ProfileTier v);
std::string_view word(TransferCurve v);
std::string_view word(ViewPurpose v);

// Bytes produced by a codec, with its one-byte encoding code.
struct WrappedBytes {
  std::uint8_t encoding = 'b';
  base::Bytes bytes;
  friend bool operator==(const WrappedBytes&, const WrappedBytes&) = default;
};

struct VisualCapture {
  // Also gives the document header its creation time when set, through visual_creation_time.
  std::optional<std::int64_t> at;  // OrvenTime ticks
  std::string at_text, make, model, sensor_module, lens, mode, stack, shading;
  std::vector<std::string> cal_applied;
  std::optional<WorldCoord> location;
  // A present 0 still counts as a value here: a capture with only iso 0 is not empty, while a
  // baseline of 0.0 leaves it empty.
  std::optional<float> exposure_s, f_number, t_stop, gain, iso, focal_mm, focal_35mm, subject_m, altitude_m;
  float baseline = 0.0f;  // 0 means unset
  friend bool operator==(const VisualCapture&, const VisualCapture&) = default;
};

// Every optional value absent, every text empty, no cal_applied, baseline 0.0.
bool capture_is_empty(const VisualCapture& capture);

struct VisualTrack {
  std::string name, title, codec;
  std::uint64_t channels = 0;
  TrackKind kind = TrackKind::beam;
  TrackRole role = TrackRole::capture;
  friend bool operator==(const VisualTrack&, const VisualTrack&) = default;
};

struct SpanText {
  std::string text;
  friend bool operator==(const SpanText&, const SpanText&) = default;
};
// Distinct from a SpanText with empty text. A default-constructed SpanData is that empty text,
// because SpanText is the variant's first alternative.
struct SpanEmpty {
  friend bool operator==(const SpanEmpty&, const SpanEmpty&) = default;
};
using SpanData = std::variant<SpanText, BitPackedTensor, WrappedBytes, SpanEmpty>;

struct TrackSpan {
  std::string track, name;
  std::int64_t first = 0;
  std::vector<SpanData> data;
  friend bool operator==(const TrackSpan&, const TrackSpan&) = default;
};

struct ResponseCurve {
  std::vector<float> values;
  float start = 0.0f;
  float step = 0.0f;
  friend bool operator==(const ResponseCurve&, const ResponseCurve&) = default;
};

struct PlaneChannel {
  std::string name;
  std::optional<ResponseCurve> curve;
  friend bool operator==(const PlaneChannel&, const PlaneChannel&) = default;
};

// A colour-filter pattern: a u8 tensor (shape and bytes).
struct CfaPattern {
  // The bytes must fill the shape exactly: a 2 x 2 tile takes 4 bytes, and 5 are refused.
  Shape64 shape;
  base::Bytes bytes;
  friend bool operator==(const CfaPattern&, const CfaPattern&) = default;
};

struct PlaneParent {
  Hash32 document{};  // the parent document
  Hash32 plane{};     // the parent plane
  friend bool operator==(const PlaneParent&, const PlaneParent&) = default;
};

using PlaneSamples = std::variant<WrappedBytes, BitPackedTensor>;

struct VisualPlane {
  // The parts "b0", "s0" and "sensor" give "plane.b0.s0.sensor". A dot inside a part would change
  // the number of segments, so the writer refuses it.
  std::string name_a, name_b, name_c;
  PlaneRole role = PlaneRole::sensor;
  std::uint64_t width = 0, height = 0;
  std::vector<PlaneChannel> channels;
  // Three channels need three black and three white values. Reading refuses too few, writing any
  // other number.
  std::vector<float> black, white;  // one per channel
  std::optional<CfaPattern> cfa;    // absent: planar
  PlaneEncoding encoding = PlaneEncoding::gamma2;
  std::uint8_t depth = 0;
  std::optional<std::array<std::uint32_t, 4>> maker_crop;
  std::uint16_t orientation = 1;
  std::optional<std::int64_t> at;
  std::optional<PlaneParent> parent;
  std::string program;
  // Bit-packed samples can be listed for writing without a copy, so the plane must outlive a list
  // made by visual_sections_borrowing_samples.
  PlaneSamples samples;

  // "plane.{a}.{b}.{c}".
  std::string section_name() const;
  friend bool operator==(const VisualPlane&, const VisualPlane&) = default;
};

struct ProfilePatch {
  std::string source;
  // Row r, column c is element 3 * r + c, counting from zero: row 1, column 2 is element 5.
  Matrix3 matrix{};
  std::uint16_t illuminant = 0;
  ProfileTier tier = ProfileTier::unit;
  IdtClass idt_class = IdtClass::absolute;
  TransferCurve transfer = TransferCurve::linear;
  friend bool operator==(const ProfilePatch&, const ProfilePatch&) = default;
};

struct DngMatrix {
  Matrix3 matrix{};
  std::uint16_t illuminant = 0;
  friend bool operator==(const DngMatrix&, const DngMatrix&) = default;
};

struct CalibrationTarget {
  std::string timestamp;
  std::uint64_t serial = 0;
  std::uint32_t type = 0;
  friend bool operator==(const CalibrationTarget&, const CalibrationTarget&) = default;
};

struct SpectralResponse {
  std::vector<std::vector<float>> channels;  // all of one length
  std::string prior;
  float start = 0.0f;
  float step = 0.0f;
  std::optional<Hash32> light;
  friend bool operator==(const SpectralResponse&, const SpectralResponse&) = default;
};

struct Characterization {
  std::string target;
  std::vector<ProfilePatch> patches;
  std::optional<DngMatrix> dng1, dng2;
  // A flat list, so its length must be a multiple of 3: 24 rows are 72 floats, and 70 are refused
  // on writing.
  std::optional<std::vector<float>> patches_camera;  // r rows of 3
  std::vector<float> patches_reference;              // as many as patches_camera
  std::optional<CalibrationTarget> calibration_target;
  std::optional<SpectralResponse> response;
  friend bool operator==(const Characterization&, const Characterization&) = default;
};

struct GraphNode {
  std::string op;
  IdtClass idt_class = IdtClass::technical;
  std::uint8_t arity = 0;
  // Written as one list for the whole graph, split again by per-node counts: nodes with 0, 2 and 1
  // params give counts 0, 2, 1 and three floats.
  std::vector<float> params;
  std::string ref;  // empty when the op reads nothing from outside the graph
  friend bool operator==(const GraphNode&, const GraphNode&) = default;
};

// graph_hash covers the nodes and the root but not the name, so a renamed graph keeps its hash.
struct ViewGraph {
  std::string name;
  std::vector<GraphNode> nodes;
  // For "plane", "black_white", "idt" and two ops, build_default_graph makes five nodes and the
  // root is 4, the last one.
  std::uint64_t root = 0;
  friend bool operator==(const ViewGraph&, const ViewGraph&) = default;
};

struct VisualView {
  std::string name, graph, space;
  // visual_view_on copies the graph's root here, so a later change to the graph does not reach the
  // view.
  std::uint64_t root = 0;
  PlaneEncoding encoding = PlaneEncoding::linear;
  ViewPurpose purpose = ViewPurpose::default_view;
  std::uint8_t bits = 16;
  friend bool operator==(const VisualView&, const VisualView&) = default;
};

struct VisualDocument {
  std::optional<VisualCapture> capture;
  std::string title, text, default_view, observer;
  std::vector<VisualTrack> tracks;
  std::vector<TrackSpan> spans;
  std::vector<VisualPlane> planes;
  std::vector<ViewGraph> graphs;
  // Order matters: without a matching default view, display_graph falls back to the first view,
  // and then to the first graph.
  std::vector<VisualView> views;
  std::optional<Characterization> characterization;
  std::string profile_name, calibration_signature;
  // Present but empty bytes differ from absent ones, and parse_foreign_section keeps the two
  // apart.
  std::optional<base::Bytes> xmp, icc;
  std::string handle;
  std::optional<Hash32> calibration_hash, camera_id, identity;
  friend bool operator==(const VisualDocument&, const VisualDocument&) = default;
};

}  // namespace qxd
