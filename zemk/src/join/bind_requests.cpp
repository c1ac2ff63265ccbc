/*
 * Builds, sends, withdraws and lists the requests by which a device asks to join a fleet. A
 * request is signed twice over one message made of hp, the device key and the time: by the
 * device's own keys and by the identity key derived from the handle seed. On the listing side
 * read_request parses the values by position, applies the time window and verifies them before a
 * request is returned. evaluate_reply judges the replies to sending and withdrawing, while listing
 * does this itself because it also needs the section.
 */
#include <algorithm>
#include <cstdlib>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/pair.hpp"
#include "fleet_values.hpp"

namespace zemk {
namespace {

using detail::bytes_value;

using qxd::Kind;
using qxd::QxdType;

// Shown in place of the service's own wording when bindreq_put is refused as device_owned; the
// same reason on another operation keeps the generic text.
constexpr std::string_view kDeviceOwned =
    "this device is still enrolled in another identity's fleet — wipe it (Settings → Security), or remove it from "
    "that fleet, before joining a different one";

qxd::QxdSection hp_section(std::string name, const Key32& hp) {
  qxd::QxdSection s(std::move(name));
  s.add_value("hp", bytes_value(Kind::hP, hp));
  return s;
}

// The common reply rule: an error section names the refusal, else the status decides.
std::expected<void, std::string> evaluate_reply(const service_client::HttpReply& reply, const ZemkEndpoint& endpoint,
                                                std::string_view operation) {
  if (auto refusal = service_client::read_zemk_reply(reply.body, endpoint.service_key)) {
    if (operation == "bindreq_put" && refusal->reason == "device_owned") {
      return std::unexpected(std::string(kDeviceOwned));
    }
    return std::unexpected(base::format("zemk {} {}: {}", operation, refusal->reason, refusal->detail));
  }
  if (!service_client::zemk_status_ok(reply.status)) return std::unexpected(service_client::zemk_transport_status_text(reply.status));
  return {};
}

std::optional<Key32> exact32(const QxdType& v, Kind kind) { return qxd::bytes32_of(v, kind); }

// Integer time forms as ticks; float forms count as 0.
std::optional<std::int64_t> ticks_of(const QxdType& v) {
  const qxd::OrvenTime* t = v.get_if<qxd::OrvenTime>();
  if (v.kind() != Kind::e || !t) return std::nullopt;
  return t->integer_ticks_or_zero();
}

// One `req` value list as a pending request, or nothing when it is malformed,
// outside the time window or does not verify.
std::optional<BindRequest> read_request(std::span<const QxdType> values, const Key32& hp, const Key32& identity_key,
                                        std::int64_t now) {
  // The order is dk, t, ds, is, nh, kb, and the first four are required. Four values leave nh and
  // kb at their defaults, a fifth may bring nh and a sixth kb.
  if (values.size() < 4) return std::nullopt;
  BindRequest r;
  auto dk = exact32(values[0], Kind::ke);
  auto t = ticks_of(values[1]);
  // The kinds of the third and fourth values are settled here because their byte payloads are
  // dereferenced below without a further test.
  if (!dk || !t || values[2].kind() != Kind::ge || values[3].kind() != Kind::ge) return std::nullopt;
  r.dk = *dk;
  r.t = *t;
  auto ds = qxd::parse_egg_list(*values[2].bytes_payload());
  if (!ds) return std::nullopt;
  r.ds = std::move(*ds);
  r.is = *values[3].bytes_payload();
  // A sixth value of another kind is ignored, but one of the right kind that doesn't parse rejects
  // the whole request.
  if (values.size() >= 6 && values[5].kind() == Kind::ge) {
    auto kb = parse_key_bundle(*values[5].bytes_payload());
    if (!kb) return std::nullopt;
    r.kb = std::move(*kb);
  }
  if (values.size() >= 5) {
    // An nh of the wrong kind or size doesn't reject the request; the field just keeps its
    // default.
    if (auto nh = exact32(values[4], Kind::hb)) r.nh = *nh;
  }
  // |t - now| > window, without overflowing for times far from now.
  const std::int64_t low = now - kBindRequestWindowTicks, high = now + kBindRequestWindowTicks;
  // Both ends are inclusive: with now at 1000 and a window of 100, times 900 and 1100 pass while
  // 899 and 1101 are dropped.
  if (r.t < low || r.t > high) return std::nullopt;
  // Comes last because it is given the filled request, and malformed or out-of-window ones have
  // been dropped by then.
  if (!verify_fleet_request(r, hp, identity_key)) return std::nullopt;
  return r;
}

}  // namespace

primitives::Ed25519KeyPair bind_identity_key(std::span<const std::uint8_t, 32> handle_seed) {
  return primitives::Ed25519KeyPair::from_seed(handle_seed);
}

// The caller supplies t, and the same value goes into the signed message, the pairing tag and the
// t field. A second clock reading for one of them would make the field disagree with what was
// signed.
qxd::QxdSection bind_request_section(const DeviceSigner& signer, std::span<const std::uint8_t, 32> handle_seed,
                                     const Key32& hp, std::span<const std::uint8_t, 32> pairing_nonce,
                                     std::int64_t t) {
  const Key32 dk = signer.ed25519_public_key();
  // An all-zero nonce means no pairing tag: nh stays zero and is still sent. Otherwise the tag
  // binds the nonce to this device key and time.
  Key32 nh{};
  if (std::any_of(pairing_nonce.begin(), pairing_nonce.end(), [](std::uint8_t b) { return b != 0; })) {
    nh = nfc_pair_tag(pairing_nonce, dk, static_cast<std::uint64_t>(t));
  }
  const base::Bytes message = bind_request_message(hp, dk, t);
  const auto bundle = signer.key_bundle();
  // With the full key set every scheme of the bundle signs; the key alone gives one Ed25519 egg.
  const qxd::EggList ds = to_eggs(signer.sign(message, bundle ? bundle->schemes() : scheme_bit(kSchemeEd25519)));
  // Signs the same message as the device did, so holding the handle seed and holding the device
  // key are each shown for one and the same request.
  const auto identity = bind_identity_key(handle_seed);
  const auto is = identity.sign(message);

  qxd::QxdSection s = hp_section("bindreq_put", hp);
  s.add_value("dk", bytes_value(Kind::ke, dk));
  s.add_value("t", QxdType::e(qxd::OrvenTime::e6(t)));
  s.add_value("ds", QxdType::bytes(Kind::ge, qxd::encode_egg_list(ds)));
  s.add_value("is", bytes_value(Kind::ge, is));
  // Only a signer with a key bundle sends kb.
  if (bundle) s.add_value("kb", QxdType::bytes(Kind::ge, encode_sig_list_u16(bundle->entries())));
  s.add_value("nh", bytes_value(Kind::hb, nh));
  return s;
}

// Returns the t that was signed into the request, so the caller learns the exact time the request
// bears. It is returned only after the reply has passed evaluate_reply.
std::expected<std::int64_t, std::string> send_bind_request(const ZemkEndpoint& endpoint, const DeviceSigner& signer,
                                                           std::span<const std::uint8_t, 32> handle_seed,
                                                           const Key32& hp,
                                                           std::span<const std::uint8_t, 32> pairing_nonce,
                                                           base::Clock& clock) {
  const std::int64_t t = qxd::OrvenTime::now(clock);
  auto document = service_client::build_stamped_request(bind_request_section(signer, handle_seed, hp, pairing_nonce, t), clock);
  if (!document) return std::unexpected(std::move(document.error()));
  auto reply = service_client::zemk_request(endpoint, *document);
  if (!reply) return std::unexpected(std::move(reply.error()));
  auto ok = evaluate_reply(*reply, endpoint, "bindreq_put");
  if (!ok) return std::unexpected(std::move(ok.error()));
  return t;
}

// Best effort: a failure is logged and not returned. The reason appears only in that log line and
// isn't sent to the service.
void withdraw_bind_request(const ZemkEndpoint& endpoint, const DeviceSigner& signer, const Key32& hp,
                           std::string_view reason, base::Clock& clock) {
  auto reply =
      send_device_signed_request(endpoint, signer, hp_section("bindreq_withdraw", hp), "bindreq_withdraw", clock);
  // The reply is judged only if there is one; otherwise the send error takes its place, so both
  // kinds of failure reach the same log line.
  std::expected<void, std::string> ok =
      reply ? evaluate_reply(*reply, endpoint, "bindreq_withdraw") : std::unexpected(std::move(reply.error()));
  if (!ok) {
    logging::log_record(logging::Level::info, "JOIN: request withdraw ({}) failed (lapses anyway): {}",
                        {logging::LogValue::of_text(std::string(reason)), logging::LogValue::of_text(ok.error())});
  }
}

// Returns the pending requests that parse, lie in the time window and verify. A not_found refusal
// means there are none and gives an empty list, not an error.
std::expected<std::vector<BindRequest>, std::string> list_bind_requests(const ZemkEndpoint& endpoint,
                                                                        const DeviceSigner& signer, const Key32& hp,
                                                                        const Key32& identity_key, base::Clock& clock) {
  auto reply = send_device_signed_request(endpoint, signer, hp_section("bindreq_list", hp), "bindreq_list", clock);
  if (!reply) return std::unexpected(std::move(reply.error()));
  // The reply is verified once, for its refusal and for its answer.
  auto section = service_client::verify_zemk_response(reply->body, endpoint.service_key);
  if (auto refusal = section ? service_client::zemk_refusal_of(*section) : std::nullopt) {
    if (refusal->reason == "not_found") return std::vector<BindRequest>{};
    return std::unexpected(base::format("zemk bindreq_list {}: {}", refusal->reason, refusal->detail));
  }
  // Checked before the verification error, so a failed status with an unverifiable body is
  // reported by its status.
  if (!service_client::zemk_status_ok(reply->status)) return std::unexpected(service_client::zemk_transport_status_text(reply->status));
  if (!section) return std::unexpected(std::move(section.error()));

  // Read once, so every request in the reply is measured against the same moment.
  const std::int64_t now = qxd::OrvenTime::now(clock);
  std::vector<BindRequest> out;
  for (const qxd::QxdField& f : section->fields) {
    if (f.name != "req") continue;
    // A request that fails any check is skipped without a message, so one bad entry doesn't hide
    // the others.
    if (auto r = read_request(f.values, hp, identity_key, now)) out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace zemk
