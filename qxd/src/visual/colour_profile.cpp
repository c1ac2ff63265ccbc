/*
 * Rebuilds a colour profile from a section's fields. The entries arrive as parallel columns
 * (matrices, sources, classes, tiers, transfers, illuminants), each checked against one shared
 * count before the loop joins them row by row. Optional blocks follow: two DNG matrix slots, the
 * patch pair and the calibration target. The first failure ends the parse, so a caller never sees
 * a half-filled profile.
 */
#include "qxd/visual/colour_profile.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "qxd/conversions.hpp"

namespace qxd {

namespace {


bool has_field(std::span<const QxdField> fields, std::string_view name) {
  return std::any_of(fields.begin(), fields.end(), [&](const QxdField& f) { return f.name == name; });
}

// Slot k: nothing without a field of the name, else exactly nine f32 values.
ImageRead<std::optional<DngMatrix>> dng_slot(std::span<const QxdField> fields, int k) {
  const std::string matrix_name = base::format("dng_colormatrix{}", k);
  // Absence is settled before reading, so that a field that exists but has the wrong type is an
  // error and not an empty slot.
  if (!has_field(fields, matrix_name)) return std::optional<DngMatrix>{};
  auto values = require_f32_vec(fields, matrix_name);
  if (!values) return std::unexpected(VisualMetaError::bad_field(base::format("{} is not an f32 tensor", matrix_name)));
  // Exactly nine values are needed, as the copy below does not check the size of its target.
  if (values->size() != 9) {
    return std::unexpected(VisualMetaError::bad_field(base::format("{} carries {} values, need 9", matrix_name, values->size())));
  }
  DngMatrix m;
  std::copy(values->begin(), values->end(), m.matrix.begin());
  // The illuminant is optional: if it cannot be read, the matrix is still returned and the member
  // keeps its initial value.
  if (auto code = require_u64(fields, base::format("dng_illuminant{}", k))) {
    m.illuminant = static_cast<std::uint16_t>(*code);
  }
  return std::optional<DngMatrix>(m);
}

}  // namespace

ImageRead<IdtClass> idt_class_word(std::string_view word) {
  auto c = parse_idt_class(word);
  if (!c) return std::unexpected(std::move(c.error()));
  // The cast carries the number over unchanged, so the parser's numbering must agree with
  // IdtClass. The two functions below depend on the same agreement for their own types.
  return static_cast<IdtClass>(*c);
}

ImageRead<ProfileTier> profile_tier_word(std::string_view word) {
  auto c = parse_profile_tier(word);
  if (!c) return std::unexpected(std::move(c.error()));
  return static_cast<ProfileTier>(*c);
}

ImageRead<TransferCurve> transfer_curve_word(std::string_view word) {
  auto c = parse_transfer_name(word);
  if (!c) return std::unexpected(std::move(c.error()));
  return static_cast<TransferCurve>(*c);
}

ImageRead<ColourProfile> parse_colour_profile(std::span<const QxdField> fields) {
// Declares var as the whole result and returns its error on failure; the value is then reached
// with *var. It expands to two statements, so it cannot be the body of an if without braces.
#define QXD_TAKE(var, expr)                                 \
  auto var = (expr);                                        \
  if (!var) return std::unexpected(std::move(var.error()))
  ColourProfile out;
  QXD_TAKE(target, require_text(fields, "target"));
  out.target = std::move(*target);
  QXD_TAKE(n, require_u64(fields, "count"));
  QXD_TAKE(matrices, require_f32_vec(fields, "matrices"));
  // Checked without 9 x N, which a file's N could wrap.
  if (matrices->size() % 9 != 0 || matrices->size() / 9 != *n) {
    return std::unexpected(VisualMetaError::bad_field(
        base::format("colour_profile matrices carries {} values for {} entries", matrices->size(), *n)));
  }
  QXD_TAKE(sources_text, require_text(fields, "sources"));
  // Each text column is split with the same count, since the loop indexes all of them by the
  // number of sources.
  QXD_TAKE(sources, split_rows(*sources_text, *n, "colour_profile sources"));
  QXD_TAKE(classes_text, require_text(fields, "classes"));
  QXD_TAKE(classes, split_rows(*classes_text, *n, "colour_profile classes"));
  QXD_TAKE(tiers_text, require_text(fields, "tiers"));
  QXD_TAKE(tiers, split_rows(*tiers_text, *n, "colour_profile tiers"));
  QXD_TAKE(transfers_text, require_text(fields, "transfers"));
  QXD_TAKE(transfers, split_rows(*transfers_text, *n, "colour_profile transfers"));
  QXD_TAKE(illuminants, require_u32_vec(fields, "illuminants"));
  if (illuminants->size() != *n) {
    return std::unexpected(VisualMetaError::bad_field(
        base::format("colour_profile illuminants carries {} values for {} entries", illuminants->size(), *n)));
  }
  out.entries.reserve(sources->size());
  for (std::size_t i = 0; i < sources->size(); ++i) {
    ProfilePatch e;
    // Matrices lie end to end, so entry 2 takes values 18 to 26. The size check above keeps this
    // in range.
    std::copy_n(matrices->begin() + static_cast<std::ptrdiff_t>(9 * i), 9, e.matrix.begin());
    e.source = std::move((*sources)[i]);
    QXD_TAKE(idt, idt_class_word((*classes)[i]));
    QXD_TAKE(tier, profile_tier_word((*tiers)[i]));
    QXD_TAKE(transfer, transfer_curve_word((*transfers)[i]));
    e.idt_class = *idt;
    e.tier = *tier;
    e.transfer = *transfer;
    e.illuminant = static_cast<std::uint16_t>((*illuminants)[i]);
    out.entries.push_back(std::move(e));
  }
  QXD_TAKE(dng1, dng_slot(fields, 1));
  QXD_TAKE(dng2, dng_slot(fields, 2));
  out.dng1 = *dng1;
  out.dng2 = *dng2;
  const bool camera = has_field(fields, "patches_camera");
  const bool reference = has_field(fields, "patches_reference");
  // Camera and reference patches are only usable as a pair, so both or neither must be present.
  if (camera != reference) {
    return std::unexpected(
        VisualMetaError::bad_field("colour_profile has one of patches_camera/patches_reference without the other"));
  }
  if (camera) {
    QXD_TAKE(cam, require_f32_vec(fields, "patches_camera"));
    QXD_TAKE(ref, require_f32_vec(fields, "patches_reference"));
    out.patches = CalibrationPatches{std::move(*cam), std::move(*ref)};
  }
  // The type field decides whether a target exists. Once it is there, serial and timestamp become
  // mandatory; without it they are ignored.
  if (has_field(fields, "cal_target_type")) {
    QXD_TAKE(type, require_u64(fields, "cal_target_type"));
    QXD_TAKE(serial, require_u64(fields, "cal_target_serial"));
    QXD_TAKE(timestamp, require_text(fields, "cal_timestamp"));
    out.calibration_target = CalibrationTarget{std::move(*timestamp), *serial, static_cast<std::uint32_t>(*type)};
  }
#undef QXD_TAKE
  return out;
}

// Distinguishes three outcomes: an error for an unreadable or malformed section, an empty optional
// when there is none, and otherwise the profile.
ImageRead<std::optional<ColourProfile>> read_colour_profile_section(base::ByteView bytes, const TocList& toc) {
  auto fields = read_section_fields(bytes, toc, "colour_profile");
  if (!fields) return std::unexpected(VisualMetaError::parse(std::move(fields.error())));
  if (!*fields) return std::optional<ColourProfile>{};
  auto profile = parse_colour_profile(**fields);
  if (!profile) return std::unexpected(std::move(profile.error()));
  return std::optional<ColourProfile>(std::move(*profile));
}

}  // namespace qxd
