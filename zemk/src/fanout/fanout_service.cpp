/*
 * Fetches an identity's fanout from the service and recovers the fleet key from it. The functions
 * build on one another: raw blob, decoded frame, then a key opened against the members of the
 * fleet chain. An absent fanout travels upward as an empty value, while service trouble and
 * damaged frames keep separate error kinds until the last step decides what each means.
 */
#include "base/format.hpp"
#include "zemk/fanout.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk {


std::expected<FanoutBlob, std::string> fetch_fanout_blob(const ZemkEndpoint& endpoint, const Key32& hp,
                                                         base::Clock& clock) {
  auto reply = zemk_hp_get(endpoint, "fanout_get", hp, clock);
  if (!reply) return std::unexpected(std::move(reply.error().message));
  // No reply record at all sets not_found; a verified reply without a blob field ends at the last
  // return instead, also with no frame.
  if (!*reply) return FanoutBlob{std::nullopt, true};
  // The body is verified before its blob is taken, with the service key the endpoint holds.
  auto first = service_client::verify_zemk_response((*reply)->body, endpoint.service_key);
  if (!first) return std::unexpected(first.error());
  if (const base::Bytes* bytes = first_blob_field(first->fields)) return FanoutBlob{*bytes, false};
  return FanoutBlob{};
}

// The error kind matters to recover_fleet_key_from_fanout, which treats bad_frame as no fanout but
// passes service errors on.
std::expected<FanoutFetch, FanoutFetchError> fetch_fanout(const ZemkEndpoint& endpoint, const Key32& hp,
                                                          base::Clock& clock) {
  using Kind = FanoutFetchError::Kind;
  auto blob = fetch_fanout_blob(endpoint, hp, clock);
  if (!blob) return std::unexpected(FanoutFetchError{Kind::service, std::move(blob.error())});
  if (!blob->frame) return FanoutFetch{std::nullopt, blob->not_found};
  auto fanout = decode_fanout_frame(*blob->frame);
  if (!fanout) return std::unexpected(FanoutFetchError{Kind::bad_frame, std::move(fanout.error())});
  return FanoutFetch{std::move(*fanout), false};
}

std::expected<std::optional<Fanout>, FanoutFetchError> decode_fanout(const ZemkEndpoint& endpoint, const Key32& hp,
                                                                     base::Clock& clock) {
  auto fetched = fetch_fanout(endpoint, hp, clock);
  if (!fetched) return std::unexpected(fetched.error());
  return std::move(fetched->fanout);
}

std::expected<std::optional<FleetKey>, std::string> recover_fleet_key_from_fanout(
    const ZemkEndpoint& endpoint, const Key32& hp, const primitives::Ed25519KeyPair& own, const Key32& handle_seed,
    std::uint64_t min_revision, std::span<const Key32> locked_out, base::Clock& clock) {
  auto fanout = decode_fanout(endpoint, hp, clock);
  if (!fanout) {
    // A damaged or foreign frame reads like an absent one; service trouble does not.
    if (fanout.error().kind == FanoutFetchError::Kind::bad_frame) return std::optional<FleetKey>();
    return std::unexpected(std::move(fanout.error().message));
  }
  if (!*fanout) return std::optional<FleetKey>();
  // The chain is fetched only once a fanout exists to be judged, which saves a request when there
  // is none.
  auto chain = fetch_folded_fleet_chain(endpoint, hp, clock);
  if (!chain) return std::unexpected(chain.error().message);
  FanoutTrust trust;
  trust.min_revision = min_revision;
  // Without a chain no members are filled in, so check_fanout_source has no publisher to accept
  // and the result is an error, not an empty value.
  if (*chain) trust.members = unlocked_members((*chain)->fold, locked_out);
  return open_fanout(**fanout, hp, own, handle_seed, trust);
}

}  // namespace zemk
