#pragma once
// The phonebook registry at the discovery service: fetching and checking an
// identity's registry ("pb_devices"), writing one record ("pb_put"), and the
// task that brings our count and slot records in line with our fleet. Each is
// a coroutine for the async runtime that owns copies of what it needs.

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/network/zemk/phonebook_client/registry_records.hpp"
#include "qxd/verified.hpp"
#include "service_client/runtime.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/key_bundle.hpp"

namespace qorvat::network {

// Where the phonebook tasks go: the service, the runtime whose blocking pool
// fetches fleet chains (null: the fetch blocks the task's own thread) and the
// clock that stamps requests and records.
struct PhonebookEnv {
  service_client::ZemkEndpoint endpoint;
  service_client::ProcessRuntime* runtime = nullptr;
  base::Clock* clock = &base::system_clock();
};

// A fetched registry: slot records by ascending slot (those below the count
// record's count when there is one), the count record, and the address
// records that verified, in the order received.
struct RegistrySnapshot {
  std::vector<::zemk::PhonebookRecord> slots;
  std::optional<::zemk::PhonebookRecord> count;
  std::vector<::zemk::PhonebookRecord> addresses;
};

// A "pb_devices" reply as it came, unchecked: the records by kind (slots
// sorted by index and, with a count record, cut at its count: the count bounds
// the valid slots) and the eggs blobs by digest. Nothing when the reply holds
// no "pb_devices" section signed by the service.
struct FetchedRegistry {
  ::zemk::PhonebookDirectory directory;
  std::vector<::zemk::PhonebookRecord> addresses;
};
std::optional<FetchedRegistry> read_registry_reply(base::ByteView body, const qxd::PinnedKey& service_key);

// The check of a registry as fetched (slots sorted and cut at the count)
// against the key sets of the identity's current devices
// (zemk::fleet_member_key_sets): FailedVerification unless its count and slot
// records verify and were signed by those devices; address records that do
// not verify, belong elsewhere or name no device of the registry are dropped.
std::expected<RegistrySnapshot, PhonebookError> check_registry(const ::zemk::PhonebookDirectory& directory,
                                                               std::span<const ::zemk::PhonebookRecord> addresses,
                                                               const PhonebookKey& identity,
                                                               const std::map<PhonebookKey, ::zemk::KeyBundle>& devices);

// The identity's folded fleet chain; nothing when the service holds none.
boost::asio::awaitable<std::expected<std::optional<::zemk::FoldedFleetChain>, ::zemk::FleetFetchError>>
fetch_fleet_chain(PhonebookEnv env, PhonebookKey identity);

// The schemes our device signs records under: those the chain declares for
// `device` while it is a member; Ed25519 alone without a chain or membership.
boost::asio::awaitable<std::uint16_t> phonebook_scheme_set(PhonebookEnv env, PhonebookKey identity,
                                                           PhonebookKey device);

// The identity's registry. The count and slot records must verify and be
// signed by current members of the identity's fleet (FailedVerification
// otherwise, also when the service holds no fleet for it); address records
// that do not verify or name no device of the registry are dropped.
boost::asio::awaitable<std::expected<RegistrySnapshot, PhonebookError>> phonebook_fetch_task(PhonebookEnv env,
                                                                                             PhonebookKey identity);

// Writes one record with its eggs blob.
boost::asio::awaitable<std::expected<void, PhonebookError>> phonebook_put_task(PhonebookEnv env,
                                                                               ::zemk::PhonebookRecord record,
                                                                               base::Bytes eggs);

// Rewrites the fewest of our count and slot records that make the registry
// name `members`, one write after another; logs skipped writes and, when it
// wrote anything, how many of how many records went through.
boost::asio::awaitable<void> phonebook_registry_task(PhonebookEnv env, std::vector<PhonebookKey> members,
                                                     std::shared_ptr<const ::zemk::DeviceSigner> keys,
                                                     PhonebookKey identity);

}  // namespace qorvat::network
