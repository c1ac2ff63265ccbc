/*
 * Posts the decode of the open viewer's attachment to the seal worker and hands the outcome back
 * to the UI thread. What the job needs is gathered before posting, so the job itself never touches
 * the viewer. Its results arrive on a private channel, are renamed from the pipeline's working
 * name to the attachment's caption, and go on to the channel that take_viewer_results empties on
 * the tick. A start that cannot be posted marks the viewer failed.
 */
#include "qorvat/ui/qorvat_app/status/viewer_decode.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "logging/log.hpp"
#include "qorvat/attachments/blob_access.hpp"
#include "qorvat/attachments/viewer_job.hpp"
#include "qorvat/platform/runtime_dir.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/lifecycle/census_probes.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {

namespace att = ::qorvat::attachments;

namespace {

// `text` with every `from` replaced by `to`.
std::string name_replaced(std::string text, std::string_view from, std::string_view to) {
  // An empty `from` matches at every position, so the loop below would never end.
  if (from.empty()) return text;
  // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
  // again: "a" to "aa" turns "a.png" into "aa.png" and stops.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

farnu::RenderedImage named_for_viewer(farnu::RenderedImage rendered, std::string_view caption) {
  // The pipeline names its private copy; the screen names the attachment.
  if (!caption.empty() && rendered.name != caption) {
    // The old name is what gets searched for, so the name itself is overwritten last.
    rendered.title = name_replaced(std::move(rendered.title), rendered.name, caption);
    for (std::string& line : rendered.info_lines) line = name_replaced(std::move(line), rendered.name, caption);
    rendered.name = std::string(caption);
  }
  return rendered;
}

// The first row with this hash and an attachment decides; without one the kind is File.
types::AttachKind row_attach_kind(std::span<const conversation::Conversation> conversations,
                                  const std::array<std::uint8_t, 32>& hash) {
  for (const conversation::Conversation& c : conversations) {
    for (const conversation::MessageRow& row : c.rows) {
      if (row.file && row.file->file_hash == hash && row.attachment) {
        return types::attach_kind_from_byte(row.attachment->attach_kind);
      }
    }
  }
  return types::AttachKind::File;
}

void start_viewer_decode(QorvatApp& app) {
  std::optional<ImageViewer>& viewer = app.conversation_screen.image_viewer;
  if (!viewer || !app.worker_channels || !app.services) return;
  // The failed mark also keeps the next tick from starting the decode again.
  const auto fail = [&](std::string_view why) {
    viewer->loading = false;
    viewer->failed = true;
    logging::log_record(logging::Level::error, "VIEWER: the decode was not posted: {}",
                        {logging::LogValue::of_text(std::string(why))});
  };
  const std::optional<std::array<std::uint8_t, 32>> seed = app::identity_seed_copy(app);
  if (!seed) return fail("no vault seed");
  viewer->loading = true;
  // A fresh counter for each decode, so a job still running for an earlier viewer cannot move this
  // one's progress.
  viewer->decode_progress = std::make_shared<std::atomic<std::uint32_t>>(att::viewer_progress::kPosted);
  std::optional<std::filesystem::path> runtime;
  if (auto dir = platform::runtime_dir()) runtime = std::move(*dir);
  auto [results, rx] = base::channel<att::ViewerResult>();
  att::ViewerRequest request{std::move(results),
                             viewer->caption,
                             viewer->decode_progress,
                             att::vault_blob_access(*app.services, *seed),
                             viewer->hash,
                             row_attach_kind(app.conversations, viewer->hash),
                             std::move(runtime),
                             {},
                             {}};
  const bool posted = post_boxed_job(app.seal_worker, [services = app.services, tx = app.worker_channels->image_viewer.tx,
                                                       wake = app.event_wake, rx = std::move(rx),
                                                       caption = viewer->caption,
                                                       request = std::move(request)]() mutable {
    att::viewer_decode_job(std::move(request));
    // try_recv does not wait, so this loop must follow the finished job.
    while (auto got = rx.try_recv()) {
      std::optional<farnu::RenderedImage> image;
      if (got->outcome) image = named_for_viewer(std::move(*got->outcome), caption);
      (void)tx.send(ViewerDecodeResult{got->hash, std::move(image)});
      // Woken after the send, so the tick finds the result waiting.
      base::post_event(wake, kWakeEvent);
    }
  });
  if (!posted) fail("the seal worker refused it");
}

}  // namespace qorvat::ui
