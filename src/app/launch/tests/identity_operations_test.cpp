// The small operations that attestation, resume and the launch screen share,
// at their edges: one table, each row on a fresh application; and the lock
// push the program starts reaching the discovery service signed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "fleet_app_fixture.hpp"
#include "launch_fixture.hpp"
#include "qorvat/services/device_flags.hpp"
#include "qorvat/session/sibling_loader.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/lifecycle/lane_status.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/launch/unattended_switch.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/named_lists.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;

// Wraps the 32 bytes as a ke value, the form in which the lock setting is stored here.
qxd::QxdType holding_key(const Key& k) { return qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(k.begin(), k.end())); }

// Declared ahead because the two types need each other: a case holds a pointer to a member of the
// fixture, and the fixture takes a case as its parameter.
class IdentityOperations;
struct OperationCase {
  const char* name;
  void (IdentityOperations::*run)();
};

class IdentityOperations : public LaunchFlow, public ::testing::WithParamInterface<OperationCase> {
 public:
  // Public because the suite is instantiated from outside the class. Being a member, it can still
  // take the addresses of the protected operations.
  static std::vector<OperationCase> cases();

 protected:
  void fresh_app() override {
    LaunchFlow::fresh_app();
    // Fixed inputs for the device key, so it does not depend on the machine that runs the tests.
    app->device_key_inputs = {[]() -> std::optional<base::Bytes> { return base::testing::text("ops-host\n"); },
                              []() -> std::expected<base::Secret<32>, yelb::YelbError> {
                                return base::Secret<32>(filled(0x51));
                              }};
    // The operations start with a live session; the capsule tests need its roots.
    app->live_session = test_roots();
  }
  // A failed read and a missing entry both come back as nullopt, so a false result does not tell
  // them apart.
  std::optional<base::Bytes> capsule() {
    auto got = h.vault->get_device(storage::kRebootCapsuleEntry);
    return got ? *got : std::nullopt;
  }

  // Already marked: no setting written (nothing persisted, no fleet push), yet
  // the lock push and the key sync start and the markers apply.
  void lock_of_a_marked_device() {
    const Key device = filled(0xD1);
    // The settings belong to this device's key, and the mark goes in with time 1, long before the
    // time a new write would carry.
    app->settings.emplace(app->services->device_keys()->ed25519_public_key());
    ASSERT_TRUE(app->settings->set(settings_key::fleet_locked(device), holding_key(device), 1));
    types::Contact& sibling = app->contacts.emplace_back();
    sibling.sibling = true;
    sibling.pubkey = device;
    sibling.id = types::sibling_party_id(device);
    // Moves the time on, so that a second write of the setting would show up as a changed updated
    // value.
    clock.advance(5s);
    set_fleet_locked(*app, device);
    EXPECT_EQ(app->settings->get(settings_key::fleet_locked(device))->updated, 1);
    EXPECT_EQ(count("fleet push"), 0u);
    EXPECT_EQ(count("key sync"), 1u);
    // 209 is the first byte of the device key, 0xD1, in decimal.
    EXPECT_EQ(count("lock 209"), 1u);
    EXPECT_TRUE(app->contacts[0].locked_out) << "the markers were applied";
  }
  void clear_flag_shreds_with_a_session() {
    // A capsule is already stored and the unattended flag is not set.
    ASSERT_TRUE(h.vault->put_device(storage::kRebootCapsuleEntry, base::Bytes(144, 7)));
    ASSERT_TRUE(app->live_session);
    // The live session does not keep the capsule: with the flag clear, refreshing removes it.
    refresh_reboot_capsule(*app);
    EXPECT_FALSE(capsule());
  }
  void two_refreshes_seal_apart() {
    // With the flag set, each refresh writes a capsule over the same session roots.
    ASSERT_TRUE(h.vault->put_device(services::kUnattendedReboot, base::Bytes{1}));
    refresh_reboot_capsule(*app);
    const std::optional<base::Bytes> first = capsule();
    refresh_reboot_capsule(*app);
    const std::optional<base::Bytes> second = capsule();
    ASSERT_TRUE(first && second);
    // The sizes are asserted before the slices below, which would otherwise run past the end of a
    // shorter capsule.
    ASSERT_EQ(first->size(), 144u);
    ASSERT_EQ(second->size(), 144u);
    // Takes the half-open range from..to, so 8 and 32 give the 24 bytes of the nonce.
    const auto part = [](const base::Bytes& b, std::size_t from, std::size_t to) {
      return base::Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
    };
    EXPECT_EQ(part(*first, 0, 8), base::testing::text(storage::kRebootCapsuleMagicV2));
    EXPECT_NE(part(*first, 8, 32), part(*second, 8, 32)) << "nonce";
    // The roots are the same both times, so the ciphertext differs because of the fresh nonce.
    EXPECT_NE(part(*first, 32, 144), part(*second, 32, 144)) << "ciphertext";
  }
  void sibling_that_does_not_decode() {
    const types::Id32 own_hash = filled(0xAB);
    ASSERT_TRUE(h.vault->set_identity(filled(0x02)));
    // Two siblings are listed, but a stored state exists for the second alone, and its three bytes
    // do not decode.
    ASSERT_TRUE(yelb::save_sibling_list(*h.vault, {filled(0xD1), filled(0xD2)}));
    ASSERT_TRUE(h.vault->put(storage::entry_key(storage::entry_names::state, types::sibling_party_id(filled(0xD2))),
                             base::Bytes{0x5B, 0x28, 0x01}));
    logging::clear_log();
    const std::vector<types::Contact> siblings = session::load_siblings_and_contact_states(*h.vault, own_hash, clock);
    // A state that can't be parsed does not cost the sibling its place in the list.
    ASSERT_EQ(siblings.size(), 2u);
    const types::Contact& kept = siblings[1];
    EXPECT_TRUE(kept.sibling);
    EXPECT_EQ(kept.pubkey, filled(0xD2));
    // What the state would have supplied is rebuilt: the id is derived from the device key, the
    // identity hash is our own, and the rest starts afresh as Pending.
    EXPECT_EQ(kept.id, types::sibling_party_id(filled(0xD2)));
    EXPECT_EQ(kept.identity_hash, own_hash);
    // Equality holds because the test clock stands still between the load and this line.
    EXPECT_EQ(kept.added, qxd::OrvenTime::now(clock));
    EXPECT_EQ(kept.clutch_state, types::ClutchState::Pending);
    const std::vector<std::string> lines = lines_starting("Failed to");
    // One line and not two: the first sibling has no stored state at all, and that is not reported
    // as a failure.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Failed to parse sibling state for device d2d2d2d2: ")) << lines[0];
  }
  void probe_with_an_empty_field() {
    // A marker value, so that any write to the status by the join would show.
    app->join_status = "unchanged";
    type("");
    start_join_by_pairing(*app, std::nullopt);
    // The empty field stops the join before a worker, a status or a result channel is set up.
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(app->join_status, "unchanged");
    EXPECT_FALSE(app->join_results);
    EXPECT_EQ(box_text(), "");
  }
  void lane_status_passes_over_awaiting_proof() {
    app->identity.user_identity_seed = base::Secret<32>(filled(0x01));
    // Two contacts that differ in state and in the bytes derived from it, so the log line tells
    // which one was reported.
    for (types::ClutchState state : {types::ClutchState::AwaitingProof, types::ClutchState::Complete}) {
      types::Contact& c = app->contacts.emplace_back();
      // The state's number is added to 0x60. Complete has the value 2 and gives 0x62, which is the
      // 62626262 expected in the log, and its friendship id is filled with 0x72.
      const auto tag = static_cast<std::uint8_t>(0x60 + static_cast<int>(state));
      c.id = filled(tag);
      c.identity_key = filled(tag);
      c.identity_hash = filled(tag);
      c.friendship_id = filled(static_cast<std::uint8_t>(tag + 0x10));
      c.clutch_state = state;
    }
    annotate_lane_status(*app, "attest load");
    const std::vector<std::string> lines = lines_starting("LANE:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("LANE: 62626262 ")) << "only the Complete one: " << lines[0];
  }
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
std::vector<OperationCase> IdentityOperations::cases() {
  return {
      {"LockOfAMarkedDevice", &IdentityOperations::lock_of_a_marked_device},
      {"ClearFlagShredsWithASession", &IdentityOperations::clear_flag_shreds_with_a_session},
      {"TwoRefreshesSealApart", &IdentityOperations::two_refreshes_seal_apart},
      {"SiblingThatDoesNotDecode", &IdentityOperations::sibling_that_does_not_decode},
      {"ProbeWithAnEmptyField", &IdentityOperations::probe_with_an_empty_field},
      {"LaneStatusPassesOverAwaitingProof", &IdentityOperations::lane_status_passes_over_awaiting_proof},
  };
}

// GoogleTest builds a new fixture for each row, so nothing an operation changes reaches the next
// one.
TEST_P(IdentityOperations, EdgeCase) { (this->*GetParam().run)(); }

INSTANTIATE_TEST_SUITE_P(Table, IdentityOperations, ::testing::ValuesIn(IdentityOperations::cases()),
                         [](const ::testing::TestParamInfo<OperationCase>& info) { return std::string(info.param.name); });

// The program's own starters, filled at init: marking a sibling locked sends
// "device_lock" signed by this device, with our handle proof and the device.
class LockPushAtTheService : public testing::FleetAppTest {};

TEST_F(LockPushAtTheService, TheLockPushReachesTheServiceSignedByThisDevice) {
  std::vector<::zemk::testing::ServiceRequest> seen;
  service.on("device_lock", [&](::zemk::testing::FakeZemkService& s, const ::zemk::testing::ServiceRequest& r) {
    // Recorded before the membership check, so a refused request would be seen as well.
    seen.push_back(r);
    // A signer who is not a member of the fleet stored under hp gets the refusal instead of the
    // acknowledgement.
    if (auto refused = s.require_member(r, hp)) return *refused;
    return s.reply(qxd::QxdSection("device_lock_ack"));
  });
  const Key target = filled(0xD7);
  // This queues the workers without running them: their names and bodies are kept at matching
  // positions in names and held.
  set_fleet_locked(*app, target);
  // Looked up by name, because marking a device locked may start other workers too and the
  // position is not fixed.
  const auto lock = std::ranges::find(names, std::string("fleet-lock"));
  ASSERT_NE(lock, names.end());
  // The position in names picks the body from held; at() would throw if the two lists had drifted
  // apart.
  auto body = std::move(held.at(static_cast<std::size_t>(lock - names.begin())));
  body();

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].signer, app->services->device_keys()->ed25519_public_key()) << "the signature verified";
  const std::vector<qxd::QxdField>& fields = seen[0].section.fields;
  // Exactly two fields in a fixed order: the handle proof first, then the device to lock.
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(*fields[0].values.at(0).bytes_payload(), base::Bytes(hp.begin(), hp.end()));
  EXPECT_EQ(*fields[1].values.at(0).bytes_payload(), base::Bytes(target.begin(), target.end()));
  // This line in the log shows that the worker went on to record the lock; the captured request
  // alone would prove no more than that it was sent.
  EXPECT_EQ(lines_starting("FLEET: worker lock recorded for d7d7d7d7").size(), 1u);
}

}  // namespace
}  // namespace qorvat::ui
