#pragma once
// The seed registry: our signed address record written into our identity's
// registry, and the lookup of contacts' device addresses there (with the
// single-device record as the fallback for devices the registry does not cover).

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "base/channel.hpp"
#include "qorvat/network/zemk/phonebook_client/registry_tasks.hpp"

namespace qorvat::network {

// One resolved endpoint of a contact's device.
struct PhonebookEntry {
  SocketAddr address;
  PhonebookKey identity{};
  PhonebookKey device{};
  std::optional<SocketAddr> lan;
  friend bool operator==(const PhonebookEntry&, const PhonebookEntry&) = default;
};

// A contact's identity key and the device keys to resolve.
struct SeedLookupJob {
  PhonebookKey identity{};
  std::vector<PhonebookKey> devices;
};

// Signs our address record (Ed25519) and writes it; logs the outcome.
boost::asio::awaitable<void> phonebook_seed_publish_task(PhonebookEnv env,
                                                         std::shared_ptr<const ::zemk::DeviceSigner> keys,
                                                         SocketAddr address, PhonebookKey identity,
                                                         std::optional<IpAddr> lan);

// Resolves the jobs in order and sends every entry found, in one list (possibly
// empty), on `reply`.
boost::asio::awaitable<void> phonebook_seed_lookup_task(PhonebookEnv env, std::vector<SeedLookupJob> jobs,
                                                        base::Sender<std::vector<PhonebookEntry>> reply);

}  // namespace qorvat::network
