#include "qorvat/network/zemk/relay/relay_send.hpp"

#include <algorithm>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/network/zemk/relay/http_reasons.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signing.hpp"
#include "qxd/verified.hpp"
#include "service_client/async_call.hpp"

namespace qorvat::network::zemk {

namespace {

using logging::LogValue;

const qxd::DeviceKeys* signer_key_set(const wire::FrameSigner& keys) {
  return keys.keys && keys.keys->ed25519_public_key() == keys.public_key ? keys.keys.get() : nullptr;
}

// A refusal in which the service says the recipient is offline is the discard's kind.
RelayError::Kind relay_refusal_kind(const service_client::ZemkRefusal& refusal) {
  return refusal.detail.find("recipient offline") != std::string::npos ? RelayError::Kind::offline
                                                                        : RelayError::Kind::other;
}

boost::asio::awaitable<std::expected<base::Bytes, std::string>> build_on_pool(wire::FrameSigner keys, Key32 recipient,
                                                                           base::Bytes frame, std::int64_t created) {
  co_return build_relay_request(keys, recipient, frame, created);
}

}  // namespace

void set_locked_out_devices(LockedOutDevices& list, std::vector<Key32> keys) { list.replace(std::move(keys)); }

std::uint16_t relay_egg_mask(const wire::FrameSigner& keys) {
  const qxd::DeviceKeys* set = signer_key_set(keys);
  if (!set || !set->has_post_quantum_keys()) return 1;
  std::uint16_t mask = 1;
  for (const qxd::KeyBundleEntry& e : set->device_key_bundle()) mask |= static_cast<std::uint16_t>(1u << (e.scheme & 15));
  return mask;
}

std::expected<base::Bytes, std::string> build_relay_request(const wire::FrameSigner& keys, const Key32& recipient,
                                                            base::ByteView frame, std::int64_t created_ticks) {
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.version = 9;
  builder.backward_compat = 9;
  builder.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(created_ticks)));
  const std::uint16_t mask = relay_egg_mask(keys);
  builder.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(keys.public_key.begin(), keys.public_key.end())),
                    qxd::egg_slots_for_mask(mask));
  qxd::QxdSection section("relay");
  section.add_value("recipient", qxd::QxdType::bytes(qxd::Kind::kx, base::Bytes(recipient.begin(), recipient.end())));
  section.add_value("payload", qxd::QxdType::v('r', base::Bytes(frame.begin(), frame.end())));
  builder.add_section(std::move(section));
  auto doc = builder.build();
  if (!doc) return std::unexpected("Build QXD: " + doc.error());
  // The whole key set signs with every scheme reserved, the hash-based one included.
  if (const qxd::DeviceKeys* set = signer_key_set(keys); set && mask != 1) {
    return qxd::sign_document_with_eggs(std::move(*doc), *set, mask);
  }
  return qxd::sign_qxd_document(std::move(*doc), keys.public_key, keys.seed.span(), nullptr);
}

RelayReach relay_reach_of(const qxd::QxdSection& section) {
  // An empty "relay_ack" section is an answer too (with no `reach`).
  if (section.name != "relay_ack") return RelayReach::unreadable;
  for (const qxd::QxdField& f : section.fields) {
    if (f.name != "reach") continue;
    if (f.values.empty()) return RelayReach::delivered;
    const auto n = f.values.front().as_u64();
    return n && *n == 0 ? RelayReach::discarded : RelayReach::delivered;
  }
  return RelayReach::delivered;
}

boost::asio::awaitable<RelayOutcome> relay_send(RelayEndpoint endpoint, boost::asio::any_io_executor signing,
                                                wire::FrameSigner keys, Key32 recipient, base::Bytes frame) {
  if (recipient == keys.public_key) co_return relay_failure(std::string(kRelayOwnDevice));
  if (endpoint.locked_out && endpoint.locked_out->contains(recipient)) {
    co_return relay_failure(std::string(kRelayLockedOut));
  }
  auto client = service_client::async_client_for_call(endpoint.service);
  if (!client) co_return relay_failure("Failed to create client: " + client.error());

  const std::size_t frame_len = frame.size();
  const std::int64_t created = service_client::zemk_time_base_now(endpoint.service);
  std::expected<base::Bytes, std::string> request;
  if (signing) {
    // The signatures may take long (a hash-based one with the full key set): they
    // run on the blocking pool while this runtime goes on.
    auto build = build_on_pool(keys, recipient, std::move(frame), created);
    request = co_await boost::asio::co_spawn(signing, std::move(build), boost::asio::use_awaitable);
  } else {
    request = build_relay_request(keys, recipient, frame, created);
  }
  if (!request) co_return relay_failure(std::move(request.error()));

  auto reply = co_await service_client::send_async(service_client::zemk_async_post(
      service_client::zemk_async_request_builder(**client, service_client::kAsyncCallTimeout), std::move(*request)));
  if (!reply) co_return relay_failure("Failed to send relay: " + reply.error().detail);

  // One verification serves the refusal and the answer, both against the pinned key.
  auto section = service_client::verify_zemk_response(reply->body, endpoint.service.service_key);
  if (auto refusal = section ? service_client::zemk_refusal_of(*section) : std::nullopt) {
    co_return std::unexpected(RelayError{relay_refusal_kind(*refusal),
                                         base::format("Relay failed ({}): {}", refusal->reason, refusal->detail)});
  }
  if (!service_client::zemk_status_ok(reply->status)) {
    co_return relay_failure(base::format("Relay failed (transport {})", http_status_text(reply->status)));
  }
  const RelayReach reach = section ? relay_reach_of(*section) : RelayReach::unreadable;
  if (reach == RelayReach::unreadable) co_return relay_failure(std::string(kRelayUnreadable));
  const bool reached = reach == RelayReach::delivered;
  logging::log_record(logging::Level::info, "RELAY: {} for {}... ({} bytes)",
                      {LogValue::of_text(reached ? "delivered" : "DROPPED — recipient's pipe is closed, no mailbox to hold it"),
                       LogValue::of_text(base::to_hex(base::ByteView(recipient.data(), 4))),
                       LogValue::of_unsigned(frame_len)});
  if (!reached) co_return relay_offline();
  co_return RelayOutcome{};
}

}  // namespace qorvat::network::zemk
