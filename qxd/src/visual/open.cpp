/*
 * Opens a container from memory or a file, finds its newest generation and assembles one
 * VisualDocument from the sections its table of contents lists. When the table names a spectral
 * image, the document starts from that image and the listed sections are laid over it; otherwise
 * it starts empty. Entries are taken in table order, and a later one replaces an earlier one with
 * the same identity. The first failure ends the whole read, so no partly filled document is
 * returned. A finished document has at least one plane.
 */
#include "qxd/visual/open.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/format.hpp"
#include "qxd/container/generations.hpp"
#include "qxd/section.hpp"
#include "qxd/spectral_image/spectral_image.hpp"
#include "qxd/visual/colour_profile.hpp"
#include "qxd/visual/field_values.hpp"
#include "qxd/visual/graph_sections.hpp"
#include "qxd/visual/image_document.hpp"
#include "qxd/visual/plane_section.hpp"
#include "qxd/visual/spectral_visual.hpp"
#include "qxd/visual/track_sections.hpp"

namespace qxd {

namespace {

using Opened = std::expected<VisualDocument, VisualDocumentError>;
using Applied = std::expected<void, VisualDocumentError>;

// "plane.a.b.c" gives four segments. Even an empty name gives one empty segment, so callers may
// take front() unchecked. The segments are views into name and must not outlive it.
std::vector<std::string_view> name_segments(std::string_view name) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t dot = name.find('.');
    out.push_back(name.substr(0, dot));
    if (dot == std::string_view::npos) return out;
    name.remove_prefix(dot + 1);
  }
}

bool has_entry(const TocList& toc, std::string_view name) {
  return std::any_of(toc.begin(), toc.end(), [&](const TocEntry& e) { return e.name == name; });
}

// Every element `same` picks is dropped and `value` goes last.
template <class T, class Same>
void merge_into(std::vector<T>& list, T value, Same same) {
  // The erase has to come first: once pushed, the new value would match itself and be removed too.
  // A replaced element therefore moves to the end of the list, which matters where the first one
  // serves as a fallback.
  std::erase_if(list, [&](const T& old) { return same(old, value); });
  list.push_back(std::move(value));
}

// The fields of the section an entry names: none for an empty section, else the
// body it points at, parsed from its own copy.
std::expected<std::vector<QxdField>, VisualDocumentError> entry_fields(const ByteSource& source, const TocEntry& e,
                                                                       std::uint64_t header_end) {
  if (e.size == 0 && e.count == 0) {
    // The section exists by its name alone, and the name comes from the file.
    if (!validate_qxd_name(e.name)) {
      return std::unexpected(VisualDocumentError::Message{base::format("invalid section name '{}'", e.name)});
    }
    return std::vector<QxdField>{};
  }
  // Offset 0 means the body follows the header directly. With a header ending at 512 and a size of
  // 100, the body is bytes 512 to 611.
  const std::uint64_t start = e.offset == 0 ? header_end : e.offset;
  std::uint64_t end = 0;
  // Offset and size come from the file, so their sum is checked for wrap-around before it is
  // compared with the source size; a wrapped sum could look small enough to pass.
  if (__builtin_add_overflow(start, e.size, &end) || end > source.size()) {
    return std::unexpected(ContainerError(ContainerError::EntryOutOfRange{std::string(e.name), start, e.size, source.size()}));
  }
  // An entry with a count but no size gets here. Its offset has been range checked, yet there is
  // no body to parse.
  if (e.size == 0) return std::vector<QxdField>{};
  auto body = source.read_at(start, e.size);
  if (!body) return std::unexpected(ContainerError(std::move(body.error())));
  std::size_t pos = 0;
  auto section = QxdSection::parse(*body, pos);
  if (!section) return std::unexpected(ContainerError(ContainerError::Parse{std::move(section.error())}));
  return std::move(section->fields);
}

struct Progress {
  VisualDocument doc;
  // Set once a visual section has been read. Without a spectral base, the document is accepted
  // only if this is true.
  bool visual = false;
};

// One section, by the first segment of its entry's name and the number of
// segments; anything else is left without effect.
Applied dispatch(Progress& p, const std::vector<std::string_view>& seg, std::span<const QxdField> fields) {
  // The segment count is part of each match, so "view" or "view.a.b" is ignored rather than parsed
  // as a view.
  VisualDocument& d = p.doc;
  const std::string_view first = seg.front();
  const std::size_t n = seg.size();
  if (first == "span" && n == 3) {
    // A span is identified by track and name together; the same span name may occur on two tracks.
    merge_into(d.spans, parse_span_section(seg[1], seg[2], fields),
               [](const TrackSpan& a, const TrackSpan& b) { return a.track == b.track && a.name == b.name; });
  } else if (first == "view" && n == 2) {
    auto v = parse_view_section(seg[1], fields);
    if (!v) return std::unexpected(std::move(v.error()));
    merge_into(d.views, std::move(*v), [](const VisualView& a, const VisualView& b) { return a.name == b.name; });
  } else if (first == "track" && n == 2) {
    auto t = parse_track_section(seg[1], fields);
    if (!t) return std::unexpected(std::move(t.error()));
    merge_into(d.tracks, std::move(*t), [](const VisualTrack& a, const VisualTrack& b) { return a.name == b.name; });
  } else if (first == "plane" && n == 4) {
    auto plane = parse_plane_section(seg[1], seg[2], seg[3], fields);
    if (!plane) return std::unexpected(std::move(plane.error()));
    merge_into(d.planes, std::move(*plane),
               [](const VisualPlane& a, const VisualPlane& b) { return a.section_name() == b.section_name(); });
  } else if (first == "graph" && n == 2) {
    auto g = parse_graph_section(seg[1], fields);
    if (!g) return std::unexpected(std::move(g.error()));
    merge_into(d.graphs, std::move(*g), [](const ViewGraph& a, const ViewGraph& b) { return a.name == b.name; });
  } else if (first == "visual" && n == 1) {
    // All three texts are assigned whether or not the section has them, so a missing title leaves
    // the title empty even if the document had one before.
    d.title = visual_text_field(fields, "title");
    d.text = visual_text_field(fields, "text");
    d.default_view = visual_text_field(fields, "default_view");
    p.visual = true;
  } else if (first == "capture" && n == 1) {
    d.capture = parse_capture_section(fields);
  } else if (first == "foreign" && n == 1) {
    VisualForeign f = parse_foreign_section(fields);
    // The foreign section replaces all four values together; it does not merge with what an
    // earlier section or the spectral base supplied.
    d.profile_name = std::move(f.profile_name);
    d.calibration_signature = std::move(f.calibration_signature);
    d.xmp = std::move(f.xmp);
    d.icc = std::move(f.icc);
  } else if (first == "provenance" && n == 1) {
    ImageProvenance pr = parse_provenance(fields);
    // A missing handle is stored as an empty string, while the hashes and the identity are copied
    // as parsed.
    d.handle = pr.handle.value_or("");
    d.calibration_hash = pr.calibration_hash;
    // The visual writer names the camera `camera_id`; spectral documents `camera_oxq`.
    d.camera_id = pr.camera_oxq ? pr.camera_oxq : visual_hash32_field(fields, "camera_id");
    // Both section names lead to the same parsing, so when a file has both, the later entry in the
    // table decides the result.
    d.identity = pr.identity;
  } else if ((first == "colour_profile" || first == "characterization") && n == 1) {
    auto profile = parse_colour_profile(fields);
    if (!profile) return std::unexpected(VisualDocumentError::Message{profile.error().display()});
    Characterization c = characterization_of(*profile);
    d.observer = visual_text_field(fields, "observer");
    // The response is read from the same fields as the profile. A section without one still yields
    // a characterization, with an empty response.
    auto response = parse_spectral_response(fields);
    if (!response) return std::unexpected(std::move(response.error()));
    c.response = std::move(*response);
    d.characterization = std::move(c);
  }
  return {};
}

// The spectral image of the first generation, as the starting document.
Opened spectral_base(const ByteSource& source, const GenerationHeader& newest) {
  auto base_end = walk_generations(source, newest);
  if (!base_end) return std::unexpected(std::move(base_end.error()));
  // Checking the length first reports a bad generation end as out of range, with both sizes,
  // before any read is tried.
  if (*base_end > source.size()) {
    return std::unexpected(ContainerError(SourceError(SourceError::OutOfRange{0, *base_end, source.size()})));
  }
  auto bytes = source.read_at(0, *base_end);
  if (!bytes) return std::unexpected(ContainerError(std::move(bytes.error())));
  auto image = parse_spectral_image(*bytes);
  if (!image) return std::unexpected(VisualDocumentError::Message{image.error().display()});
  // The raw bytes are released before the conversion, so that the file copy and the new document
  // need not both be held in memory. Nothing in image may refer into them from here on.
  bytes->clear();
  bytes->shrink_to_fit();
  // No override and an empty foreign record are passed, since foreign sections of the newest
  // generation are applied afterwards by dispatch.
  VisualDocument d = visual_from_spectral(*image, std::nullopt, VisualForeign{});
  // A spectral image keeps its samples in its own section, not in a plane section.
  for (ViewGraph& g : d.graphs) {
    for (GraphNode& node : g.nodes) {
      if (node.op == "plane") node.ref = "spectral_image";
    }
  }
  return d;
}

}  // namespace

// Both the spectral base and the listed sections are read through the same source, so newest must
// have been located in that source. Its end also serves as the body position for entries with
// offset 0.
Opened decode_newest_generation(const ByteSource& source, const GenerationHeader& newest) {
  const TocList& toc = newest.header.toc;
  // The exact name decides here, whereas the skip in the loop below looks at the first segment
  // alone.
  const bool spectral = has_entry(toc, "spectral_image");
  Progress p;
  if (spectral) {
    auto base = spectral_base(source, newest);
    if (!base) return base;
    p.doc = std::move(*base);
  } else if (toc.empty()) {
    return std::unexpected(VisualDocumentError::Missing{"visual"});
  }

  for (const TocEntry& e : toc) {
    const bool positionless = e.offset == 0 && e.size == 0 && e.count == 0;
    // An entry without position, size or count that carries a hash, key, signature or other values
    // only annotates and has no fields to read. One without any of these is an empty section and
    // goes on to entry_fields.
    if (positionless && (e.hash || e.key || e.signature || !e.other_values.empty())) continue;  // a label
    const std::vector<std::string_view> seg = name_segments(e.name);
    // Applies only with a spectral base, because spectral_base has already turned these sections
    // into parts of the document.
    if (spectral && (seg.front() == "spectral_image" || seg.front() == "view_transform" ||
                     seg.front() == "spectral_response")) {
      continue;  // read with the spectral base
    }
    auto fields = entry_fields(source, e, newest.end);
    if (!fields) return std::unexpected(std::move(fields.error()));
    // Nothing is sorted first: the order of the table is the order of replacement, so reordering
    // this loop would change which duplicate wins.
    if (auto ok = dispatch(p, seg, *fields); !ok) return std::unexpected(std::move(ok.error()));
  }

  // A spectral file needs no visual section of its own. Planes are checked after the loop because
  // they may come from the base or from any entry.
  if (spectral || p.visual) {
    if (p.doc.planes.empty()) return std::unexpected(VisualDocumentError::Missing{"plane"});
    return std::move(p.doc);
  }
  // A container that holds a plain image gets its own message instead of the general one about a
  // missing visual section.
  if (has_entry(toc, kImageSection)) return std::unexpected(VisualDocumentError::Message{std::string(kImageNotVisual)});
  return std::unexpected(VisualDocumentError::Missing{"visual"});
}

std::expected<VisualDocument, VisualDocumentError> open_visual_document(base::ByteView bytes) {
  // The source reads from bytes, which the caller must keep alive until this returns.
  const ByteSource source = ByteSource::memory(bytes);
  auto newest = locate_newest_generation(source);
  if (!newest) return std::unexpected(std::move(newest.error()));
  return decode_newest_generation(source, *newest);
}

std::expected<VisualDocument, VisualDocumentError> open_visual_file(const std::filesystem::path& path) {
  auto file = PosixFile::open_read(path);
  if (!file) return std::unexpected(VisualDocumentError::Message{std::move(file.error())});
  // The opened file is declared before the source and so outlives it; the source reads through it
  // until decoding ends.
  const ByteSource source = ByteSource::file(*file);
  auto newest = locate_newest_generation(source);
  if (!newest) return std::unexpected(std::move(newest.error()));
  return decode_newest_generation(source, *newest);
}

// For callers that have already located the newest generation, which spares a second search. The
// header must belong to this same file.
std::expected<VisualDocument, VisualDocumentError> decode_visual_document(const PositionedFile& file,
                                                                         const GenerationHeader& newest) {
  return decode_newest_generation(ByteSource::file(file), newest);
}

}  // namespace qxd
