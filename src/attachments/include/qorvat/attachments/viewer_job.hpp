#pragma once
// The attachment viewer's decode on the seal worker: a picture of the image
// pipeline's formats is imported through a private temporary file and rendered
// with its characterisation; anything else (or a file the pipeline declines) is
// decoded directly at up to 4096 pixels a side and rendered as assumed sRGB.
// The job reports its progress through a value it shares with the viewer's slot,
// logs its outcome once under "attach:" and sends exactly one ViewerResult.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/channel.hpp"
#include "farnu/rendered_image.hpp"
#include "qorvat/attachments/blob_access.hpp"
#include "qorvat/types/attach_kind.hpp"

namespace qorvat::attachments {

// Progress in 65535ths, written by the job and read by the UI thread without a
// lock; advisory, for the viewer's bar.
using ViewerProgress = std::shared_ptr<std::atomic<std::uint32_t>>;

namespace viewer_progress {
inline constexpr std::uint32_t kPosted = 0;
inline constexpr std::uint32_t kImporting = 3276;       // the temporary file is written
inline constexpr std::uint32_t kImported = 39321;       // the import is done
inline constexpr std::uint32_t kDecodingDirect = 19660;  // the direct decode starts
inline constexpr std::uint32_t kDecodedDirect = 45874;   // its planes are being built
inline constexpr std::uint32_t kDone = 65535;            // finished, either way
}  // namespace viewer_progress

struct ViewerResult {
  types::Hash32 hash{};
  std::expected<farnu::RenderedImage, std::string> outcome;
};

struct ViewerRequest {
  base::Sender<ViewerResult> results;
  std::string name;  // the attachment's name (the row's file name when its own is empty)
  ViewerProgress progress;
  BlobAccess blobs;
  types::Hash32 hash{};
  types::AttachKind kind = types::AttachKind::File;
  // The private runtime folder for the temporary file; none: the pipeline's path
  // cannot be taken.
  std::optional<std::filesystem::path> runtime_dir;
  // Wakes the UI thread after the result is sent (may be empty).
  std::function<void()> wake;
  // Told every progress value as it is set (may be empty).
  std::function<void(std::uint32_t)> on_progress;
};

void viewer_decode_job(ViewerRequest request);

}  // namespace qorvat::attachments
