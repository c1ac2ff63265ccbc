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
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/app/attachments/blob_fetch_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// The pieces of an attachment's file data, shared with the render.
using FileHandles = std::vector<std::shared_ptr<const base::Bytes>>;
using FileResult = std::pair<Hash32, FileHandles>;

struct ScreenResultFields {
  std::vector<AttachRequest> attach_request_queue;
  // Set by the action dispatcher for a redraw without an ask.
  std::uint32_t redraw_flag = 0;
  // Made by the render the first time it needs attachment file data.
  std::optional<base::Receiver<FileResult>> file_result_channel;
  std::map<Hash32, FileHandles> file_results;
  // The save-to-file action's answer: the saved path, or none when it failed.
  std::optional<base::Receiver<std::optional<std::string>>> save_channel;
  // The image viewer's JPEG export: the line that tells its outcome.
  std::optional<base::Receiver<std::string>> export_channel;
  // On the UI thread: decodes the blob the image viewer awaits when it is
  // here (setting the viewer's loading flag), else fetches it.
  std::function<void(QorvatApp&)> ensure_viewed_attachment;
  // The first of the image viewer's thirteen control ids, reserved once a run.
  std::optional<vimra::host::HitId> viewer_control_ids;
};


// The preview documents the frames asked for, the queued attachment requests
// (once per blob per run), the redraw flag, the Vault page's report and the
// attachment file results.
void screen_intake(QorvatApp& app, vimra::host::HostCtx& ctx, TickPass& pass);

// A save's answer becomes the status notice until the next screen change.
void save_result_intake(QorvatApp& app, TickPass& pass);
// The viewer export's outcome line, shown as a notice.
void export_result_intake(QorvatApp& app, TickPass& pass);

}  // namespace qorvat::ui
