/*
 * Serves our avatar to mutual peers and opens the avatars they send. Both handlers first match the
 * signer's device to a Complete contact and drop the event if there is none. A request is answered
 * within the call: the vault copy is opened, sealed again under the pin's key and sent to the
 * network. A received document waits in app.avatar_open_queue until a job on the "avatar-open"
 * worker decodes it, caches it and sends an AvatarReport back through the worker channel.
 */
#include "qorvat/app/avatars/avatar_exchange.hpp"

#include <algorithm>
#include <utility>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/avatar/avatar.hpp"
#include "qorvat/avatar/avatar_wall.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/sealed_values.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_apply.hpp"

namespace qorvat::app {

namespace {

using logging::LogValue;
namespace ns = network::status;

constexpr std::uint32_t kPeerAvatarWake = 4;  // the avatar wake of the event loop

// Returns the first match as an index into app.contacts, good only until that list changes, so
// callers use it at once.
std::optional<std::size_t> mutual_holder(const AppState& app, const DrainKey& device) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (c.clutch_state == types::ClutchState::Complete && contact_holds_device(c, device)) return i;
  }
  return std::nullopt;
}

// An unset, non-text or empty name gives nullopt, so the served document then carries no name at
// all.
std::optional<std::string> profile_display_name(const AppState& app) {
  if (!app.settings) return std::nullopt;
  auto held = app.settings->get("profile.name");
  if (!held) return std::nullopt;
  auto text = (*held)->as_string();
  if (!text || text->empty()) return std::nullopt;
  return *text;
}

// Runs the waiting document of `contact`, the newest that came.
void run_waiting(const std::shared_ptr<AvatarOpenQueue>& queue, const AvatarKey& contact, avatar::Av1Decoder* decoder) {
  // The job is moved out under the lock and run after it, so a slow decode never blocks
  // on_avatar_received, which takes the same mutex.
  std::optional<PeerAvatarJob> job;
  {
    std::lock_guard lock(queue->mu);
    auto it = queue->waiting.find(contact);
    if (it == queue->waiting.end()) return;
    job.emplace(std::move(it->second));
    // With the entry gone, the contact's next document counts as fresh and posts a job of its own.
    queue->waiting.erase(it);
  }
  cache_peer_avatar(*job, decoder ? *decoder : avatar::system_av1_decoder());
}

}  // namespace

// Name and pixels are opened separately, so a document whose picture fails can still deliver its
// name. The report goes out either way.
void cache_peer_avatar(PeerAvatarJob& job, avatar::Av1Decoder& decoder) {
  AvatarReport report;
  report.peer = job.contact;
  report.name = avatar::open_avatar_name(job.data, job.key);
  report.pixels = avatar::open_avatar(job.data, job.key, decoder);
  if (!report.pixels) {
    logging::info("Avatar: failed to decode peer avatar bytes");
  } else if (job.vault) {
    // Reached only once the pixels decode, so a broken document never replaces the cached one. The
    // bytes are stored as received, still sealed.
    if (job.vault->put(storage::entry_key(storage::entry_names::avatar, job.storage_seed), job.data)) {
      logging::info("Avatar: Cached locally in vault");
    }
  }
  if (job.results) (void)job.results->send(std::move(report));
  // Posted after the send, so the woken loop finds the report already in the channel.
  base::post_event(job.wake, kPeerAvatarWake);
  job.results.reset();
  job.vault.reset();
  job.data = {};
}

std::string no_avatar_pin_error() { return "no avatar pin yet"; }

std::expected<base::Bytes, std::string> serve_own_avatar(const ::zemk::DeviceSigner* device,
                                                         std::span<const std::uint8_t, 32> identity_seed,
                                                         const std::optional<std::string>& name, yelb::DeviceVault& vault,
                                                         std::span<const std::uint8_t, 64> pin) {
  if (device == nullptr) return std::unexpected(std::string("no device key"));
  auto stored = vault.get(storage::entry_key(storage::entry_names::avatar, identity_seed));
  if (!stored) return std::unexpected(base::format("Failed to read avatar from vault: {}", yelb::yelb_error_fmt(stored.error())));
  // The outer result tells a failed read; an empty inner value means the vault holds no avatar.
  if (!*stored) return std::unexpected(std::string("No local avatar to serve"));
  // Only the first 32 of the pin's 64 bytes are the key, just as on_avatar_received takes 32 bytes
  // of the contact's identity_signature.
  const std::span<const std::uint8_t, 32> key = pin.first<32>();
  auto sealed = avatar::avatar_pixels_field(**stored);
  if (!sealed) return std::unexpected(std::move(sealed.error()));
  // The vault copy is sealed under the avatar key of our own seed; the served
  // copy under the pin's key.
  auto av1 = avatar::open_avatar_with_seed(*sealed, identity_seed);
  if (!av1) return std::unexpected(std::move(av1.error()));
  const base::Secret<32> signing_seed = avatar::handle_avatar_seed(device->ed25519().seed(), identity_seed);
  auto doc = avatar::build_signed_avatar_doc(*av1, key, signing_seed.span(),
                                             name ? std::optional<std::string_view>(*name) : std::nullopt);
  // The opened picture is wiped whether or not the document was built, which is why the result is
  // held in doc first.
  base::wipe(*av1);
  return doc;
}

void on_avatar_request(AppState& app, StatusCall&, const ns::AvatarRequestReceived& u) {
  if (!mutual_holder(app, u.signer)) {
    logging::info("Avatar: ignoring avatar request from a non-mutual peer (not Complete)");
    return;
  }
  if (!app.storage || !app.network_requests || !app.identity.user_identity_seed) return;
  const std::optional<AvatarPin> pin = profile_avatar_pin(app);
  std::expected<base::Bytes, std::string> served =
      pin ? serve_own_avatar(app.services->device_keys(), app.identity.user_identity_seed->span(),
                             profile_display_name(app), *app.storage, *pin)
          : std::unexpected(no_avatar_pin_error());
  if (!served) {
    logging::info("Avatar: mutual peer requested avatar \u2014 not serving: {}", {LogValue::of_text(served.error())});
    return;
  }
  logging::info("Avatar: sending our avatar to mutual peer ({} bytes, pin-keyed)", {LogValue::of_unsigned(served->size())});
  (void)app.network_requests->avatar_response.send(ns::AvatarResponseSend{std::move(*served), u.from, u.signer});
}

void on_avatar_received(AppState& app, StatusCall&, const ns::AvatarReceived& u) {
  const std::optional<std::size_t> index = mutual_holder(app, u.signer);
  if (!index) {
    logging::info("Avatar: ignoring avatar from a non-mutual peer (not a Complete contact)");
    return;
  }
  if (!app.worker_channels) return;
  const types::Contact& c = app.contacts[*index];
  PeerAvatarJob job{app.worker_channels->avatars.tx, u.data, {}, app.storage, c.identity_key, c.identity_key,
                    app.event_wake};
  // The key starts as zeros in the initializer above and has to be filled before the job is
  // queued.
  std::copy_n(c.identity_signature.begin(), 32, job.key.begin());
  const std::shared_ptr<AvatarOpenQueue> queue = app.avatar_open_queue;
  bool fresh = false;
  {
    std::lock_guard lock(queue->mu);
    // True only when nothing was waiting for this contact. If three documents come while the
    // worker is busy elsewhere, the first posts a job, the next two overwrite the entry, and that
    // one job opens the third.
    fresh = queue->waiting.insert_or_assign(c.identity_key, std::move(job)).second;
    if (fresh) ++queue->posted;
  }
  if (!fresh) return;  // the waiting job takes the newest document
  if (!app.avatar_open_worker) app.avatar_open_worker = qorvat::app::spawn_job_worker("avatar-open");
  (void)app.avatar_open_worker->post([queue, contact = c.identity_key, decoder = app.avatar_decoder] {
    run_waiting(queue, contact, decoder);
  });
}

void install_avatar_exchange_arms(StatusHandlers& handlers) {
  add_status_arm(handlers, &on_avatar_request);
  add_status_arm(handlers, &on_avatar_received);
}

}  // namespace qorvat::app
