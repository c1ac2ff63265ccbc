#pragma once
// What the attachments side keeps for the rows that show media: decoded
// previews (or a pending mark), the previews being decoded, the queues of
// preview and preview-document requests the render fills, the blobs already
// asked for, the transfers in progress, the blobs being pushed to our other
// devices, and the recordings the tick should fetch.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "qorvat/types/micro_preview.hpp"

namespace qorvat::app {

using MediaHash = std::array<std::uint8_t, 32>;

struct PreviewRequest {
  bool local = false;  // the blob is on this device
  MediaHash conversation{};
  MediaHash hash{};
  bool source_is_file = false;
  friend bool operator==(const PreviewRequest&, const PreviewRequest&) = default;
};

struct TransferCount {
  std::uint32_t done = 0, total = 0;
};

struct AttachQueues {
  // A decoded preview, or none while its decode is pending.
  std::map<MediaHash, std::optional<types::PreviewPixels>> images;
  std::set<MediaHash> previews_in_flight;
  std::vector<PreviewRequest> preview_requests;
  std::vector<std::pair<MediaHash, MediaHash>> preview_document_requests;  // (conversation, document)
  // Preview documents decoded, and those whose decode runs.
  std::set<MediaHash> preview_documents_done, preview_documents_under_way;
  std::map<MediaHash, TransferCount> transfers;
  // Our own uploads in progress.
  std::map<MediaHash, TransferCount> send_list;
  std::set<MediaHash> pushing;
  std::vector<std::pair<MediaHash, MediaHash>> recording_fetches;  // (conversation, recording)
};

}  // namespace qorvat::app
