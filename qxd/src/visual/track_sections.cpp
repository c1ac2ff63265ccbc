/*
 * Reads the fields of capture, foreign, track and span sections back into their structs, the
 * reverse of the writers in visual_sections.cpp. Fields are looked up by name, apart from a span's
 * data fields, which repeat and are taken in order. Only a track can be refused, for a kind or
 * role outside the known words; the other parsers return a plain value. Track and span names come
 * from the caller, not from the fields.
 */
#include "qxd/visual/track_sections.hpp"

#include <array>

#include "base/format.hpp"
#include "qxd/conversions.hpp"

namespace qxd {

namespace {

// Compares w with the word of each listed value, so a value missing from the array is reported as
// unknown even if the enum has it.
template <class E, std::size_t N>
std::optional<E> word_of(std::string_view w, const std::array<E, N>& all) {
  for (E e : all) {
    if (word(e) == w) return e;
  }
  return std::nullopt;
}

// Keeps just the payload; the algorithm stored beside it is dropped. Absent and wrong-kind fields
// both give nullopt, while an empty payload gives a present, empty value.
std::optional<base::Bytes> wrapped_bytes(std::span<const QxdField> fields, std::string_view name) {
  const QxdType* v = field_value(fields, name);
  if (!v || v->kind() != Kind::v) return std::nullopt;
  return v->get_if<Wrapped>()->bytes;
}

// Wrapped values with no bytes become SpanEmpty, matching the empty wrapper that span_section
// writes for an entry without content; unexpected kinds end up there too.
SpanData span_entry(const QxdType& v) {
  if (v.kind() == Kind::x || v.kind() == Kind::a) return SpanText{*v.text_payload()};
  if (v.kind() == Kind::p) return *v.get_if<BitPackedTensor>();
  if (v.kind() == Kind::v && !v.get_if<Wrapped>()->bytes.empty()) {
    const Wrapped& w = *v.get_if<Wrapped>();
    return WrappedBytes{w.algorithm, w.bytes};
  }
  return SpanEmpty{};
}

}  // namespace

VisualCapture parse_capture_section(std::span<const QxdField> fields) {
  VisualCapture c;
  c.exposure_s = field_f32(fields, "exposure_s");
  c.f_number = field_f32(fields, "f_number");
  c.t_stop = field_f32(fields, "t_stop");
  c.gain = field_f32(fields, "gain");
  c.iso = field_f32(fields, "iso");
  c.focal_mm = field_f32(fields, "focal_mm");
  c.focal_35mm = field_f32(fields, "focal_35mm");
  c.subject_m = field_f32(fields, "subject_m");
  c.at = field_time(fields, "at");
  c.at_text = visual_text_field(fields, "at_text");
  if (const QxdType* v = field_value(fields, "location"); v && v->kind() == Kind::w) c.location = *v->get_if<WorldCoord>();
  c.altitude_m = field_f32(fields, "altitude_m");
  c.make = visual_text_field(fields, "make");
  c.model = visual_text_field(fields, "model");
  c.sensor_module = visual_text_field(fields, "sensor_module");
  c.lens = visual_text_field(fields, "lens");
  c.mode = visual_text_field(fields, "mode");
  // capture_section omits a zero baseline, so absence reads back as 0.
  c.baseline = field_f32(fields, "baseline").value_or(0.0f);
  c.stack = visual_text_field(fields, "stack");
  if (const QxdType* v = field_value(fields, "cal_applied");
      v && (v->kind() == Kind::d || v->kind() == Kind::x || v->kind() == Kind::a)) {
    std::string_view text = *v->text_payload();
    // Splits at line feeds and keeps empty items: "a\n\nb" gives a, an empty item and b. Empty
    // text gives one empty item, so an empty list has to be stored by leaving the field out.
    for (;;) {
      const std::size_t lf = text.find('\n');
      // On the last item lf is npos, and substr then takes all that remains.
      c.cal_applied.emplace_back(text.substr(0, lf));
      if (lf == std::string_view::npos) break;
      text.remove_prefix(lf + 1);
    }
  }
  c.shading = visual_text_field(fields, "shading");
  return c;
}

VisualForeign parse_foreign_section(std::span<const QxdField> fields) {
  return VisualForeign{visual_text_field(fields, "profile_name"), visual_text_field(fields, "calibration_signature"),
                       wrapped_bytes(fields, "xmp"), wrapped_bytes(fields, "icc")};
}

VisualRead<VisualTrack> parse_track_section(std::string_view name, std::span<const QxdField> fields) {
  static constexpr std::array kinds = {TrackKind::beam, TrackKind::wave, TrackKind::timecode, TrackKind::annotation,
                                       TrackKind::data};
  static constexpr std::array roles = {TrackRole::capture, TrackRole::derived, TrackRole::display, TrackRole::preview,
                                       TrackRole::calibration};
  VisualTrack t;
  t.name = name;
  const std::string kind = visual_text_field(fields, "kind");
  const auto k = word_of(kind, kinds);
  if (!k) return std::unexpected(VisualDocumentError::Message{base::format("unknown track kind '{}'", kind)});
  const std::string role = visual_text_field(fields, "role");
  const auto r = word_of(role, roles);
  if (!r) return std::unexpected(VisualDocumentError::Message{base::format("unknown track role '{}'", role)});
  t.kind = *k;
  t.role = *r;
  t.title = visual_text_field(fields, "title");
  t.channels = field_u64(fields, "channels").value_or(0);
  t.codec = visual_text_field(fields, "codec");
  return t;
}

TrackSpan parse_span_section(std::string_view track, std::string_view name, std::span<const QxdField> fields) {
  TrackSpan s;
  // Signed kinds are read directly; other kinds go through the strict unsigned lookup, and if that
  // fails first keeps its default.
  if (const QxdType* v = field_value(fields, "first")) {
    switch (v->kind()) {
      case Kind::i: case Kind::i3: case Kind::i4: case Kind::i5: case Kind::i6:
        s.first = *v->as_i64();
        break;
      default:
        if (auto u = field_unsigned_strict(fields, "first")) s.first = static_cast<std::int64_t>(*u);
    }
  }
  // One entry per data field, in field order; a field without values adds none.
  for (const QxdField& f : fields) {
    if (f.name == "data" && !f.values.empty()) s.data.push_back(span_entry(f.values.front()));
  }
  s.track = track;
  s.name = name;
  return s;
}

}  // namespace qxd
