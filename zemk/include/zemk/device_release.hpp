#pragma once
// Releasing a retired device's hardware at the discovery service, so that it
// may join another identity: the signed request "device_release" naming the
// identity's handle proof and the released device's key.

#include <expected>
#include <string>

#include "base/clock.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk {

// The section: `hp` (hP) and `rd` (ke).
qxd::QxdSection device_release_section(const Key32& hp, const Key32& device);

// Sends the request signed by `signer` and reads the answer. Errors: the
// request's "device_release build: {}" / "device_release sign: {}" or the
// transport's text, "zemk device_release {}: {}" (the refusal's reason and
// detail), "ZEMK transport {}" for a status outside 200 to 299.
std::expected<void, std::string> release_device(const ZemkEndpoint& endpoint, const DeviceSigner& signer,
                                                const Key32& hp, const Key32& device,
                                                base::Clock& clock = base::system_clock());

}  // namespace zemk
