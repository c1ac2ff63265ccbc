#pragma once
// Writing a VisualDocument as a complete, unsigned document: a "visual"
// section, then tracks, spans, capture, characterization, graphs, views,
// foreign data, provenance and planes, every section hashed in the table of
// contents.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/builder.hpp"
#include "qxd/container/errors.hpp"
#include "qxd/visual/document.hpp"
#include "qxd/visual/section_fields.hpp"

namespace qxd {

struct VisualSection {
  std::string name;
  VisualFields fields;
  // A plane's bit-packed samples left in the document, written after `fields`
  // (only in the writer's own listing below).
  std::optional<BorrowedBitPacked> borrowed_samples;
};

// The sections in writing order. Refuses, as a Message, what could not be written
// or read back: a section name that breaks the naming rule (or a name part with a
// dot in it, which would change the name's segments), an `a` text that is not
// ASCII, a line feed inside an item of a joined list, a tensor whose data does
// not fit its shape (colour-filter pattern, bit-packed samples, patches_camera
// not in rows of 3, patches_reference of another length, response channels of
// unequal length) and a plane whose black or white list does not hold one value
// per channel ("plane {}: black/white length {}/{} != channel count {}").
std::expected<std::vector<VisualSection>, VisualDocumentError> visual_sections(const VisualDocument& doc);

// The same list, but a plane's bit-packed samples stay in `doc` (which must
// outlive the list) as `borrowed_samples` instead of a copied last field.
std::expected<std::vector<VisualSection>, VisualDocumentError> visual_sections_borrowing_samples(
    const VisualDocument& doc);

// The header's creation time: the capture time as an e6 value, when set.
std::optional<QxdType> visual_creation_time(const VisualDocument& doc);

// The bytes of the unsigned document (provenance and rolling hash filled), or the
// display text of a refusal above, or the builder's error text unchanged.
std::expected<base::Bytes, std::string> write_visual_sections(const VisualDocument& doc);

}  // namespace qxd
