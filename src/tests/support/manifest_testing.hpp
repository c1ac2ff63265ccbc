#pragma once
// A verified manifest entry for this platform, of any version, for the tests
// of what the Updates page shows.

#include <array>

#include "primitives/ed25519.hpp"
#include "qorvat/network/updates/manifest.hpp"
#include "qorvat/network/updates/testing/update_server.hpp"

namespace qorvat::testing {

inline network::ManifestEntry manifest_entry(network::UpdateVersion v) {
  static const auto key = primitives::Ed25519KeyPair::from_seed(std::array<std::uint8_t, 32>{7});
  network::testing::ManifestRow row = network::testing::artefact_row(base::Bytes{1, 2, 3}, "https://127.0.0.1:1/a");
  row.major = qxd::QxdType::z(v.major);
  row.minor = qxd::QxdType::z(v.minor);
  row.patch = qxd::QxdType::z(v.patch);
  return network::read_update_manifest(network::testing::make_manifest({row}, &key), 0, key.public_key())->entries.at(0);
}

}  // namespace qorvat::testing
