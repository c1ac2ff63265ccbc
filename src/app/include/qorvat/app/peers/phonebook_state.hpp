#pragma once
// What the phonebook duties of the tick keep: whether the stored phonebook was
// loaded, whether the peer store changed since it was last persisted, the
// persist channel, the address of our last published record, and the seams
// through which the publication reaches the discovery service and our peers.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/zemk/peer_store/peer_snapshot.hpp"
#include "qorvat/network/zemk/phonebook_client/seed_tasks.hpp"

namespace qorvat::app {
struct AppState;
struct IdentitySnapshot;  // launch/fleet_starters.hpp
}  // namespace qorvat::app

namespace qorvat::app::peers {

using Key32 = std::array<std::uint8_t, 32>;

// Starts the persist worker on the receiving end of the persist channel; false
// when it could not be started.
using PersistWorkerStarter = std::function<bool(base::Receiver<network::zemk::PeerStorePersistRequest> requests)>;

// The phonebook work the publication starts. Each is empty until the program
// has that work; an empty one starts nothing.
struct PhonebookSeams {
  // Brings our records in the primary phonebook registry in line with our
  // fleet's member devices.
  std::function<void(IdentitySnapshot identity, Key32 handle_hash, std::vector<Key32> members)> registry_task;
  // Writes our address record to the seed registry.
  std::function<void(IdentitySnapshot identity, network::SocketAddr address, Key32 handle_hash,
                     std::optional<network::IpAddr> lan)>
      seed_publish_task;
  // Signs a fresh record of our address and sends it to each of these devices.
  std::function<void(AppState& app, std::vector<Key32> devices)> address_push;
  // Starts the persist worker; empty: on a thread of its own.
  PersistWorkerStarter persist_worker;
  // Resolves contacts' device addresses at the seed registry and answers
  // once on the sender (or drops it unanswered).
  std::function<void(std::vector<network::SeedLookupJob> jobs,
                     base::Sender<std::vector<network::PhonebookEntry>> reply)>
      seed_lookup_task;
};

struct PhonebookFields {
  // The stored phonebook was read (or tried) in this session.
  bool phonebook_loaded = false;
  // The peer store changed since it was last persisted.
  bool phonebook_dirty = false;
  // The tick that last persisted it.
  std::optional<base::Clock::Monotonic> phonebook_persisted_at;
  // Made with the persist worker at the first persistence; kept for the run.
  std::optional<base::Sender<network::zemk::PeerStorePersistRequest>> peer_store_persist_tx;
  // The address of the last record of ours we published.
  std::optional<network::SocketAddr> published_addr;
  // Our LAN address as our own looped-back beacon showed it.
  std::optional<network::Ipv4Octets> observed_lan_ip;
  // The member devices of our fleet.
  std::vector<Key32> fleet_member_keys;
  PhonebookSeams phonebook_seams;

  // The address hunt: when it last ran and how many times since a harvest
  // was productive (the back-off exponent).
  std::optional<base::Clock::Monotonic> address_hunted_at;
  std::uint32_t address_hunts = 0;
  // The peer-store harvest: when it last ran, and how many recent peers it saw.
  std::optional<base::Clock::Monotonic> peers_harvested_at;
  std::uint64_t recent_peer_count = 0;
  // The outstanding seed lookup's answer, and the contact the next pick starts at.
  std::optional<base::Receiver<std::vector<network::PhonebookEntry>>> seed_resolve_reply;
  std::uint64_t seed_resolve_cursor = 0;
};

}  // namespace qorvat::app::peers
