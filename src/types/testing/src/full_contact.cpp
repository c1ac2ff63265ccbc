#include "qorvat/types/testing/full_contact.hpp"

#include <array>
#include <cstdint>

namespace qorvat::types::testing {

namespace {

std::array<std::uint8_t, 32> filled(std::uint8_t v) {
  std::array<std::uint8_t, 32> a;
  a.fill(v);
  return a;
}

}  // namespace

Contact full_contact() {
  Contact c;
  c.id = filled(1);
  c.identity_key = filled(2);
  c.identity_hash = filled(3);
  c.pubkey = filled(6);
  c.clutch_state = ClutchState::Complete;
  c.trust_level = 2;
  c.consent = false;
  c.era_cap = true;
  c.era_weave_due = 70'000;
  c.era_prior = EraPrior{0xDEADBEEF, 9};
  c.seed = base::Secret<32>(filled(7));
  c.friendship_id = filled(8);
  c.completed_their_hqc_prefix = std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8};
  c.ceremony_owner = filled(9);
  c.owner_woven = true;
  c.chain_woven = true;
  c.weave_probe.heard = c.weave_probe.receive_proven = c.weave_probe.probe_sent = true;
  c.added = 1'000;
  c.last_seen = 2'000;
  c.roster_updated = 1'500;
  c.fleet_members_ts = 3'000;
  c.ip = network::SocketAddr::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4383);
  c.wfd = network::WfdCredentials{"DIRECT-qo-abcdefgh", "Passphrase0123456789abcdefghijKL", filled(0x0A), 5};
  c.published_name = "Zo\xC3\xAB";
  for (std::uint8_t i = 0; i < 3; ++i) {
    c.blind.push_back(BlindDeposit{filled(static_cast<std::uint8_t>(0x20 + i)), base::Bytes(64, i), 100 + i});
  }
  c.blind_deposited = true;
  for (std::uint8_t i = 0; i < 10; ++i) c.fleet_members.push_back(filled(static_cast<std::uint8_t>(0x30 + i)));
  c.fleet_folded_once = true;
  c.pin_genesis = filled(0x40);
  c.identity_ended = true;
  c.identity_superseded = true;
  c.locked_out = true;
  c.refused_devices = {filled(0x50), filled(0x51)};
  return c;
}

}  // namespace qorvat::types::testing
