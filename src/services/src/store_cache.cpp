/*
 * Keeps one vault handle for the whole process, together with the identity that owns it and the
 * identity signed in, all under one mutex. Caching and signing in may come in either order, since
 * the two identities are compared at each lookup. Signing out hides the handle but does not drop
 * it; the same identity gets it back when it signs in again.
 */
#include "qorvat/services/store_cache.hpp"

#include <mutex>

namespace qorvat::services {
namespace {

struct Slot {
  std::mutex mu;
  std::shared_ptr<yelb::DeviceVault> vault;
  IdentityTag owner{};
  std::optional<IdentityTag> current;
};

Slot& slot() {
  // Built on the first call, so no other static object can reach it before it exists.
  static Slot s;
  return s;
}

}  // namespace

std::shared_ptr<yelb::DeviceVault> cached_store_for_identity() {
  std::lock_guard lock(slot().mu);
  if (!slot().vault || !slot().current || *slot().current != slot().owner) return nullptr;
  return slot().vault;
}

void cache_store_for_identity(std::shared_ptr<yelb::DeviceVault> vault, const IdentityTag& identity) {
  std::lock_guard lock(slot().mu);
  slot().vault = std::move(vault);
  slot().owner = identity;
}

void set_current_identity(std::optional<IdentityTag> identity) {
  std::lock_guard lock(slot().mu);
  slot().current = identity;
}

}  // namespace qorvat::services
