#include "qorvat/ui/qorvat_app/devices/countersign.hpp"

#include "qorvat/ui/qorvat_app/devices/departure.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/event_wake.hpp"
#include "logging/log.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/lifecycle/worker_start.hpp"
#include "qorvat/app/network_events/depart_follow_ups.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/wire/depart_request.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/device_release.hpp"
#include "zemk/fleet_extend.hpp"
#include "zemk/fleet_sign.hpp"

namespace qorvat::ui::devices {
namespace {

using app::CountersignResult;
using logging::info;
using logging::LogValue;
using text::ui_key;
using text::ui_text;

constexpr std::uint32_t kCountersignWake = 4;

std::expected<void, std::string> publish_removal(const CountersignJob& job, base::Clock& clock) {
  auto eggs = qxd::parse_egg_list(job.consent);
  if (!eggs) return std::unexpected("departure consent: " + eggs.error());
  const zemk::Key32 own = job.keys->ed25519_public_key();
  auto step = [&](const zemk::FoldedFleetChain& chain) -> std::expected<std::optional<zemk::FleetOp>, std::string> {
    if (std::ranges::find(chain.fold.members, job.device) == chain.fold.members.end()) {
      return std::optional<zemk::FleetOp>();  // already gone: nothing left to publish
    }
    // Each attempt signs afresh on the chain it fetched, with the same consent.
    const zemk::FleetOp& head = chain.ops.back();
    return std::optional<zemk::FleetOp>(zemk::sign_fleet_op(
        *job.keys, head.hp, zemk::fleet_op_hash(head), zemk::FleetOpKind::remove, job.device,
        qxd::OrvenTime::now(clock), own, zemk::Key32{},
        zemk::FleetConsent{static_cast<std::int64_t>(job.t), *eggs}, std::nullopt, std::nullopt,
        zemk::fleet_device_schemes(chain.ops, own)));
  };
  auto written = zemk::extend_fleet_chain(job.endpoint, job.hp, {kNoFleetToRemoveFrom, kLostExtensionRaces}, step, clock);
  if (!written) return std::unexpected(std::move(written.error()));
  return {};
}

void record_release(QorvatApp& app, const Key32& device) {
  (void)app::set_setting(app, app::settings_key::fleet_released(device),
                         qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(device.begin(), device.end())));
  std::erase(app.retired_devices, device);
}

}  // namespace

CountersignResult countersign_on_worker(CountersignJob job) {
  base::Clock& clock = job.clock != nullptr ? *job.clock : base::system_clock();
  CountersignResult r{job.device, job.name, job.intent, std::unexpected(std::string("no device keys")), std::nullopt};
  if (!job.keys) return r;
  r.removal = publish_removal(job, clock);
  if (r.removal && job.intent == kIntentNewOwner) {
    r.release = job.release ? job.release(job.keys, job.hp, job.device)
                            : std::expected<void, std::string>(std::unexpected(std::string("release is not available")));
  }
  return r;
}

void check_departure_words(QorvatApp& app) {
  const std::optional<app::DepartRequest>& request = app.pending_depart;
  const std::optional<Key32> prompt_device = app.fleet_page.words_box_device;
  if (!app.departure_words_box || !request || !request->wc || prompt_device != request->requester) {
    app.departure_words_box.reset();
    app.set_focus(std::nullopt);
    return;
  }
  if (app.countersign_rx) return;  // the words already matched; the answer is on its way
  if (network::wire::departure_words_hash(app.departure_words_box->text()) != *request->wc) {
    info("FLEET: departure words mismatch \u2014 countersign withheld");
    app::show_notice(app, ui_text(ui_key<205>()).to_string());
    return;
  }
  app.set_focus(std::nullopt);
  const Key32 device = request->requester;
  handle_departure_request(app, device, app::departing_device_name(app, device),
                           request->it == kIntentNewOwner ? kIntentNewOwner : kIntentLeaveOnly);
}

void handle_departure_request(QorvatApp& app, const Key32& device, std::string name, std::uint8_t intent) {
  if (!app.pending_depart || app.countersign_rx) return;
  const std::optional<network::Key32> hp = app::identity_handle_proof(app);
  std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  const auto clients = app.services->service_clients();
  if (!hp || !keys || !clients) return;
  CountersignJob job{clients->endpoint([] { return network::process_time_base().now_ticks(); }),
                     *hp,
                     std::move(keys),
                     device,
                     std::move(name),
                     intent,
                     app.pending_depart->cs,
                     app.pending_depart->t,
                     &app.services->clock(),
                     app.dispatch_seams.build_device_release_frame};
  app::start_worker(app.thread_starter, app.countersign_rx, "countersign",
                    [job = std::move(job), wake = app.event_wake](base::Sender<CountersignResult> answer) mutable {
                      (void)answer.send(countersign_on_worker(std::move(job)));
                      base::post_event(wake, kCountersignWake);
                    });
}

bool take_countersign_result(QorvatApp& app) {
  if (!app.countersign_rx) return false;
  std::expected<CountersignResult, base::RecvError> got = app.countersign_rx->try_recv();
  if (!got && got.error() == base::RecvError::empty) return false;
  app.countersign_rx.reset();
  app.needs_redraw = true;
  if (!got) return true;  // the worker ended without an answer; the request stays for a retry
  if (!got->removal) {
    info("FLEET: consented remove failed ({}) \u2014 request kept", {LogValue::of_text(got->removal.error())});
    app::show_notice(app, ui_text(ui_key<338>()).to_string());
    return true;
  }
  info("FLEET: countersigned {}'s departure \u2014 consented Remove published (intent {})",
       {LogValue::of_text(got->name), LogValue::of_unsigned(got->intent)});
  app.pending_depart.reset();
  app.departure_request.reset();
  app.departure_words_box.reset();
  app.fleet_page.words_box_device.reset();
  app.fleet_page.departure_armed.disarm();
  if (got->release) {
    if (!*got->release) {
      info("FLEET: release after countersign failed ({}) \u2014 retired row holds the retry",
           {LogValue::of_text(got->release->error())});
      app::show_notice(app, ui_text(ui_key<207>(got->name)).to_string());
    } else {
      info("FLEET: released the brand on {} \u2014 hardware free for its new owner", {LogValue::of_text(got->name)});
      record_release(app, got->device);
      app::show_notice(app, ui_text(ui_key<206>(got->name)).to_string());
    }
  } else {
    app::show_notice(app, ui_text(ui_key<337>(got->name)).to_string());
  }
  if (const std::optional<network::Key32> hp = app::identity_handle_proof(app); hp && app.fleet_refresh) {
    app.fleet_refresh({*hp});
  }
  return true;
}

std::expected<void, std::string> build_device_release_frame(const service_client::ZemkEndpoint& endpoint,
                                                            const zemk::DeviceSigner& keys, const Key32& hp,
                                                            const Key32& device, base::Clock& clock) {
  return zemk::release_device(endpoint, keys, hp, device, clock);
}

}  // namespace qorvat::ui::devices
