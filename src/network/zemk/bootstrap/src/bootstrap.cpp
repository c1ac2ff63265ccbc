// One bootstrap run (fleet membership, challenge, announce) and the rerun
// after a refused stamp.

#include <limits>

#include "logging/log.hpp"
#include "qorvat/network/zemk/bootstrap/bootstrap.hpp"
#include "service_client/async_call.hpp"
#include "zemk/fleet_service.hpp"

namespace qorvat::network::zemk {
namespace {

// Orven ticks per second.
constexpr double kTicksPerSecond = 1'420'407'826.0;

boost::asio::awaitable<std::expected<base::Bytes, BootstrapError>> exchange(const BootstrapEnv& env, std::string_view op,
                                                                         base::Bytes document) {
  auto reply = co_await service_client::zemk_async_request(env.endpoint, std::move(document),
                                                           service_client::kAsyncCallTimeout);
  co_return read_bootstrap_reply(op, reply, env.endpoint.service_key);
}

// Membership's failure as the bootstrap's, its kind carried over.
BootstrapError bootstrap_error(::zemk::MembershipError e) {
  BootstrapError out{BootstrapError::Kind::other, std::move(e.message)};
  switch (e.kind) {
    case ::zemk::MembershipError::Kind::not_in_fleet: out.kind = BootstrapError::Kind::not_in_fleet; break;
    case ::zemk::MembershipError::Kind::device_owned: out.kind = BootstrapError::Kind::device_owned; break;
    case ::zemk::MembershipError::Kind::other: break;
  }
  return out;
}

std::unexpected<BootstrapError> other_failure(std::string message) {
  return std::unexpected(BootstrapError{BootstrapError::Kind::other, std::move(message)});
}

boost::asio::awaitable<std::expected<void, BootstrapError>> join_fleet(const BootstrapEnv& env,
                                                                    const ::zemk::DeviceSigner& keys,
                                                                    const Key32& party_seed, const Key32& handle_proof) {
  primitives::Ed25519KeyPair device = keys.ed25519();
  const ::zemk::ZemkEndpoint endpoint = env.endpoint;
  base::Clock* clock = env.clock;
  const qxd::DeviceKeys* installed = env.installed;
  const Key32 seed = party_seed;
  const Key32 hp = handle_proof;
  try {
    co_return co_await env.runtime->spawn_blocking([endpoint, device, hp, seed, clock,
                                                    installed]() -> std::expected<void, BootstrapError> {
      auto joined = ::zemk::establish_fleet_membership(endpoint, device, hp, seed, *clock, installed);
      if (!joined) return std::unexpected(bootstrap_error(std::move(joined.error())));
      return {};
    });
  } catch (...) {
    co_return other_failure("fleet setup interrupted");
  }
}

}  // namespace

std::int64_t round_trip_ticks(std::chrono::nanoseconds elapsed) {
  if (elapsed.count() <= 0) return 0;
  const double ticks = static_cast<double>(elapsed.count()) / 1e9 * kTicksPerSecond;
  if (ticks >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(ticks);
}

boost::asio::awaitable<std::expected<AnnounceOk, BootstrapError>> bootstrap_announce(
    const BootstrapEnv& env, const ::zemk::DeviceSigner& keys, const Key32& party_seed, Key32 handle_proof,
    std::uint16_t port) {
  if (auto joined = co_await join_fleet(env, keys, party_seed, handle_proof); !joined) {
    co_return std::unexpected(std::move(joined.error()));
  }

  auto challenge_doc = build_challenge_request(*env.clock);
  if (!challenge_doc) co_return other_failure(std::move(challenge_doc.error()));
  auto challenge_reply = co_await exchange(env, "challenge", std::move(*challenge_doc));
  if (!challenge_reply) co_return std::unexpected(std::move(challenge_reply.error()));
  auto challenge = verify_zemk_challenge(*challenge_reply, env.endpoint.service_key);
  if (!challenge) co_return other_failure(std::move(challenge.error()));

  AnnounceValues values;
  values.challenge = *challenge;
  values.handle_proof = handle_proof;
  values.port = port;
  if (env.local_ip) values.local_ip = env.local_ip->local_ip();
  values.avatar_key = derive_handle_avatar_key(keys, party_seed).public_key();

  auto announce = build_announce_request(keys, values, env.endpoint.sealing_key, env.time->now_ticks(), env.installed);
  if (!announce) co_return other_failure(std::move(announce.error()));
  auto announce_reply = co_await exchange(env, "announce", std::move(*announce));
  if (!announce_reply) co_return std::unexpected(std::move(announce_reply.error()));
  auto ok = parse_bootstrap_reply(*announce_reply, env.endpoint.service_key);
  if (!ok) co_return other_failure(std::move(ok.error()));

  logging::log_record(logging::Level::info, "ZEMK: announce ok, {} identities known, we look like {}",
                      {logging::LogValue::of_unsigned(ok->identities_known),
                       logging::LogValue::of_text(unknown_if_none(socket_addr_text(ok->observed)))});
  co_return std::move(*ok);
}

boost::asio::awaitable<BootstrapOutcome> bootstrap_step(const BootstrapEnv& env, const ::zemk::DeviceSigner& keys,
                                                        const Key32& party_seed, Key32 handle_proof,
                                                        std::uint16_t port) {
  auto outcome_of = [](std::expected<AnnounceOk, BootstrapError> r) {
    BootstrapOutcome out;
    if (r) {
      out.observed = r->observed;
      out.identities_known = r->identities_known;
    } else {
      out.error = std::move(r.error());
    }
    return out;
  };
  const auto t0 = env.clock->monotonic_now();
  auto first = co_await bootstrap_announce(env, keys, party_seed, handle_proof, port);
  if (first) co_return outcome_of(std::move(first));
  const auto server_now = time_base_server_now(first.error().message);
  if (!server_now) co_return outcome_of(std::move(first));
  env.time->on_stamp_refused(*server_now, round_trip_ticks(env.clock->monotonic_now() - t0));
  co_return outcome_of(co_await bootstrap_announce(env, keys, party_seed, handle_proof, port));
}

BootstrapOutcome run_bootstrap(const BootstrapEnv& env, const ::zemk::DeviceSigner& keys, const Key32& party_seed,
                               const Key32& handle_proof, std::uint16_t port) {
  return env.runtime->block_on(bootstrap_step(env, keys, party_seed, handle_proof, port));
}

http::BootstrapOutcome ServiceBootstrap::bootstrap_step(const primitives::Ed25519KeyPair& identity,
                                                        std::uint16_t udp_port) {
  const auto keys = ::zemk::DeviceSigner::ed25519_only(identity);
  BootstrapOutcome out = run_bootstrap(env_, keys, party_seed_, handle_proof_, udp_port);
  if (out.observed) return {out.observed, std::nullopt};
  return {std::nullopt, out.error ? out.error->message : std::string("the service saw no address")};
}

}  // namespace qorvat::network::zemk
