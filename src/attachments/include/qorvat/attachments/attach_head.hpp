#pragma once
// An attachment's head: a small unsigned Qxd document (section "attach_head")
// that tells other devices what an attachment is before they hold its blob —
// name, kind, the picture's source size, the micro picture or text snippet, and
// the preview document — and the preview document itself (section "image",
// field `pixels`: the AV1 still as a wrapped value of encoding 'a').
// Heads come from friends: the reader takes what it can and never fails loudly.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/types/attach_kind.hpp"

namespace qorvat::attachments {

inline constexpr std::string_view kAttachHeadSection = "attach_head";

// What a head says. `width` and `height` mean something only with `has_size`.
struct AttachHead {
  std::string name;  // empty when missing or not text
  types::AttachKind kind = types::AttachKind::File;
  std::uint32_t width = 0, height = 0;
  bool has_size = false;  // both present, each fits 32 bits and is not zero
  std::optional<base::Bytes> micro;
  std::optional<base::Bytes> preview;  // the preview document
  friend bool operator==(const AttachHead&, const AttachHead&) = default;
};

// What a head is built from: the size only when a picture was decoded, the micro
// only when not empty, the preview only when one was encoded.
struct HeadFields {
  std::string name;
  types::AttachKind kind = types::AttachKind::File;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> source_size;
  base::Bytes micro;
  std::optional<base::Bytes> preview_document;
};

// The head document, created now (its creation time), fields in the order
// name, kind, w, h, micro, preview.
std::expected<base::Bytes, std::string> build_attachment_head(const HeadFields& fields);

// A document whose header does not parse and verify, or without the section,
// gives nothing. A kind of 10 or more, or a missing one, reads as File; micro and
// preview count only as `hb` or `hR` values.
std::optional<AttachHead> parse_attachment_head(base::ByteView document);

// The preview document around an AV1 still: unsigned, without creation time.
std::expected<base::Bytes, std::string> build_preview_document(base::ByteView av1);

}  // namespace qorvat::attachments
