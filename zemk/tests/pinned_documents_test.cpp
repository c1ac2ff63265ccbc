// The fleet's stored and sent documents are pinned by digest: the chain document
// with its signed ops, each op's signing bytes and hash, and the fleet state and
// settings documents. None may change under a peer or a stored file.

#include <gtest/gtest.h>

#include <string>

#include "base/clock.hpp"
#include "base/encoding.hpp"
#include "fleet_chain_util.hpp"
#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/fstate.hpp"

namespace zemk {
namespace {

using namespace zemk::testing;
using qxd::Kind;
using qxd::QxdType;

Bytes64 bytes64_of(std::uint8_t v) {
  Bytes64 b;
  b.fill(v);
  return b;
}

// Covers the edges of the row types: a roster row with its fields filled and one with empty keys,
// a negative number and an empty name, rows with the flag set and unset, and a number too large
// for 32 bits.
FleetStateDocument sample_state() {
  FleetStateDocument doc;
  doc.roster.push_back(RosterRow{filled32(1), filled32(2), filled32(3), filled32(4), bytes64_of(5), 1000, 2000, false,
                                 true, 2, "Friend \xC3\xA9"});
  doc.roster.push_back(RosterRow{filled32(9), filled32(8), {}, {}, {}, 5, -7, true, false, 0, ""});
  // The literal is split because the a of "ais" is a hex digit and would otherwise be read as part
  // of the \xA7 escape.
  doc.globals.push_back(GlobalsRow{"display.lang", QxdType::x("Fran\xC3\xA7" "ais"), 10, false});
  doc.globals.push_back(GlobalsRow{"fleet.locked.abc", QxdType::bytes(Kind::ke, base::Bytes(32, 0xAB)), 12, true});
  doc.devices.push_back(DeviceMap{filled32(0x20), 44, {DeviceMapRow{"display.lang", QxdType::x("de"), 40, false},
                                                       DeviceMapRow{"waves.hold", QxdType::u6(1ull << 40), 41, true}}});
  // This device has no rows and comes after 0x20, so the digests also fix how an empty map and an
  // unsorted list are written.
  doc.devices.push_back(DeviceMap{filled32(0x10), 30, {}});
  return doc;
}

std::string digest(base::ByteView bytes) { return base::to_hex(primitives::blake3(bytes)); }

TEST(PinnedDocuments, FleetBytesAreFixed) {
  // The documents are built with this clock and not the system's, so their bytes do not depend on
  // when the test runs.
  base::ManualClock clock;
  const auto chain = every_kind_chain();
  qxd::QxdBuilder b(clock);
  b.add_section(fleet_chain_section(chain));
  const base::Bytes chain_doc = b.build().value();
  // The hashes and signing bytes of all ops are joined in chain order, so one digest covers every
  // op and a change in any of them shows.
  base::Bytes hashes, signing;
  for (const FleetOp& op : chain) {
    const Key32 h = fleet_op_hash(op);
    hashes.insert(hashes.end(), h.begin(), h.end());
    const base::Bytes s = fleet_op_signing_bytes(op);
    signing.insert(signing.end(), s.begin(), s.end());
  }
  const FleetStateDocument state = sample_state();
  struct Case {
    std::string name;
    base::Bytes bytes;
    const char* digest;
  };
  const Case cases[] = {
      {"chain document", chain_doc, "99262821e1358380bf939d731432515a2e65ae1c836d582ec4bbe08e37edf854"},
      {"op hashes", hashes, "bca34b281a7d6a412b7902958b6453e94bf98f70cad92f9b14ac91fce3f9218b"},
      {"op signing bytes", signing, "dcbc30ff25c5a3a2b229bac43487dd69644d9ab9d7a30ee86b021b26b6d5aa40"},
      {"fleet state", build_fstate_document(state, clock), "3a0a959badc2cdf68b68d7ba4da9cae4e7a34c74c25862813368cc1a907994f5"},
      {"settings", build_settings_document(state.globals, state.devices, clock), "511038f62526cfbe55dce28f751750b67b805e865a2cea5295722c044e4a597e"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run names each document whose bytes
  // changed.
  for (const Case& c : cases) EXPECT_EQ(digest(c.bytes), c.digest) << c.name;
}

}  // namespace
}  // namespace zemk
