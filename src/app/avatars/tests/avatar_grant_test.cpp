// Readers who appear after our avatar was published: the pump's clutch drains
// hand them to the program's grant, which runs on a thread of its own and
// writes each reader a slot at the discovery service onto the recorded
// publication of our identity's avatar.

#include <gtest/gtest.h>

#include "fleet_app_fixture.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/storage/scoped_publish.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/protocol/clutch_pickups.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/scoped.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;

class AvatarGrant : public FleetAppTest {
 protected:
  // What a reader finds in its slot, opened with its own id.
  std::optional<base::Bytes> opened_by(const std::array<std::uint8_t, 32>& reader, const base::Bytes& label) {
    const auto slot = service.blob(storage::scoped_slot_name(::zemk::scoped_slot_id(reader, label)));
    if (!slot) return std::nullopt;
    auto capsule = ::zemk::open_scoped_slot(reader, label, *slot);
    if (!capsule) return std::nullopt;
    return base::Bytes(capsule->span().begin(), capsule->span().end());
  }
};

TEST_F(AvatarGrant, LaterReadersGetASlotOntoTheRecordedPublicationFromAThreadOfItsOwn) {
  auto vault = attach_memory_vault();
  const types::Id32 owner = *types::party_id(app->identity, false);
  ASSERT_EQ(owner, primitives::Ed25519KeyPair::from_seed(handle_seed).public_key()) << "our identity's public key";
  const base::Bytes label = storage::avatar_scope_label(owner);
  std::array<std::uint8_t, 64> capsule{};
  capsule.fill(0x3C);
  storage::record_scoped_publish(label, capsule, *vault.vault);
  const std::array<std::uint8_t, 32> first = filled(0x91);
  const std::array<std::uint8_t, 32> second = filled(0x92);

  app->pending_avatar_readers = {first, second};
  ui::clutch_drains(*app);
  EXPECT_TRUE(app->pending_avatar_readers.empty());
  ASSERT_EQ(names, std::vector<std::string>{"avatar-grant"});
  EXPECT_FALSE(opened_by(first, label)) << "granted on the UI thread";

  run_held();
  const base::Bytes expected(capsule.begin(), capsule.end());
  EXPECT_EQ(opened_by(first, label), expected);
  EXPECT_EQ(opened_by(second, label), expected);
  EXPECT_EQ(lines_starting("SCOPED: granted a reader access to the existing blob").size(), 2u);
}

TEST_F(AvatarGrant, WithoutWhatTheGrantNeedsTheReadersAreDroppedAndNothingStarts) {
  struct Case {
    const char* what;
    std::function<void(ui::QorvatApp&)> arrange;
  };
  const std::vector<Case> cases = {
      {"no vault", [](ui::QorvatApp& a) { a.storage.reset(); }},
      {"no identity", [](ui::QorvatApp& a) { a.identity = {}; }},
      {"no handle proof", [](ui::QorvatApp& a) {
         a.live_session.reset();
         a.lookup.query.reset();
       }},
      {"no service clients", [](ui::QorvatApp& a) { a.services->set_service_clients(nullptr); }},
  };
  const auto clients = app->services->service_clients();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All there but what the case takes away.
    auto vault = attach_memory_vault();
    app->identity.user_identity_seed = base::Secret<32>(handle_seed);
    app->live_session = test_roots();
    app->services->set_service_clients(clients);
    c.arrange(*app);
    app->pending_avatar_readers = {filled(0x93)};
    ui::clutch_drains(*app);
    EXPECT_TRUE(app->pending_avatar_readers.empty());
    EXPECT_TRUE(names.empty());
  }
}

}  // namespace
}  // namespace qorvat::testing
