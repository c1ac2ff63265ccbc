#pragma once
// The inbox drain: once per start, for a known identity, this device asks the
// discovery service for the events waiting in the identity's inbox (the signed
// "inbox_drain" request) and reports what came back to the UI thread.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qxd/value.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::network {

// The values of the reply's `events` field, as the service sent them.
struct InboxEvents {
  std::vector<qxd::QxdType> events;
  friend bool operator==(const InboxEvents&, const InboxEvents&) = default;
};
using InboxDrainResult = std::expected<InboxEvents, std::string>;

// One "inbox_drain" request for the identity `hp`, signed by the device. A reply
// without `events` holds none. Errors: the transport's text, "zemk inbox_drain
// {reason}: {detail}" for a refusal (among them "not_member"), the status text,
// or the reply's verification error.
InboxDrainResult drain_inbox(const service_client::ZemkEndpoint& endpoint, const ::zemk::DeviceSigner& signer,
                             const std::array<std::uint8_t, 32>& hp, base::Clock& clock = base::system_clock());

// The thread body: drains once, logs "INBOX: drain failed: {}" on failure and
// sends the result (a closed channel is ignored).
void inbox_drain_main(base::Sender<InboxDrainResult> results, std::array<std::uint8_t, 32> identity,
                      ::zemk::DeviceSigner signer, service_client::ZemkEndpoint endpoint,
                      base::Clock& clock = base::system_clock());

}  // namespace qorvat::network
