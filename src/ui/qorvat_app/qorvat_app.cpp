#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "qorvat/ui/qorvat_app/proxy_wake.hpp"
#include "qorvat/ui/qorvat_app/vault_status_action.hpp"
#include "service_client/curl_transport.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/paint_stats.hpp"

namespace qorvat::ui {

QorvatApp::QorvatApp(ServicesHandle shared, StartupFlags flags, JobWorker seal, JobWorker braid)
    : services(std::move(shared)),
      resident(flags.resident),
      unattended_reboot(flags.unattended_reboot),
      seal_worker(std::move(seal)),
      braid_worker(std::move(braid)) {
  start_hidden = flags.launched_background;
}

// The connectivity poller starts once; the window opens on the plain backdrop.
void QorvatApp::init(vimra::host::HostCtx&) {
  base::ensure(event_proxy != nullptr, "event_proxy must be set before init (host contract)");
  if (!status_poller) {
    if (!status_client) {
      status_client = [] { return service_client::make_curl_transport(service_client::shipped_service_config()); };
    }
    auto [tx, rx] = base::channel<bool>();
    connectivity_rx.emplace(std::move(rx));
    status_poller.emplace(network::traverse::start_status_poller(std::move(tx), proxy_wake(event_proxy), status_client));
  }
}

bool QorvatApp::tick(vimra::host::HostCtx&) {
  bool changed = poll_connectivity(*this);
  changed |= poll_vault_status(*this);
  return changed;
}

bool poll_connectivity(QorvatApp& app) {
  if (!app.connectivity_rx) return false;
  const bool before = app.online;
  while (auto flag = app.connectivity_rx->try_recv()) app.online = *flag;
  return app.online != before;
}

std::optional<base::Clock::Monotonic> QorvatApp::next_wake() { return std::nullopt; }

void QorvatApp::render(std::span<std::uint32_t> pixels, vimra::host::HostCtx& ctx) {
  needs_redraw = false;
  if (chrome) chrome->mask.clear();
  const std::size_t w = ctx.viewport.width;
  const std::size_t h = ctx.viewport.height;
  vimra::paint::Canvas canvas(pixels, *ctx.damage, w, h);
  const vimra::paint::PixelRect clip = canvas.clip(ctx.clip);
  // The window covers its whole rectangle.
  if (ctx.mask_plane.size() >= w * h) {
    for (std::size_t y = clip.min_y; y < clip.max_y; ++y) {
      std::fill_n(ctx.mask_plane.begin() + static_cast<std::ptrdiff_t>(y * w + clip.min_x), clip.width(), 255);
    }
  }
  vimra::paint::fill_rect_under(canvas, static_cast<std::int64_t>(clip.min_x), static_cast<std::int64_t>(clip.min_y),
                                clip.width(), clip.height(), kBackdrop, clip);
  vimra::paint::count_paint();
}

void friendship_progress_rows(QorvatApp& app) {
  storage::friendship_progress_rows(app.friendships, app.conversations, *app.friendship_progress);
}

}  // namespace qorvat::ui
