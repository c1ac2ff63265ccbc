/*
 * Turns a visual document into an ordered list of named sections. list_sections drives the work:
 * it calls one builder per section, stops at the first failure and finally checks the ASCII texts.
 * Builders validate what the field types alone don't guarantee, such as list items free of line
 * feeds, names free of dots and packed sample sizes that fit their shapes. Lists of records are
 * mostly stored as parallel columns, either joined text or tensors, so the columns must keep the
 * same length and order. Packed plane samples go into the fields or are handed over separately,
 * depending on the public function called.
 */
#include <algorithm>
#include <cstring>

#include "base/format.hpp"
#include "qxd/section.hpp"
#include "qxd/visual/writer.hpp"

namespace qxd {

namespace {

using Fault = VisualDocumentError;
template <class T>
using Checked = std::expected<T, Fault>;

Fault message(std::string text) { return Fault::Message{std::move(text)}; }

QxdType f5_tensor(Shape64 shape, std::vector<float> values) {
  return QxdType::tensor(Tensor(std::move(shape), std::move(values)));
}
QxdType time_value(std::int64_t ticks) { return QxdType::e(OrvenTime::e6(ticks)); }
QxdType hash_value(Kind k, const Hash32& h) { return QxdType::bytes(k, base::Bytes(h.begin(), h.end())); }
QxdType wrapped_value(const WrappedBytes& w) { return QxdType::v(w.encoding, w.bytes); }

// "prefix.part1.part2...": every part must be one segment, and the whole name valid.
Checked<std::string> section_name(std::string_view prefix, std::string_view what,
                                  std::initializer_list<std::string_view> parts) {
  std::string name(prefix);
  for (std::string_view p : parts) {
    // A dot inside a part would shift the segments: track a.b with span s would give span.a.b.s,
    // with four segments instead of three.
    if (p.find('.') != std::string_view::npos) {
      return std::unexpected(message(base::format("Invalid section name: the {} name '{}' must not contain a dot", what, p)));
    }
    name += '.';
    name += p;
  }
  if (auto ok = validate_qxd_name(name); !ok) {
    return std::unexpected(message("Invalid section name: " + ok.error()));
  }
  return name;
}

// Items joined with line feeds; an item holding a line feed would read back as two.
template <class Items, class Text>
Checked<std::string> joined(const Items& items, std::string_view what, Text text_of) {
  // An empty list and a list of one empty item both give an empty string, so a caller that needs
  // the difference has to store a count or omit the field.
  std::string out;
  bool first = true;
  for (const auto& item : items) {
    std::string_view t = text_of(item);
    if (t.find('\n') != std::string_view::npos) {
      return std::unexpected(message(base::format("{}: the item '{}' holds a line feed", what, t)));
    }
    // The flag is used rather than out.empty(), because an empty first item still needs a
    // separator after it: an empty item followed by b gives "\nb".
    if (!first) out.push_back('\n');
    out += t;
    first = false;
  }
  return out;
}
template <class Items>
Checked<std::string> joined(const Items& items, std::string_view what) {
  return joined(items, what, [](const auto& s) { return std::string_view(s); });
}

// Confirms that the byte count is exactly the size of the tightly packed samples, with a last
// partial byte counted as whole. For shape 3 by 5 at 10 bits that is 150 bits, 150 / 8 = 18 with 6
// left over, so 19 bytes.
Checked<void> check_bit_packed(const BitPackedTensor& t, std::string_view what) {
  auto elements = checked_element_count(t.shape);
  // A bit_depth of 0 stands for 256 here.
  std::uint64_t depth = t.bit_depth == 0 ? 256 : t.bit_depth;
  std::uint64_t bits = 0;
  // An overflow has to fail, as a wrapped bit count could match a small buffer.
  if (!elements || __builtin_mul_overflow(*elements, depth, &bits)) {
    return std::unexpected(message(base::format("{}: shape {} is too large", what, shape_text(t.shape))));
  }
  // Rounds up without adding 7 first, which could overflow near the top of the range.
  std::uint64_t want = bits / 8 + (bits % 8 != 0);
  if (t.data.size() != want) {
    return std::unexpected(message(base::format("{}: {} bytes of samples, {} expected for shape {} at {} bits", what,
                                                t.data.size(), want, shape_text(t.shape), depth)));
  }
  return {};
}

// --- sections ------------------------------------------------------------------

Checked<VisualSection> visual_section(const VisualDocument& d) {
  auto tracks = joined(d.tracks, "visual tracks", [](const VisualTrack& t) { return std::string_view(t.name); });
  if (!tracks) return std::unexpected(tracks.error());
  VisualSection s{"visual", {}};
  s.fields.emplace_back("tracks", QxdType::a(std::move(*tracks)));
  s.fields.emplace_back("default_view", QxdType::a(d.default_view));
  add_text_field_if_set(s.fields, "title", d.title);
  add_text_field_if_set(s.fields, "text", d.text);
  return s;
}

// kind and role are stored as words, which parse_track_section turns back into enum values.
// channels is written even when it is 0.
Checked<VisualSection> track_section(const VisualTrack& t) {
  auto name = section_name("track", "track", {t.name});
  if (!name) return std::unexpected(name.error());
  VisualSection s{std::move(*name), {}};
  s.fields.emplace_back("kind", QxdType::a(std::string(word(t.kind))));
  s.fields.emplace_back("role", QxdType::a(std::string(word(t.role))));
  s.fields.emplace_back("channels", QxdType::u(t.channels));
  add_text_field_if_set(s.fields, "title", t.title);
  add_text_field_if_set(s.fields, "codec", t.codec);
  return s;
}

// The name has the form span.track.name, and the track is also stored as a field. Each entry
// becomes its own field called data, so entries of different types can be mixed, and their order
// in the section is their order in the span.
Checked<VisualSection> span_section(const TrackSpan& sp) {
  auto name = section_name("span", "span", {sp.track, sp.name});
  if (!name) return std::unexpected(name.error());
  VisualSection s{std::move(*name), {}};
  s.fields.emplace_back("track", QxdType::a(sp.track));
  s.fields.emplace_back("first", QxdType::i(sp.first));
  s.fields.emplace_back("count", QxdType::u(sp.data.size()));
  for (const SpanData& entry : sp.data) {
    if (auto* text = std::get_if<SpanText>(&entry)) {
      s.fields.emplace_back("data", QxdType::a(text->text));
    } else if (auto* packed = std::get_if<BitPackedTensor>(&entry)) {
      if (auto ok = check_bit_packed(*packed, s.name + " data"); !ok) return std::unexpected(ok.error());
      s.fields.emplace_back("data", QxdType::p(*packed));
    } else if (auto* wrapped = std::get_if<WrappedBytes>(&entry)) {
      s.fields.emplace_back("data", wrapped_value(*wrapped));
    } else {
      // An entry without content still takes its place as an empty wrapper, so count matches the
      // number of data fields and later entries keep their index.
      s.fields.emplace_back("data", QxdType::v('b', {}));
    }
  }
  return s;
}

Checked<VisualSection> capture_section(const VisualCapture& c) {
  VisualSection s{"capture", {}};
  // Unset values produce no field, which keeps absent distinct from a measured 0.
  auto f = [&](std::string_view name, const std::optional<float>& v) {
    if (v) s.fields.emplace_back(name, QxdType::f5(*v));
  };
  f("exposure_s", c.exposure_s);
  f("f_number", c.f_number);
  f("t_stop", c.t_stop);
  f("gain", c.gain);
  f("iso", c.iso);
  f("focal_mm", c.focal_mm);
  f("focal_35mm", c.focal_35mm);
  f("subject_m", c.subject_m);
  if (c.at) s.fields.emplace_back("at", time_value(*c.at));
  add_text_field_if_set(s.fields, "at_text", c.at_text);
  if (c.location) s.fields.emplace_back("location", QxdType::w(*c.location));
  f("altitude_m", c.altitude_m);
  add_text_field_if_set(s.fields, "make", c.make);
  add_text_field_if_set(s.fields, "model", c.model);
  add_text_field_if_set(s.fields, "sensor_module", c.sensor_module);
  add_text_field_if_set(s.fields, "lens", c.lens);
  add_text_field_if_set(s.fields, "mode", c.mode);
  if (c.baseline != 0.0f) s.fields.emplace_back("baseline", QxdType::f5(c.baseline));  // NaN included
  add_text_field_if_set(s.fields, "stack", c.stack);
  // An empty list is left out, because empty text would be read back as one empty item.
  if (!c.cal_applied.empty()) {
    auto cal = joined(c.cal_applied, "capture cal_applied");
    if (!cal) return std::unexpected(cal.error());
    s.fields.emplace_back("cal_applied", QxdType::a(std::move(*cal)));
  }
  add_text_field_if_set(s.fields, "shading", c.shading);
  return s;
}

// Writes the patches as columns: row i of matrices, sources, classes, tiers, illuminants and
// transfers belongs to patch i. The matrix of patch 2 starts at value 18 of the flat list, since
// each takes 9. DNG matrices, camera and reference values, the calibration target and the response
// follow only if present.
Checked<VisualSection> characterization_section(const Characterization& c, const std::string& observer) {
  VisualSection s{"characterization", {}};
  std::uint64_t n = c.patches.size();
  std::vector<float> matrices;
  std::vector<std::uint16_t> illuminants;
  for (const ProfilePatch& p : c.patches) {
    matrices.insert(matrices.end(), p.matrix.begin(), p.matrix.end());
    illuminants.push_back(p.illuminant);
  }
  auto sources = joined(c.patches, "characterization sources", [](const ProfilePatch& p) { return std::string_view(p.source); });
  if (!sources) return std::unexpected(sources.error());
  auto words = [&](auto pick) {
    std::string out;
    for (std::size_t i = 0; i < c.patches.size(); ++i) {
      if (i != 0) out.push_back('\n');
      out += word(pick(c.patches[i]));
    }
    return out;
  };
  s.fields.emplace_back("target", QxdType::a(c.target));
  s.fields.emplace_back("count", QxdType::u(n));
  s.fields.emplace_back("matrices", f5_tensor({n, 3, 3}, std::move(matrices)));
  s.fields.emplace_back("sources", QxdType::a(std::move(*sources)));
  s.fields.emplace_back("classes", QxdType::a(words([](const ProfilePatch& p) { return p.idt_class; })));
  s.fields.emplace_back("tiers", QxdType::a(words([](const ProfilePatch& p) { return p.tier; })));
  s.fields.emplace_back("illuminants", QxdType::tensor(Tensor({n}, std::move(illuminants))));
  s.fields.emplace_back("transfers", QxdType::a(words([](const ProfilePatch& p) { return p.transfer; })));
  auto dng = [&](const std::optional<DngMatrix>& m, std::string_view matrix, std::string_view illuminant) {
    if (!m) return;
    s.fields.emplace_back(matrix, f5_tensor({3, 3}, std::vector<float>(m->matrix.begin(), m->matrix.end())));
    s.fields.emplace_back(illuminant, QxdType::u(m->illuminant));
  };
  dng(c.dng1, "dng_colormatrix1", "dng_illuminant1");
  dng(c.dng2, "dng_colormatrix2", "dng_illuminant2");
  if (c.patches_camera) {
    const std::vector<float>& camera = *c.patches_camera;
    // Each row holds three camera values, so 72 values make 24 rows; a remainder would leave a
    // broken row.
    if (camera.size() % 3 != 0) {
      return std::unexpected(message(
          base::format("characterization: patches_camera holds {} values, not rows of 3", camera.size())));
    }
    if (c.patches_reference.size() != camera.size()) {
      return std::unexpected(message(base::format(
          "characterization: patches_reference holds {} values for {} in patches_camera", c.patches_reference.size(),
          camera.size())));
    }
    std::uint64_t rows = camera.size() / 3;
    s.fields.emplace_back("patches_camera", f5_tensor({rows, 3}, camera));
    s.fields.emplace_back("patches_reference", f5_tensor({rows, 3}, c.patches_reference));
  }
  if (c.calibration_target) {
    s.fields.emplace_back("cal_target_type", QxdType::u(c.calibration_target->type));
    s.fields.emplace_back("cal_target_serial", QxdType::u(c.calibration_target->serial));
    s.fields.emplace_back("cal_timestamp", QxdType::a(c.calibration_target->timestamp));
  }
  add_text_field_if_set(s.fields, "observer", observer);
  if (c.response) {
    const SpectralResponse& r = *c.response;
    // The first channel sets the length for all. With 3 channels of 31 values, m is 31, k is 3 and
    // the flat list holds 93; value j of channel i sits at i * 31 + j.
    std::uint64_t m = r.channels.empty() ? 0 : r.channels.front().size();
    std::uint64_t k = r.channels.size();
    std::vector<float> values;
    for (const auto& channel : r.channels) {
      // A single response_count is stored, so a shorter or longer channel would shift every
      // channel after it.
      if (channel.size() != m) {
        return std::unexpected(message(base::format(
            "characterization: response channels hold {} and {} values; all must hold the same", m, channel.size())));
      }
      values.insert(values.end(), channel.begin(), channel.end());
    }
    s.fields.emplace_back("response_start", QxdType::f5(r.start));
    s.fields.emplace_back("response_step", QxdType::f5(r.step));
    s.fields.emplace_back("response_count", QxdType::u(m));
    s.fields.emplace_back("response_channels", QxdType::u(k));
    s.fields.emplace_back("response_values", f5_tensor({m * k}, std::move(values)));
    add_text_field_if_set(s.fields, "response_prior", r.prior);
    if (r.light) s.fields.emplace_back("response_light", hash_value(Kind::hb, *r.light));
  }
  return s;
}

// The joined texts are not stored from here: the joins run to reject a line feed in an op or ref,
// and graph_section_fields then builds the fields.
Checked<VisualSection> graph_section(const ViewGraph& g) {
  auto name = section_name("graph", "graph", {g.name});
  if (!name) return std::unexpected(name.error());
  auto ops = joined(g.nodes, *name + " ops", [](const GraphNode& n) { return std::string_view(n.op); });
  if (!ops) return std::unexpected(ops.error());
  auto refs = joined(g.nodes, *name + " refs", [](const GraphNode& n) { return std::string_view(n.ref); });
  if (!refs) return std::unexpected(refs.error());
  for (const GraphNode& n : g.nodes) {
    if (n.params.size() > UINT32_MAX) return std::unexpected(message(*name + ": too many parameters"));
  }
  return VisualSection{std::move(*name), graph_section_fields(g)};
}

Checked<VisualSection> view_section(const VisualView& v) {
  auto name = section_name("view", "view", {v.name});
  if (!name) return std::unexpected(name.error());
  return VisualSection{std::move(*name), view_section_fields(v)};
}

// A present but empty xmp or icc still produces the section, since only an unset value counts as
// missing.
std::optional<VisualSection> foreign_section(const VisualDocument& d) {
  if (!d.xmp && !d.icc && d.profile_name.empty() && d.calibration_signature.empty()) return std::nullopt;
  VisualSection s{"foreign", {}};
  if (d.xmp) s.fields.emplace_back("xmp", QxdType::v('b', *d.xmp));
  if (d.icc) s.fields.emplace_back("icc", QxdType::v('b', *d.icc));
  add_text_field_if_set(s.fields, "profile_name", d.profile_name);
  add_text_field_if_set(s.fields, "calibration_signature", d.calibration_signature);
  return s;
}

std::optional<VisualSection> provenance_section(const VisualDocument& d) {
  // Built first and dropped if no field was added, so the emptiness test cannot drift from the
  // list of fields.
  VisualSection s{"provenance", {}};
  if (!d.handle.empty()) s.fields.emplace_back("handle", QxdType::x(d.handle));
  if (d.calibration_hash) s.fields.emplace_back("calibration_hash", hash_value(Kind::hp, *d.calibration_hash));
  if (d.camera_id) s.fields.emplace_back("camera_id", hash_value(Kind::hs, *d.camera_id));
  if (d.identity) s.fields.emplace_back("identity", hash_value(Kind::hs, *d.identity));
  if (s.fields.empty()) return std::nullopt;
  return s;
}

// Builds the section of one plane, handling the samples last. black and white must have one value
// per channel, and the other per-channel columns have length c as well. In borrowing mode packed
// samples go to borrowed_samples, so the fields then hold no samples entry; wrapped samples go
// into the fields in both modes.
Checked<VisualSection> plane_section(const VisualPlane& p, bool borrow_samples) {
  std::uint64_t c = p.channels.size();
  if (p.black.size() != c || p.white.size() != c) {
    return std::unexpected(message(base::format("plane {}: black/white length {}/{} != channel count {}",
                                                p.section_name(), p.black.size(), p.white.size(), c)));
  }
  auto name = section_name("plane", "plane", {p.name_a, p.name_b, p.name_c});
  if (!name) return std::unexpected(name.error());
  auto channel_names =
      joined(p.channels, *name + " channel_names", [](const PlaneChannel& ch) { return std::string_view(ch.name); });
  if (!channel_names) return std::unexpected(channel_names.error());

  VisualSection s{std::move(*name), {}};
  s.fields.emplace_back("role", QxdType::a(std::string(word(p.role))));
  s.fields.emplace_back("width", QxdType::u(p.width));
  s.fields.emplace_back("height", QxdType::u(p.height));
  s.fields.emplace_back("channel_count", QxdType::u(c));
  s.fields.emplace_back("channel_names", QxdType::a(std::move(*channel_names)));
  s.fields.emplace_back("layout", QxdType::a(p.cfa ? "mosaic" : "planar"));
  if (p.cfa) {
    auto elements = checked_element_count(p.cfa->shape);
    // An element count that overflows or differs from the byte count is refused: a 2 by 2 shape
    // needs exactly 4 bytes.
    if (!elements || *elements != p.cfa->bytes.size()) {
      return std::unexpected(message(base::format("{}: colour-filter pattern of {} bytes for shape {}", s.name,
                                                  p.cfa->bytes.size(), shape_text(p.cfa->shape))));
    }
    s.fields.emplace_back("cfa", QxdType::tensor(Tensor(p.cfa->shape, p.cfa->bytes)));
  }
  s.fields.emplace_back("black", f5_tensor({c}, p.black));
  s.fields.emplace_back("white", f5_tensor({c}, p.white));
  s.fields.emplace_back("encoding", QxdType::a(std::string(word(p.encoding))));
  s.fields.emplace_back("depth", QxdType::u(p.depth));
  if (p.maker_crop) {
    s.fields.emplace_back("maker_crop", QxdType::tensor(Tensor({4}, std::vector<std::uint32_t>(p.maker_crop->begin(),
                                                                                                p.maker_crop->end()))));
  }
  if (p.orientation >= 2) s.fields.emplace_back("orientation", QxdType::u(p.orientation));
  if (p.at) s.fields.emplace_back("at", time_value(*p.at));
  if (p.parent) {
    s.fields.emplace_back("parent", hash_value(Kind::hp, p.parent->document));
    s.fields.emplace_back("parent_plane", hash_value(Kind::hb, p.parent->plane));
  }
  add_text_field_if_set(s.fields, "program", p.program);
  bool any_curve = std::any_of(p.channels.begin(), p.channels.end(), [](const PlaneChannel& ch) { return ch.curve; });
  if (any_curve) {
    std::vector<float> starts, steps, values;
    std::vector<std::uint32_t> counts;
    // Every channel adds a start, step and count, with zeros for one without a curve, so the
    // columns stay c long. Channels with 3, 0 and 2 values give counts 3, 0, 2 and five values end
    // to end; a channel's values start at the sum of the counts before it.
    for (const PlaneChannel& ch : p.channels) {
      // The count is narrowed to 32 bits below, so a longer curve would lose its true length.
      if (ch.curve && ch.curve->values.size() > UINT32_MAX) {
        return std::unexpected(message(s.name + ": a channel curve is too long"));
      }
      starts.push_back(ch.curve ? ch.curve->start : 0.0f);
      steps.push_back(ch.curve ? ch.curve->step : 0.0f);
      counts.push_back(ch.curve ? static_cast<std::uint32_t>(ch.curve->values.size()) : 0);
      if (ch.curve) values.insert(values.end(), ch.curve->values.begin(), ch.curve->values.end());
    }
    std::uint64_t total = values.size();
    s.fields.emplace_back("curve_start", f5_tensor({c}, std::move(starts)));
    s.fields.emplace_back("curve_step", f5_tensor({c}, std::move(steps)));
    s.fields.emplace_back("curve_counts", QxdType::tensor(Tensor({c}, std::move(counts))));
    s.fields.emplace_back("curve_values", f5_tensor({total}, std::move(values)));
  }
  if (auto* wrapped = std::get_if<WrappedBytes>(&p.samples)) {
    s.fields.emplace_back("samples", wrapped_value(*wrapped));
  } else {
    const auto& packed = std::get<BitPackedTensor>(p.samples);
    if (auto ok = check_bit_packed(packed, s.name + " samples"); !ok) return std::unexpected(ok.error());
    if (borrow_samples) {
      // Returns before the copy below, so the caller must take the samples from borrowed_samples
      // and store them under the name given here.
      s.borrowed_samples = BorrowedBitPacked{"samples", packed.bit_depth, packed.shape, packed.data};
      return s;
    }
    base::Bytes samples;
    base::reserve_large(samples, packed.data.size());
    samples.assign(packed.data.begin(), packed.data.end());
    s.fields.emplace_back("samples", QxdType::p(BitPackedTensor{packed.bit_depth, packed.shape, std::move(samples)}));
  }
  return s;
}

// Readers refuse an `a` text with a byte above 0x7F.
Checked<void> check_ascii(const std::vector<VisualSection>& sections) {
  // Only kind a is checked; the x text of a handle passes with any bytes. The error names the
  // section and field of the first text that fails.
  for (const VisualSection& s : sections) {
    for (const auto& [field, value] : s.fields) {
      if (value.kind() != Kind::a) continue;
      const std::string& text = *value.text_payload();
      // char may be signed, and then bytes above 0x7F would be negative and pass the comparison
      // without the cast.
      if (std::any_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) > 0x7F; })) {
        return std::unexpected(message(base::format("{} {}: the text must be ASCII", s.name, field)));
      }
    }
  }
  return {};
}

}  // namespace

// Encodes the time the same way as the at field of the capture section, and gives nullopt if the
// document has no capture or the capture no time.
std::optional<QxdType> visual_creation_time(const VisualDocument& doc) {
  if (doc.capture && doc.capture->at) return time_value(*doc.capture->at);
  return std::nullopt;
}

namespace {

// Section order is fixed: visual, tracks, spans, capture, characterization, graphs, views,
// foreign, provenance, planes. An error ends the listing at once, so a caller gets the full list
// or just the first error.
std::expected<std::vector<VisualSection>, VisualDocumentError> list_sections(const VisualDocument& d,
                                                                            bool borrow_samples) {
  std::vector<VisualSection> out;
  auto add = [&](Checked<VisualSection> s) -> Checked<void> {
    if (!s) return std::unexpected(std::move(s.error()));
    out.push_back(std::move(*s));
    return {};
  };
// A macro, because the return must leave list_sections itself, which a lambda cannot do. It
// expands to a single if, so it can be the body of the for and if lines below.
#define QXD_ADD(expr)                                  \
  if (auto ok = add(expr); !ok) return std::unexpected(std::move(ok.error()))
  QXD_ADD(visual_section(d));
  for (const VisualTrack& t : d.tracks) QXD_ADD(track_section(t));
  for (const TrackSpan& sp : d.spans) QXD_ADD(span_section(sp));
  if (d.capture && !capture_is_empty(*d.capture)) QXD_ADD(capture_section(*d.capture));
  // The observer is stored in the characterization section, so it is written only when there is
  // one.
  if (d.characterization) QXD_ADD(characterization_section(*d.characterization, d.observer));
  for (const ViewGraph& g : d.graphs) QXD_ADD(graph_section(g));
  for (const VisualView& v : d.views) QXD_ADD(view_section(v));
  if (auto s = foreign_section(d)) out.push_back(std::move(*s));
  if (auto s = provenance_section(d)) out.push_back(std::move(*s));
  for (const VisualPlane& p : d.planes) QXD_ADD(plane_section(p, borrow_samples));
#undef QXD_ADD
  if (auto ok = check_ascii(out); !ok) return std::unexpected(std::move(ok.error()));
  return out;
}

}  // namespace

std::expected<std::vector<VisualSection>, VisualDocumentError> visual_sections(const VisualDocument& d) {
  return list_sections(d, false);
}

// Same sections and checks as visual_sections, but packed plane samples arrive in borrowed_samples
// instead of a samples field.
std::expected<std::vector<VisualSection>, VisualDocumentError> visual_sections_borrowing_samples(
    const VisualDocument& d) {
  return list_sections(d, true);
}

}  // namespace qxd
