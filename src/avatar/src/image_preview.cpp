/*
 * Takes the AV1 pixels out of a document's image section and turns them into an RGB picture or,
 * one step further, into preview pixels. Both functions have three outcomes: a picture, an empty
 * optional when there is nothing to show (no parsable header, or pixels wrapped under another
 * algorithm), and an error text when a document with a header turns out malformed or does not
 * decode. read_image_preview calls read_image_preview_rgb and hands its empty results and errors
 * on as they are.
 */
#include "qorvat/avatar/image_preview.hpp"

#include <algorithm>

#include "qorvat/avatar/avatar.hpp"
#include "qxd/header.hpp"
#include "qxd/spectral_image/field_readers.hpp"
#include "qxd/visual/image_document.hpp"

namespace qorvat::avatar {

std::expected<std::optional<RgbImage>, std::string> read_image_preview_rgb(base::ByteView document,
                                                                           Av1Decoder& decoder) {
  using Picture = std::optional<RgbImage>;
  auto header = qxd::QxdHeader::parse(document);
  if (!header) return Picture{};
  auto fields = qxd::read_section_fields(document, header->toc, qxd::kImageSection);
  if (!fields) return std::unexpected(std::move(fields.error()));
  if (!*fields) return std::unexpected(std::string("Required 'image' section not found"));
  // The first field of that name wins; a second one is not looked at.
  const auto pixels = std::find_if((*fields)->begin(), (*fields)->end(),
                                   [](const qxd::QxdField& f) { return f.name == qxd::kImagePixelsField; });
  if (pixels == (*fields)->end()) return std::unexpected(std::string("Missing 'pixels' field in image section"));
  // The checks below read front(), which needs at least one value; values after the first are
  // ignored.
  if (pixels->values.empty()) return std::unexpected(std::string("Empty 'pixels' field"));
  const qxd::Wrapped* wrapped = pixels->values.front().get_if<qxd::Wrapped>();
  if (pixels->values.front().kind() != qxd::Kind::v || wrapped == nullptr) {
    return std::unexpected(std::string("Expected v type for pixels field"));
  }
  if (wrapped->algorithm != qxd::kImageAv1) return Picture{};
  auto rgb = decode_avatar(wrapped->bytes, decoder);
  if (!rgb) return std::unexpected(std::move(rgb.error().text));
  return Picture(std::move(*rgb));
}

std::expected<std::optional<types::PreviewPixels>, std::string> read_image_preview(base::ByteView document,
                                                                                   Av1Decoder& decoder) {
  using Preview = std::optional<types::PreviewPixels>;
  auto rgb = read_image_preview_rgb(document, decoder);
  if (!rgb) return std::unexpected(std::move(rgb.error()));
  if (!*rgb) return Preview{};
  auto out = types::preview_pixels_from_rgb((*rgb)->rgb, (*rgb)->width, (*rgb)->height);
  if (!out) return std::unexpected(std::string("the decoded picture does not hold its size"));
  return Preview(std::move(*out));
}

}  // namespace qorvat::avatar
