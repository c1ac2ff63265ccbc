/*
 * Turns a document, and the file's tags where there are any, into a window title and a list of
 * text lines about the picture. describe_image_document checks the first plane, then adds the
 * lines in a fixed order: file, camera and layout, capture values, levels, and the colour
 * characterization. Values held in the document win over those from the tags. Two small helpers
 * beside it turn an orientation parameter and a mosaic pattern into numbers that need no further
 * checks.
 */
#include "farnu/image_description.hpp"

#include <algorithm>
#include <cmath>

#include "base/format.hpp"
#include "farnu/image_info.hpp"

namespace farnu {

namespace {

// A tag rational as the viewer reads it: a zero denominator gives 0.
std::optional<double> rational_value(const std::optional<Rational>& r) {
  if (!r) return std::nullopt;
  return r->den == 0 ? 0.0 : static_cast<double>(r->num) / static_cast<double>(r->den);
}

// The separator is left off before the first value: bytes 0, 1, 1, 2 give "[0, 1, 1, 2]", and an
// empty pattern gives "[]".
std::string pattern_text(const base::Bytes& pattern) {
  std::string s = "[";
  for (std::size_t i = 0; i < pattern.size(); ++i) s += base::format(i ? ", {}" : "{}", pattern[i]);
  return s + "]";
}

// The capture values, each from the document or else from the file's tags.
std::optional<std::string> capture_line(const qxd::VisualCapture& c, const std::optional<TiffCharacterization>& tags) {
  std::vector<std::string> pieces;
  // The document's own value wins even when it is 0; the tags are asked when it is absent, and
  // without tags the piece is dropped.
  auto pick = [&](const std::optional<float>& own, auto from_tags) -> std::optional<double> {
    if (own) return *own;
    return tags ? from_tags(*tags) : std::nullopt;
  };
  if (auto f = pick(c.focal_mm, [](const auto& t) { return rational_value(t.focal_length); })) {
    pieces.push_back(format_trimmed(3, *f) + " mm");
  }
  if (auto f = pick(c.f_number, [](const auto& t) { return rational_value(t.f_number); })) {
    pieces.push_back(base::format("f/{}", base::Fixed{*f, 1}));
  }
  if (auto t = pick(c.exposure_s, [](const auto& t) { return rational_value(t.exposure_time); })) {
    pieces.push_back(exposure_time_text(*t));
  }
  if (auto iso = pick(c.iso, [](const auto& t) -> std::optional<double> {
        if (t.iso) return static_cast<double>(*t.iso);
        return std::nullopt;
      })) {
    pieces.push_back("ISO " + format_trimmed(1, *iso));
  }
  // A baseline of 0.0001 EV or less in size counts as none and is not shown.
  if (std::fabs(c.baseline) > 0.0001f) pieces.push_back(base::format("baseline {} EV", base::Fixed{c.baseline, 2, true}));
  if (c.location) {
    const auto [lat, lon] = c.location->to_lat_lon();
    pieces.push_back(base::format("{}, {}", base::Fixed{lat, 5}, base::Fixed{lon, 5}));
  }
  // With nothing known there is no line at all, so the caller adds no blank one.
  if (pieces.empty()) return std::nullopt;
  std::string line = pieces[0];
  for (std::size_t i = 1; i < pieces.size(); ++i) line += "  " + pieces[i];
  return line;
}

}  // namespace

// Gives an orientation from 1 to 8, with 1 for anything else. NaN is caught first because clamp
// lets it through, and the clamp comes before the cast because converting a float outside the
// integer's range is undefined. The cast drops the fraction: 6.9 gives 6, while -3 is clamped to 0
// and then gives 1.
std::uint16_t orientation_from_param(std::optional<float> param) {
  if (!param || std::isnan(*param)) return 1;
  const auto o = static_cast<std::uint32_t>(std::clamp(*param, 0.0f, 65535.0f));
  return o >= 2 && o <= 8 ? static_cast<std::uint16_t>(o) : 1;
}

// Counts how often a tile holds colours 0, 1 and 2; higher values are counted with 2, which keeps
// the index inside the array. Each count is at least 1, so it can serve as a divisor. The pattern
// 0, 1, 1, 2 gives 1, 2, 1, and an empty one gives 1, 1, 1.
std::array<float, 3> cfa_counts(const std::vector<std::uint8_t>& pattern) {
  std::array<float, 3> counts{};
  for (std::uint8_t c : pattern) counts[std::min<std::size_t>(c, 2)] += 1.0f;
  for (float& n : counts) n = std::max(n, 1.0f);
  return counts;
}

std::expected<ImageDescription, std::string> describe_image_document(const qxd::VisualDocument& doc,
                                                                     const std::optional<TiffCharacterization>& tags,
                                                                     std::string_view name, std::uint64_t file_size,
                                                                     std::uint16_t orientation) {
  if (doc.planes.empty()) return std::unexpected(std::string("document has no planes"));
  const qxd::VisualPlane& plane = doc.planes[0];
  if (plane.black.empty() || plane.white.empty()) return std::unexpected(std::string("empty black or white level list"));
  const bool mosaic = plane.cfa.has_value();
  // Must come before the layout text below, which reads shape[0] and shape[1] of a mosaic without
  // a test.
  if (mosaic && (plane.cfa->shape.size() < 2 || plane.cfa->shape[0] == 0 || plane.cfa->shape[1] == 0)) {
    return std::unexpected(base::format("bad mosaic tile shape {}", qxd::shape_text(plane.cfa->shape)));
  }
  // A document without capture data gets a default one, so the lines below can read its fields
  // directly.
  const qxd::VisualCapture capture = doc.capture.value_or(qxd::VisualCapture{});
  const std::size_t channels = plane.channels.size();

  ImageDescription out;
  out.title = base::format("farnu — {} ({}×{}, {} ch, {}-bit)", name, plane.width, plane.height, channels, plane.depth);

  std::string taken = capture.at_text;
  // The tag's time fills in for an empty text; if both are missing, the line ends after the file
  // size.
  if (taken.empty() && tags && tags->taken_at) taken = *tags->taken_at;
  out.info_lines.push_back(base::format("{}  {}  {}", name, file_size_text(file_size), taken));

  const std::string layout =
      mosaic ? base::format("CFA {}×{} {}", plane.cfa->shape[1], plane.cfa->shape[0], pattern_text(plane.cfa->bytes))
             : std::string("planar");
  out.info_lines.push_back(base::format("{} {}  {}×{}  {} ch  {}-bit  {}", capture.make, capture.model, plane.width,
                                        plane.height, channels, plane.depth, layout));
  if (auto line = capture_line(capture, tags)) out.info_lines.push_back(std::move(*line));
  out.info_lines.push_back(base::format("black {}  white {}  orientation {}", level_list_text(plane.black),
                                        level_list_text(plane.white), orientation));

  const auto& profile = doc.characterization;
  // The first patch alone is described, and a profile with no patches is treated like a missing
  // one.
  if (profile && !profile->patches.empty()) {
    const qxd::ProfilePatch& e = profile->patches[0];
    std::string named;
    // The leading spaces are part of the name, so a missing name leaves no gap at the line's end.
    if (tags && tags->profile_name) named = "  \"" + *tags->profile_name + "\"";
    out.info_lines.push_back(base::format("IDT {}  {}  {}  {}{}", e.source, qxd::word(e.tier), qxd::word(e.idt_class),
                                          illuminant_name(e.illuminant), named));
    if (profile->dng1) {
      // The nine values are stored row by row: r = 1 prints elements 3, 4 and 5.
      const qxd::Matrix3& m = profile->dng1->matrix;
      for (std::size_t r = 0; r < 3; ++r) {
        out.info_lines.push_back(base::format("   {} {} {}", base::Fixed{m[3 * r], 5, false, 9},
                                              base::Fixed{m[3 * r + 1], 5, false, 9},
                                              base::Fixed{m[3 * r + 2], 5, false, 9}));
      }
    }
  } else if (mosaic) {
    out.info_lines.push_back("IDT none — a mosaic with no characterization: sensor counts rendered as QXD RGB");
  } else {
    out.info_lines.push_back("IDT none — QXD RGB (untagged samples are QXD RGB by specification)");
  }
  return out;
}

}  // namespace farnu
