#pragma once
// Applications started the program's way for the benchmarks, each with its
// own memory vault, device key and its own network thread on 127.0.0.1, on
// the real clock: friends sharing a woven friendship, or two devices of one
// identity.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "yelb/memory_vault.hpp"

#include "../src/tests/support/isolated_network.hpp"
#include "app_bench.hpp"

namespace qorvat::bench {

inline constexpr std::uint8_t kLoopbackFriendship = 0x3D;

struct LoopbackPeer {
  // The peer of device tag `tag` and identity seed byte `identity`, its window
  // `w` × `h`.
  LoopbackPeer(std::uint8_t tag, std::uint8_t identity, std::uint32_t w = 64, std::uint32_t h = 48) : tag(tag) {
    using base::testing::filled;
    const types::Id32 device_seed = filled(static_cast<std::uint8_t>(tag + 0x20));
    device = primitives::Ed25519KeyPair::from_seed(device_seed).public_key();
    h_ = yelb::open_memory_vault(store);
    (void)h_.vault->set_identity(filled(static_cast<std::uint8_t>(tag + 0x40)));
    auto services = std::make_shared<services::Services>(h_.vault, base::system_clock());
    services->install_device_keys(zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(device_seed)));
    services->cache_store_for_identity(h_.vault, filled(tag));
    services->set_current_identity(filled(tag));
    auto made = testing::make_test_app(std::move(services));
    made->session_file.open = [] { return std::optional<ui::SessionRoots>(); };
    made->network_starter = testing::isolated_network_starter();
    bench = std::make_unique<AppBench>(std::move(made), w, h);
    app().identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(identity)));
    party = *types::party_id(app().identity, false);
    app().storage = h_.vault;
  }
  ~LoopbackPeer() {
    app().on_terminate();
    app().chains_writer.stop();
  }

  ui::QorvatApp& app() { return *bench->app; }
  yelb::DeviceVault& vault() { return *h_.vault; }

  // Who this peer is and where it listens, as another peer's contact.
  types::Contact contact() {
    using base::testing::filled;
    types::Contact c;
    c.id = filled(static_cast<std::uint8_t>(tag + 0x10));
    c.identity_key = party;
    c.identity_hash = filled(static_cast<std::uint8_t>(tag + 0x30));
    c.pubkey = device;
    c.ip = network::SocketAddr::v4({127, 0, 0, 1}, app().peer_port);
    c.online = true;
    return c;
  }
  // Takes `other`'s signed frames (and, for a sibling, its sibling frames).
  void know_device(const types::Id32& other, bool sibling) {
    known.push_back(other);
    app().services->device_tables().known_devices->replace(known);
    if (!sibling) return;
    siblings.push_back(other);
    app().services->device_tables().siblings->replace(siblings);
  }

  std::uint8_t tag;
  types::Id32 party{}, device{};
  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  std::unique_ptr<AppBench> bench;
  std::vector<types::Id32> known, siblings;

 private:
  yelb::MemoryVaultHandle h_;
};

// `p` holds `peer` as a friend whose chain is woven: one era key and a lane
// for each of them, under the one friendship id.
inline void befriend(LoopbackPeer& p, LoopbackPeer& peer) {
  using base::testing::filled;
  types::Contact c = peer.contact();
  c.clutch_state = types::ClutchState::Complete;
  c.friendship_id = filled(kLoopbackFriendship);
  c.chain_woven = true;
  c.weave_probe.heard = c.weave_probe.receive_proven = c.weave_probe.probe_sent = true;
  p.app().contacts.push_back(c);
  p.know_device(peer.device, false);
  auto chains = types::make_friendship_chains(filled(kLoopbackFriendship), {p.party, peer.party}, {}, {}, {}, {}, {});
  chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
  chains.history_key = base::Secret<32>(filled(0x48));
  chains.era_index = 1;
  const std::uint8_t first = std::min(p.tag, peer.tag), second = std::max(p.tag, peer.tag);
  (void)types::open_lane(chains, filled(static_cast<std::uint8_t>(first + 0x05)), types::kCurrentEra);
  (void)types::open_lane(chains, filled(static_cast<std::uint8_t>(second + 0x05)), types::kCurrentEra);
  chains.our_label = filled(static_cast<std::uint8_t>(p.tag + 0x05));
  p.app().friendships.emplace_back(filled(kLoopbackFriendship), std::move(chains));
}

// `p` holds `sibling` as another device of its own identity.
inline void add_sibling(LoopbackPeer& p, LoopbackPeer& sibling) {
  types::Contact c = sibling.contact();
  c.identity_key = types::sibling_party_id(sibling.device);
  c.sibling = true;
  c.clutch_state = types::ClutchState::Complete;
  p.app().contacts.push_back(c);
  p.know_device(sibling.device, true);
}

}  // namespace qorvat::bench
