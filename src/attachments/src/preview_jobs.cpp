/*
 * Turns stored blobs into preview pixels or parsed heads for whoever asked by hash. Each job loads
 * the blob, decodes it and sends one result carrying the requested hash. A missing or undecodable
 * blob still gets an answer, with the pixels or head left empty, so the asker is not left waiting.
 * Both pixel paths end in window_pixels, which applies the optional colour step before packing.
 */
#include "qorvat/attachments/preview_jobs.hpp"

#include "qorvat/attachments/attach_kind.hpp"
#include "qorvat/attachments/display_image.hpp"
#include "qorvat/attachments/working_colour.hpp"
#include "qorvat/avatar/image_preview.hpp"

namespace qorvat::attachments {
namespace {

// Takes the bytes by value because `colour` changes them in place; an empty `colour` leaves them
// as decoded.
std::optional<types::PreviewPixels> window_pixels(base::Bytes rgb, std::uint64_t w, std::uint64_t h,
                                                  const DisplayColour& colour) {
  if (colour) colour(rgb);
  return types::preview_pixels_from_rgb(rgb, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
}

}  // namespace

std::optional<types::PreviewPixels> decode_attachment(base::ByteView bytes, const DisplayColour& colour) {
  // With no name to go by, the kind rests on the bytes alone.
  const types::AttachKind kind = detect_attach_kind(bytes, "");
  const auto image = decode_for_display(bytes, "", kind, std::nullopt, kPreviewSide);
  if (!image) return std::nullopt;
  base::Bytes rgb(image->rgb.size());
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = display_byte(image->rgb[i]);
  return window_pixels(std::move(rgb), image->width, image->height, colour);
}

std::optional<types::PreviewPixels> preview_from_image_document(base::ByteView document, const DisplayColour& colour) {
  auto rgb = avatar::read_image_preview_rgb(document);
  // Empty both when reading fails and when it succeeds without a picture.
  if (!rgb || !*rgb) return std::nullopt;
  return window_pixels(std::move((*rgb)->rgb), (*rgb)->width, (*rgb)->height, colour);
}

void preview_decode_job(PreviewRequest request) {
  PreviewResult result{request.hash, std::nullopt};
  if (std::optional<base::Bytes> blob = request.blobs.load(request.hash)) {
    if (request.decode_attachment) {
      result.pixels = decode_attachment(*blob, request.colour);
    } else {
      result.pixels = preview_from_image_document(*blob, request.colour);
      if (!result.pixels) {
        // The blob may be an attachment head instead of a bare preview document; the preview
        // inside the head is then decoded the same way.
        if (const auto head = parse_attachment_head(*blob); head && head->preview) {
          result.pixels = preview_from_image_document(*head->preview, request.colour);
        }
      }
    }
  }
  (void)request.results.send(std::move(result));
}

void head_load_job(HeadRequest request) {
  HeadResult result{request.hash, std::nullopt};
  if (std::optional<base::Bytes> blob = request.blobs.load(request.hash)) result.head = parse_attachment_head(*blob);
  (void)request.results.send(std::move(result));
}

}  // namespace qorvat::attachments
