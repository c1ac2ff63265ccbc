// The shown viewer's work on the seal worker: the plots' counts for the view
// its last frame drew, its quarter turns, its re-maps at a new exposure or
// mode, and the freeing of the buffers they replace. The worker answers on the
// viewer's own channel (gone with the viewer) and wakes the loop; the tick
// takes the answers in, dropping those made from samples no longer shown.

#include <utility>
#include <variant>

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"
#include "qorvat/ui/qorvat_app/status/attach_screen_drains.hpp"

namespace qorvat::ui {
namespace {

ImageViewer* shown_viewer(QorvatApp& app) {
  std::optional<ImageViewer>& slot = app.conversation_screen.image_viewer;
  if (!slot || !viewer_open(*slot)) return nullptr;
  return &*slot;
}

ViewerWorkChannel& work_channel(ImageViewer& v) {
  if (!v.work) {
    auto [tx, rx] = base::channel<ViewerWorkAnswer>();
    v.work = std::make_shared<ViewerWorkChannel>(ViewerWorkChannel{std::move(tx), std::move(rx)});
  }
  return *v.work;
}

// Runs `make` on the seal worker and sends its answer to the viewer; false
// when the worker does not take it.
template <class Make>
bool post_answer(QorvatApp& app, ImageViewer& v, Make make) {
  return post_boxed_job(app.seal_worker, [tx = work_channel(v).tx, wake = app.event_wake, make = std::move(make)]() mutable {
    if (tx.send(ViewerWorkAnswer{make()})) base::post_event(wake, kWakeEvent);
  });
}

}  // namespace

void post_viewer_work(QorvatApp& app) {
  ImageViewer* v = shown_viewer(app);
  if (v == nullptr) return;
  if (std::optional<ViewerCountRequest> request = viewer_count_request(*v)) {
    const auto make = [r = std::move(*request)] { return count_viewer_view(r); };
    if (!post_answer(app, *v, make)) {
      logging::log_record(logging::Level::warn, "VIEWER: the seal worker refused the plots' counting", {});
      (void)take_viewer_counts(*v, make());
    }
  }
  if (!v->turn_posted && !v->turns_queued.empty()) {
    const bool clockwise = v->turns_queued.front();
    v->turns_queued.erase(v->turns_queued.begin());
    const auto make = [r = turn_request(*v, clockwise)] { return turn_view_image(r); };
    v->turn_posted = post_answer(app, *v, make);
    if (!v->turn_posted) {
      logging::log_record(logging::Level::warn, "VIEWER: the seal worker refused a quarter turn", {});
      (void)take_turned_view(*v, make());
    }
  }
  if (v->remap_wanted && !v->remap_posted) {
    v->remap_wanted = false;
    const auto make = [r = remap_request(*v)] { return remap_view_image(r); };
    v->remap_posted = post_answer(app, *v, make);
    if (!v->remap_posted) {
      logging::log_record(logging::Level::warn, "VIEWER: the seal worker refused a re-map of the picture", {});
      (void)take_remapped_view(*v, make());
    }
  }
  if (!v->spent.empty()) {
    // Freeing full-size buffers takes milliseconds: the worker does it.
    (void)post_boxed_job(app.seal_worker, [spent = std::exchange(v->spent, {})]() mutable { spent.clear(); });
  }
}

bool take_viewer_work(QorvatApp& app) {
  ImageViewer* v = shown_viewer(app);
  if (v == nullptr || !v->work) return false;
  bool redraw = false;
  while (auto got = v->work->rx.try_recv()) {
    if (auto* counts = std::get_if<ViewerCounts>(&*got)) {
      redraw = take_viewer_counts(*v, std::move(*counts)) || redraw;
    } else if (auto* turned = std::get_if<TurnedView>(&*got)) {
      v->turn_posted = false;
      redraw = take_turned_view(*v, std::move(*turned)) || redraw;
    } else if (auto* remapped = std::get_if<RemappedView>(&*got)) {
      // A picture mapped for an exposure or samples gone by is dropped; the
      // latest asked for is posted next.
      v->remap_posted = false;
      redraw = take_remapped_view(*v, std::move(*remapped)) || redraw;
    }
  }
  // The next queued turn or re-map, the counts the new picture needs and the
  // buffers it replaced.
  if (redraw || !v->turns_queued.empty() || v->remap_wanted || !v->spent.empty()) post_viewer_work(app);
  return redraw;
}

}  // namespace qorvat::ui
