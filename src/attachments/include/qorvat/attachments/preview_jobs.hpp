#pragma once
// The two one-shot jobs a conversation's attachments need before they show: the
// preview (pixels ready for the window, from the attachment itself decoded at
// 512 pixels at most, or from the AV1 still an image document or a head carries)
// and the head (parsed). Each runs on the seal worker, owns its inputs, logs
// nothing and sends exactly one result, also when nothing could be made of the
// blob, so the drain can end the hash's in-flight state.

#include <functional>
#include <optional>
#include <span>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "qorvat/attachments/attach_head.hpp"
#include "qorvat/attachments/blob_access.hpp"
#include "qorvat/types/blob_manifest.hpp"
#include "qorvat/types/micro_preview.hpp"

namespace qorvat::attachments {

// What the window shows of decoded picture bytes: the screen's colour conversion
// of square-root-encoded RGB bytes, in place (the application passes
// convert_rgb_gamut's; empty: the bytes as they are).
using DisplayColour = std::function<void(std::span<std::uint8_t> rgb)>;

struct PreviewResult {
  types::Hash32 hash{};
  std::optional<types::PreviewPixels> pixels;  // none: no preview could be made
};

struct PreviewRequest {
  base::Sender<PreviewResult> results;
  BlobAccess blobs;
  types::Hash32 hash{};
  // Set: the blob is the attachment and is decoded; clear: it is an image
  // document or a head that carries a preview.
  bool decode_attachment = false;
  DisplayColour colour;
};

struct HeadResult {
  types::Hash32 hash{};
  std::optional<AttachHead> head;  // none: the blob is missing or does not parse
};

struct HeadRequest {
  base::Sender<HeadResult> results;
  BlobAccess blobs;
  types::Hash32 hash{};
};

void preview_decode_job(PreviewRequest request);
void head_load_job(HeadRequest request);

// The attachment's own bytes decoded at 512 pixels at most, as window pixels
// (a camera raw gives nothing here: its reader needs a file).
std::optional<types::PreviewPixels> decode_attachment(base::ByteView bytes, const DisplayColour& colour);

// The AV1 still of an image document's "image" section (`pixels`, encoding 'a'),
// decoded with the preview-sized AV1 decoder; nothing for any other document.
std::optional<types::PreviewPixels> preview_from_image_document(base::ByteView document, const DisplayColour& colour);

}  // namespace qorvat::attachments
