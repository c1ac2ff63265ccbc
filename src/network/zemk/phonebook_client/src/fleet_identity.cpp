#include "qorvat/network/zemk/phonebook_client/fleet_identity.hpp"

#include "zemk/fleet_service.hpp"

namespace qorvat::network {

std::expected<FleetIdentity, std::string> fetch_fleet_identity(const service_client::ZemkEndpoint& endpoint,
                                                               const zemk::Key32& hp, base::Clock& clock) {
  auto chain = zemk::fetch_folded_fleet_chain(endpoint, hp, clock);
  if (!chain) return std::unexpected(std::move(chain.error().message));
  FleetIdentity out;
  if (!*chain) return out;
  out.present = true;
  out.members = std::move((*chain)->fold.members);
  const auto& ops = (*chain)->ops;
  out.ops = static_cast<std::int64_t>(ops.size());
  if (!ops.empty()) {
    out.last_op_time = ops.back().time;
    out.fleet_id = zemk::fleet_op_hash(ops.front());
  }
  return out;
}

}  // namespace qorvat::network
