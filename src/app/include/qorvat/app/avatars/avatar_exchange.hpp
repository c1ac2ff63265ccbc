#pragma once
// Avatars between mutual peers: a friend whose ceremony is complete asks for
// ours and is served our signed document, built from the vault copy under our
// avatar pin; a friend's document is opened, cached and reported by the one
// "avatar-open" worker, which holds at most one waiting document per contact
// (a newer one replaces it), so a peer repeating itself costs no threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "qorvat/avatar/avatar_decoder.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"
#include "zemk/device_signer.hpp"

namespace yelb {
class DeviceVault;
}

namespace qorvat::app {

struct AppState;
struct AvatarReport;

using AvatarKey = std::array<std::uint8_t, 32>;

// One friend's document to open, with what opening and caching it needs.
struct PeerAvatarJob {
  std::optional<base::Sender<AvatarReport>> results;
  base::Bytes data;
  AvatarKey key{};           // the first half of the contact's avatar pin
  std::shared_ptr<yelb::DeviceVault> vault;
  AvatarKey storage_seed{};  // names the contact's vault item
  AvatarKey contact{};       // the contact's identity key, as the report names it
  base::EventWake wake;
};

// The documents waiting for the worker, one per contact.
struct AvatarOpenQueue {
  std::mutex mu;
  std::map<AvatarKey, PeerAvatarJob> waiting;
  std::size_t posted = 0;  // jobs handed to the worker so far
};

struct AvatarExchangeFields {
  std::shared_ptr<AvatarOpenQueue> avatar_open_queue = std::make_shared<AvatarOpenQueue>();
  std::optional<qorvat::app::JobWorker> avatar_open_worker;  // started by the first document
};

// Opens the document under the job's key and reports it; a document that opens
// is cached in the vault as received ("Avatar: Cached locally in vault"),
// one that does not logs "Avatar: failed to decode peer avatar bytes".
void cache_peer_avatar(PeerAvatarJob& job, avatar::Av1Decoder& decoder);

std::string no_avatar_pin_error();
// Our signed avatar document for a peer: "no device key", "Failed to read
// avatar from vault: {}", "No local avatar to serve", or the opening's error.
std::expected<base::Bytes, std::string> serve_own_avatar(const ::zemk::DeviceSigner* device,
                                                         std::span<const std::uint8_t, 32> identity_seed,
                                                         const std::optional<std::string>& name, yelb::DeviceVault& vault,
                                                         std::span<const std::uint8_t, 64> pin);

void on_avatar_request(AppState& app, StatusCall& call, const network::status::AvatarRequestReceived& update);
void on_avatar_received(AppState& app, StatusCall& call, const network::status::AvatarReceived& update);
void install_avatar_exchange_arms(StatusHandlers& handlers);

}  // namespace qorvat::app
