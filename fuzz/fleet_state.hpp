/*
 * Supplies one fixed fleet state with roster, globals and device rows, where the salt shifts some
 * keys, values and stamps so that two salts give documents that overlap but differ.
 */
#pragma once
// A fleet state with every kind of row, for the seeds of the fleet state and
// settings harnesses.

#include <string>

#include "zemk/fstate.hpp"

namespace fuzz {

inline zemk::FleetStateDocument sample_fleet_state(std::uint8_t salt) {
  using qxd::Kind;
  using qxd::QxdType;
  auto fill32 = [](std::uint8_t v) {
    zemk::Bytes32 b;
    b.fill(v);
    return b;
  };
  zemk::FleetStateDocument doc;
  for (std::uint8_t n = 1; n <= 2; ++n) {
    zemk::Bytes64 pin;
    pin.fill(n);
    // With salt 0 the first keys are filled with 1 and 2, with salt 1 they are 2 and 3, so one key
    // occurs in both documents.
    doc.roster.push_back(zemk::RosterRow{fill32(n + salt), fill32(n + 1), fill32(n + 2), fill32(n + 3), pin,
                                         1000 + n, 2000 + n + salt, false, n % 2 == 0, n, "Friend " + std::to_string(n)});
  }
  doc.roster.push_back(zemk::RosterRow{fill32(9), fill32(8), {}, {}, {}, 5, -7 + salt, true, false, 0, ""});
  // The literal is split because a hex escape takes every hex digit that follows, and the `a` of
  // `ais` is one.
  doc.globals.push_back(zemk::GlobalsRow{"display.lang", QxdType::x(salt ? "de" : "Fran\xC3\xA7" "ais"), 10 + salt, false});
  doc.globals.push_back(zemk::GlobalsRow{"waves.hold", QxdType::u3(7), 11, false});
  doc.globals.push_back(zemk::GlobalsRow{"fleet.locked.abc", QxdType::bytes(Kind::ke, base::Bytes(32, 0xAB)), 12, true});
  doc.devices.push_back(zemk::DeviceMap{fill32(0x20), 44 + salt,
                                        {zemk::DeviceMapRow{"display.lang", QxdType::x("de"), 40, false},
                                         zemk::DeviceMapRow{"waves.hold", QxdType::u6(1ull << 40), 41 + salt, true}}});
  // A device without any rows covers the empty map.
  doc.devices.push_back(zemk::DeviceMap{fill32(0x10 + salt), 30, {}});
  return doc;
}

}  // namespace fuzz
