#pragma once
// The approving side of a sibling's departure: the words typed on the Fleet
// page checked against the request, the consented removal written onto the
// fleet chain with the leaving device's own signatures, and the release of its
// hardware when it leaves for a new owner. The service round trips run on a
// worker; the prompt keeps its words until the answer is applied on a tick.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/app/fleet/fleet_device_state.hpp"
#include "qorvat/ui/qorvat_app/driver/dispatch_state.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::devices {

using Key32 = std::array<std::uint8_t, 32>;

inline constexpr std::string_view kNoFleetToRemoveFrom = "no fleet to remove from";
inline constexpr std::string_view kLostExtensionRaces = "fleet consented remove: lost too many extension races";

// What the countersign's worker is given.
struct CountersignJob {
  service_client::ZemkEndpoint endpoint;
  Key32 hp{};
  std::shared_ptr<const zemk::DeviceSigner> keys;
  Key32 device{};
  std::string name;
  std::uint8_t intent = 0;
  base::Bytes consent;  // the request's egg list
  std::uint64_t t = 0;
  base::Clock* clock = nullptr;
  DeviceReleaser release;
};

// The worker's part: the consented Remove published (up to four fetches when
// the chain moves under it; nothing to publish when the device is no longer a
// member), then, for intent 1, the release. Removal errors: "departure
// consent: {}", the fetch's text, kNoFleetToRemoveFrom, "stored fleet invalid:
// {}", kLostExtensionRaces, the upload's text.
app::CountersignResult countersign_on_worker(CountersignJob job);

// Enter in the departure-words prompt: a mismatch keeps the prompt and its
// words; a match countersigns (intent 1 stays 1, anything else is 2).
void check_departure_words(QorvatApp& app);

// Starts the countersign of the pending request for `device` (nothing without
// one, without the handle proof or keys, or while one runs).
void handle_departure_request(QorvatApp& app, const Key32& device, std::string name, std::uint8_t intent);

// Applies the worker's answer: kept request and prompt on failure; else the
// request cleared, the release recorded or left to the retired row, and our
// own fleet refreshed. Whether an answer was taken.
bool take_countersign_result(QorvatApp& app);

// The signed "device_release" request at the service; its errors.
std::expected<void, std::string> build_device_release_frame(const service_client::ZemkEndpoint& endpoint,
                                                            const zemk::DeviceSigner& keys, const Key32& hp,
                                                            const Key32& device, base::Clock& clock);

}  // namespace qorvat::ui::devices
