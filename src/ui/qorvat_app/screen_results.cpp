/*
 * Takes in, tick by tick, what other work has left in the app's queues and channels, and asks for
 * a redraw when something changed. Channels are read with try_recv, so an absent answer does not
 * hold up the tick. The file channel is drained and kept until it closes, while the save and
 * export channels each carry one answer and are dropped after it.
 */
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/screen_results.hpp"

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_media_frame.hpp"
#include "qorvat/app/lifecycle/vault_status_action.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

void take_attach_requests(QorvatApp& app) {
  if (app.attach_request_queue.empty()) return;
  // Emptying the queue before the loop means a request queued meanwhile goes into the fresh queue,
  // not into the vector being walked. Without contacts the requests taken here are dropped.
  std::vector<AttachRequest> queued = std::exchange(app.attach_request_queue, {});
  if (app.contacts.empty()) return;
  for (const AttachRequest& r : queued) {
    for (std::size_t i = 0; i < app.contacts.size(); ++i) {
      if (app.contacts[i].id != r.conversation_key) continue;
      // The insert succeeds only for a blob not yet in the set, so two queued requests for one
      // blob start a single fetch.
      if (app.blob_fetch_set.insert(r.blob).second) request_attachment(app, i, r);
      break;
    }
  }
}

void take_file_results(QorvatApp& app, TickPass& pass) {
  if (!app.file_result_channel) return;
  bool arrived = false;
  for (;;) {
    auto got = app.file_result_channel->try_recv();
    if (!got) {
      // A closed channel is dropped, which makes later ticks return at the top; an empty one is
      // kept for the next tick.
      if (got.error() == base::RecvError::closed) app.file_result_channel.reset();
      break;
    }
    // A later result under the same key replaces the earlier one.
    app.file_results.insert_or_assign(got->first, std::move(got->second));
    app.needs_redraw = true;
    arrived = true;
  }
  // One request covers the whole batch, however many results came in.
  if (arrived) ask_redraw(app, pass, redraw_code::kFileResults);
}

}  // namespace

void screen_intake(QorvatApp& app, vimra::host::HostCtx& ctx, TickPass& pass) {
  take_preview_documents(app);
  take_attach_requests(app);
  if (app.redraw_flag != 0) {
    app.redraw_flag = 0;
    app.needs_redraw = true;
  }
  if (poll_vault_status(app)) {
    app.needs_redraw = true;
    if (ctx.window != nullptr) ctx.window->request_redraw();
  }
  take_file_results(app, pass);
  if (take_finished_envelopes(app)) {
    app.needs_redraw = true;
    if (ctx.window != nullptr) ctx.window->request_redraw();
  }
}

void save_result_intake(QorvatApp& app, TickPass& pass) {
  if (!app.save_channel) return;
  auto got = app.save_channel->try_recv();
  // Only an empty channel means the save is still running; a closed one goes on to the failure
  // notice.
  if (!got && got.error() == base::RecvError::empty) return;
  app.save_channel.reset();
  // A save worker that died without answering failed too.
  const std::optional<std::string> path = got ? std::move(*got) : std::nullopt;
  show_notice(app, path ? text::ui_text(text::ui_key<571>(*path)).to_string()
                        : text::ui_text(text::ui_key<572>()).to_string());
  ask_redraw(app, pass, redraw_code::kSaveResult);
}

void export_result_intake(QorvatApp& app, TickPass& pass) {
  if (!app.export_channel) return;
  auto got = app.export_channel->try_recv();
  // Empty means wait for a later tick. Any other outcome ends this export and frees the channel
  // slot.
  if (!got && got.error() == base::RecvError::empty) return;
  app.export_channel.reset();
  // An export thread that ended without a word failed as well.
  show_notice(app, got ? std::move(*got) : std::string("farnu: JPEG export failed: the export stopped"));
  ask_redraw(app, pass, redraw_code::kSaveResult);
}

}  // namespace qorvat::ui
