#include "qorvat/ui/qorvat_app/devices/departure.hpp"

#include <string>
#include <utility>

#include "base/event_wake.hpp"
#include "logging/log.hpp"
#include "primitives/random.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/lifecycle/worker_start.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/wire/depart_request.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/fleet_service.hpp"
#include "zove/words.hpp"

namespace qorvat::ui::devices {
namespace {

using app::SignOutResult;
using logging::info;
using logging::LogValue;
using text::ui_key;
using text::ui_text;

constexpr std::uint32_t kSignOutWake = 4;

std::uint64_t secure_random_u64() {
  std::array<std::uint8_t, 8> b{};
  primitives::random_bytes(b);
  std::uint64_t v = 0;
  for (std::uint8_t x : b) v = (v << 8) | x;
  return v;
}

SignOutResult refusal(SignOutResult::Kind kind, std::string error = {}) {
  SignOutResult r;
  r.kind = kind;
  r.error = std::move(error);
  return r;
}

void refuse_last_device(QorvatApp& app) {
  info("SECURITY: last member \u2014 sign-out refused (an identity must live somewhere)");
  app::show_notice(app, ui_text(ui_key<339>()).to_string());
}

void refuse_no_identity(QorvatApp& app) {
  info("SECURITY: no session/keypair to request departure with");
  app::show_notice(app, ui_text(ui_key<340>()).to_string());
}

}  // namespace

SignOutResult sign_out_on_worker(SignOutJob job) {
  base::Clock& clock = job.clock != nullptr ? *job.clock : base::system_clock();
  auto members = zemk::check_chain_handle_proof(job.endpoint, job.hp, clock);
  if (!members) return refusal(SignOutResult::Kind::fetch_failed, std::move(members.error().message));
  if (members->size() <= 1) return refusal(SignOutResult::Kind::last_device);
  if (!job.keys || !job.signer) return refusal(SignOutResult::Kind::no_identity);
  SignOutResult r;
  r.t = static_cast<std::uint64_t>(qxd::OrvenTime::now(clock));
  const base::Bytes cs = network::wire::sign_depart_request(*job.keys, job.hp, r.t);
  r.words = zove::three_word_phrase(job.random ? job.random() : secure_random_u64());
  auto frame = network::wire::build_depart_req(r.t, cs, kIntentNewOwner, network::wire::departure_words_hash(r.words),
                                               qxd::OrvenTime::now(clock), *job.signer);
  if (!frame) return refusal(SignOutResult::Kind::build_failed, std::move(frame.error()));
  r.kind = SignOutResult::Kind::signed_request;
  r.frame = std::move(*frame);
  return r;
}

void request_sign_out(QorvatApp& app) {
  const std::optional<network::Key32> hp = app::identity_handle_proof(app);
  const auto clients = app.services->service_clients();
  if (!hp) {
    refuse_no_identity(app);
    return;
  }
  if (!clients) {
    info("SECURITY: member count fetch failed ({}) \u2014 treating as last device",
         {LogValue::of_text("no service")});
    refuse_last_device(app);
    return;
  }
  SignOutJob job{clients->endpoint([] { return network::process_time_base().now_ticks(); }), *hp,
                 app.services->device_keys_handle(), app::sync::sibling_frame_signer(app), &app.services->clock(),
                 app.departure_random};
  app::start_worker(app.thread_starter, app.sign_out_rx, "sign-out",
                    [job = std::move(job), wake = app.event_wake](base::Sender<SignOutResult> answer) mutable {
                      (void)answer.send(sign_out_on_worker(std::move(job)));
                      base::post_event(wake, kSignOutWake);
                    });
}

bool take_sign_out_result(QorvatApp& app) {
  if (!app.sign_out_rx) return false;
  std::expected<SignOutResult, base::RecvError> got = app.sign_out_rx->try_recv();
  if (!got && got.error() == base::RecvError::empty) return false;
  app.sign_out_rx.reset();
  if (!got) return true;  // the worker ended without an answer; a press may retry
  switch (got->kind) {
    case SignOutResult::Kind::fetch_failed:
      info("SECURITY: member count fetch failed ({}) \u2014 treating as last device", {LogValue::of_text(got->error)});
      refuse_last_device(app);
      break;
    case SignOutResult::Kind::last_device: refuse_last_device(app); break;
    case SignOutResult::Kind::no_identity: refuse_no_identity(app); break;
    case SignOutResult::Kind::build_failed:
      info("SECURITY: departure request build failed: {}", {LogValue::of_text(got->error)});
      app::show_notice(app, ui_text(ui_key<342>()).to_string());
      break;
    case SignOutResult::Kind::signed_request:
      app::sync::send_to_siblings(app, got->frame);
      app.own_departure = app::FleetDeviceFields::OwnDeparture{std::move(got->words), got->t, true};
      info("SECURITY: departure requested (bilateral, intent {}) \u2014 awaiting a sibling's approval; will WIPE on "
           "completion",
           {LogValue::of_text("release the brand")});
      app::show_notice(app, ui_text(ui_key<341>()).to_string());
      break;
  }
  app.needs_redraw = true;
  return true;
}

void self_revoke_device(QorvatApp& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return;
  if (!has_reinstating_sibling(app)) {
    info("SECURITY: self-revoke refused \u2014 no other device could ever reinstate this one");
    app::show_notice(app, ui_text(ui_key<366>()).to_string());
    return;
  }
  info("SECURITY: revoking THIS device at its owner's request \u2014 rotating the fleet key away and going dark");
  app::set_fleet_locked(app, keys->ed25519_public_key());
}

}  // namespace qorvat::ui::devices
