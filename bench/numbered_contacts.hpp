#pragma once
// Contacts that benchmarks add by the hundred or thousand: the n-th one's id is
// 0x01… with n in its first bytes, its identity key the id ending in 0x77.

#include <cstdint>
#include <cstring>

#include "base/testing/bytes.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::bench {

inline types::Contact& add_numbered_contact(ui::QorvatApp& app, std::uint32_t n) {
  types::Contact& c = app.contacts.emplace_back();
  c.id = base::testing::filled(0x01);
  std::memcpy(c.id.data(), &n, sizeof n);
  c.identity_key = c.id;
  c.identity_key[31] = 0x77;
  return c;
}

}  // namespace qorvat::bench
