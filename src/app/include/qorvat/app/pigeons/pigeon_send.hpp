#pragma once
// Sending a pigeon's slots to one sibling: the UI thread gathers what the send
// needs into a job; the job, on the seal worker, loads, seals and frames one
// chunk at a time and hands each frame to the network thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/channel.hpp"
#include "base/secret.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qorvat/app/pigeons/pigeon_state.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

struct PigeonSendJob {
  base::Sender<network::status::PtSendRequest> channel;
  std::vector<DeviceKey> relay_keys;
  std::optional<OutgoingPigeon> entry;          // none: read from the stored blob
  std::optional<std::vector<std::uint32_t>> wanted;  // none: every slot
  std::optional<BestAddrs> addrs;               // none: through the relay alone
  PigeonHash hash{};
  base::Secret<32> fleet_key;
  base::Secret<32> identity_key;  // the blob store's secret
  DeviceKey tok{};                // the sibling's party key
  network::wire::FrameSigner signer;
  DeviceKey recipient{};
  std::shared_ptr<services::Services> services;
  std::int64_t now = 0;  // the frames' creation time (e6 ticks)
};

// Gathers the send of `hash` to the sibling contact `contact` (only `wanted`
// slots when given) and posts it. Silent without an identity, such a contact
// or its device key, our own device key or the network thread; logs "PIGEON:
// no fleet key — cannot seal" without a fleet key. UI thread.
void send_pigeon_to_sibling(AppState& app, std::size_t contact, const PigeonHash& hash,
                            std::optional<std::vector<std::uint32_t>> wanted);

// Posts the job to the seal worker.
void post_pigeon_send_job(AppState& app, PigeonSendJob job);

// The job's body: each chosen slot loaded, sealed, framed and handed over in
// turn, then one line of what went.
void pigeon_send_job(PigeonSendJob job);

}  // namespace qorvat::app::sync
