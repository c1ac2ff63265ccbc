#pragma once
// What screens and the render queue for the tick, taken in once per tick in
// this order: preview documents, attachment requests, the plain redraw flag,
// the Vault page's report, the attachment file data the render asked for, and
// a save to file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "base/channel.hpp"
#include "qorvat/ui/qorvat_app/tick_frame.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;
struct AppState;

using Hash32 = std::array<std::uint8_t, 32>;

// An attachment fetch asked for while drawing or dispatching.
struct AttachRequest {
  Hash32 conversation_key{};  // the contact's id
  Hash32 blob{};
  // Asks sent for this blob before this one.
  std::uint8_t asks = 0;
  friend bool operator==(const AttachRequest&, const AttachRequest&) = default;
};

// A file being asked for from the fleet. `contact_id` is the contact in whose
// conversation it was seen, then the one whose device was asked last.
struct BlobFetch {
  base::Clock::Monotonic last_ask{};
  Hash32 contact_id{};
  std::uint8_t asks = 0;  // saturates at 255
  friend bool operator==(const BlobFetch&, const BlobFetch&) = default;
};

// The pieces of an attachment's file data, shared with the render.
using FileHandles = std::vector<std::shared_ptr<const base::Bytes>>;
using FileResult = std::pair<Hash32, FileHandles>;

struct ScreenResultFields {
  std::vector<AttachRequest> attach_request_queue;
  // Blobs being fetched from another device in this run, answered or not;
  // the render shows them as being fetched.
  std::set<Hash32> blob_fetch_set;
  // The files replication is asking for, by blob hash.
  std::map<Hash32, BlobFetch> blob_fetches;
  // Set by the action dispatcher for a redraw without an ask.
  std::uint32_t redraw_flag = 0;
  // Made by the render the first time it needs attachment file data.
  std::optional<base::Receiver<FileResult>> file_result_channel;
  std::map<Hash32, FileHandles> file_results;
  // The save-to-file action's answer: the saved path, or none when it failed.
  std::optional<base::Receiver<std::optional<std::string>>> save_channel;
  // The image viewer's JPEG export: the line that tells its outcome.
  std::optional<base::Receiver<std::string>> export_channel;
  // Asks the contact's devices for a blob; empty: nothing is sent.
  std::function<void(QorvatApp&, std::size_t contact, const AttachRequest&)> attachment_requester;
};

// Asks contact `contact`'s next candidate device for the blob; the blob's
// entry in `blob_fetches`, when it has one, then records this ask (now, the
// contact's id, asks + 1).
void request_attachment(QorvatApp& app, std::size_t contact, const AttachRequest& request);

// The preview documents the frames asked for, the queued attachment requests
// (once per blob per run), the redraw flag, the Vault page's report and the
// attachment file results.
void screen_intake(QorvatApp& app, vimra::host::HostCtx& ctx, TickPass& pass);

// A save's answer becomes the status notice until the next screen change.
void save_result_intake(QorvatApp& app, TickPass& pass);
// The viewer export's outcome line, shown as a notice.
void export_result_intake(QorvatApp& app, TickPass& pass);

}  // namespace qorvat::ui
