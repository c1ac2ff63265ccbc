#pragma once
// The picture of a preview `image` document: an AV1 still image (encoding 'a')
// decoded into opaque preview pixels. Previews come from peers: the decoder for
// them refuses a frame larger than kPreviewMaxSide x kPreviewMaxSide before it
// allocates for it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/avatar/avatar.hpp"
#include "qorvat/avatar/avatar_decoder.hpp"
#include "qorvat/types/micro_preview.hpp"

namespace qorvat::avatar {

// Previews are written at most 512 pixels on the longer side.
inline constexpr std::uint32_t kPreviewMaxSide = 4096;

// The system's AV1 decoder with the preview frame-size limit.
Av1Decoder& preview_av1_decoder();

// Nothing for a document whose header does not read or whose picture has another
// encoding; an error for a missing "image" section ("Required 'image' section not
// found"), `pixels` field ("Missing 'pixels' field in image section"), an empty one
// ("Empty 'pixels' field"), one that is no wrapped value ("Expected v type for
// pixels field"), a body that does not read, or the decoder's text.
std::expected<std::optional<types::PreviewPixels>, std::string> read_image_preview(
    base::ByteView document, Av1Decoder& decoder = preview_av1_decoder());

// The same picture as RGB bytes, before it becomes window pixels (for a caller that
// converts its colours first).
std::expected<std::optional<RgbImage>, std::string> read_image_preview_rgb(base::ByteView document,
                                                                           Av1Decoder& decoder = preview_av1_decoder());

}  // namespace qorvat::avatar
