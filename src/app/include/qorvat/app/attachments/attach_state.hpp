#pragma once
// What the application keeps for attachments between drain calls: the
// transfer snapshot, the blobs peers confirmed and the pushes awaiting that,
// the whole-blob requests answered lately, the kinds our sniffing found, the
// head loads in flight and the heads that would not read, the head channel,
// and the job bodies the attachment work runs
// on the seal worker (an empty body: the job is not posted).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/types/micro_preview.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/attachments/attach_records.hpp"

namespace qorvat::app {

struct AppState;

// A blob's or a conversation's 32-byte hash, as the rows' media name it.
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

// What the attachments side keeps for the rows that show media: decoded
// previews (or a pending mark), the previews being decoded, the queues of
// preview and preview-document requests the render fills, the blobs already
// asked for, the transfers in progress, the blobs being pushed to our other
// devices, and the recordings the tick should fetch.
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

// The bodies of the attachment jobs; each runs on the worker it is posted to.
struct AttachJobBodies {
  std::function<void(AttachReceiveJob)> receive_blob;
  std::function<void(AttachReceiveJob)> receive_manifest;
  std::function<void(AttachReceiveJob)> receive_chunk;
  std::function<void(AttachServeJob)> serve;
  std::function<void(AttachTransferJob)> transfer;
  std::function<void(HeadLoadJob)> load_head;
  std::function<void(PreviewDecodeJob)> decode_preview;
};

// An attachment pushed to a friend, until the friend confirms holding it.
struct AttachPush {
  AttachKey hash{};
  std::uint32_t value = 0;
  friend bool operator==(const AttachPush&, const AttachPush&) = default;
};

// The render's ask for a head it lacks: the contact whose row refers to it.
struct HeadAsk {
  AttachKey contact{};  // the contact's id
  AttachKey hash{};
  friend bool operator==(const HeadAsk&, const HeadAsk&) = default;
};

using RecentRequestKey = std::pair<AttachKey, AttachKey>;  // (hash, device)

struct AttachDrainFields {
  // The network layer's last snapshot of the transfers in flight.
  std::vector<network::status::TransferProgress> attach_progress;
  std::set<AttachKey> peer_held_attachments;
  // Our pushes awaiting the friend's attach_have (the push list).
  std::vector<AttachPush> attach_pushes;
  // When each whole-blob request was last accepted.
  std::map<RecentRequestKey, base::Clock::Monotonic> recent_attach_requests;
  // The last kind our sniffing of a stored blob found, by hash.
  std::map<AttachKey, types::AttachKind> sniffed_kinds;
  // Heads the render asked for (it appends while drawing), those loading, and
  // those that would not read this run.
  std::vector<HeadAsk> head_asks;
  std::set<AttachKey> heads_loading;
  std::set<AttachKey> unreadable_heads;
  // Made by the first head ask of the run.
  std::optional<base::Sender<HeadResult>> head_requests;
  std::optional<base::Receiver<HeadResult>> head_results;
  AttachJobBodies attach_jobs;
  // What the rows that show media keep: previews, requests, transfers.
  AttachQueues attach_queues;
};

// The kind a row keeps when our sniff of the stored bytes says `sniffed`: the
// sniff, except that a RawImage claim stays against an Image sniff and an
// Archive or Program claim stays against a sniff that found nothing; a row
// claiming nothing (or the plain file kind) takes the sniff.
types::AttachKind merge_attach_kind(std::optional<types::AttachKind> claimed, types::AttachKind sniffed) noexcept;

// The rows are laid out again and drawn: what an attachment shows changed.
void redraw_attachment_rows(AppState& app);

// The name logs give a kind ("Unknown" for the plain file kind).
std::string_view attach_kind_log_name(types::AttachKind kind) noexcept;

}  // namespace qorvat::app
