// Locking a device out and letting it back in: the record at the discovery
// service and the lock on the fleet chain, both tried whatever the other
// gave, each with its one line; and the program's own starter doing it.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/fleet/device_lock_worker.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "service_client/testing/https_front.hpp"
#include "service_client/testing/test_ca.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/testing/fake_zemk_service.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::ui::sync {
namespace {

using base::testing::filled;
using ::zemk::Key32;
using ::zemk::testing::FakeZemkService;
using ::zemk::testing::ServiceRequest;

::zemk::DeviceSigner lock_test_device(std::uint8_t fill) {
  return ::zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(fill)));
}

// A fleet of two devices, me and other, on a fake service that answers both lock operations. The
// worker's work is finished when run returns, so the tests read the chain, the requests and the
// log right after it.
class DeviceLockWorker : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    service.store_fleet_chain(hp, ::zemk::testing::fleet_chain_of(hp, std::vector<::zemk::DeviceSigner>{*me, other}));
    for (const char* name : {"device_lock", "device_unlock"}) {
      service.on(name, [this, name](FakeZemkService& s, const ServiceRequest& r) {
        // Recorded before the membership check, so a request refused there is in seen as well.
        seen.push_back(r);
        if (auto refused = s.require_member(r, hp)) return *refused;
        // reply_status is read when the request arrives, not when the handler is installed, so a
        // test can change it between runs. The ack section is built the same way whatever the
        // status.
        return s.reply(qxd::QxdSection(std::string(name) + "_ack"), reply_status);
      });
    }
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // Signs as me unless a test passes another device, which is how a non-member gets to act.
  void run(bool lock, const Key32& device, std::shared_ptr<const ::zemk::DeviceSigner> by = nullptr) {
    device_lock_push_worker(DeviceLockJob{lock, hp, device, base::Secret<32>(filled(0x99)), by ? by : me,
                                          service.endpoint(), &clock});
  }
  // Folds the chain the service holds now, so it shows what the worker really appended. A chain
  // that does not fold reads as not locked.
  bool locked_on_chain(const Key32& device) const {
    auto fold = ::zemk::fold_fleet_chain(service.fleet_chain(hp).value());
    return fold && std::find(fold->locked.begin(), fold->locked.end(), device) != fold->locked.end();
  }
  static std::vector<std::string> lines() { return qorvat::testing::log_lines_starting("FLEET:"); }

  base::ManualClock clock;
  FakeZemkService service;
  std::shared_ptr<const ::zemk::DeviceSigner> me = std::make_shared<const ::zemk::DeviceSigner>(lock_test_device(0x11));
  ::zemk::DeviceSigner other = lock_test_device(0x22);
  Key32 hp = filled(0x5A);
  std::uint16_t reply_status = 200;
  std::vector<ServiceRequest> seen;
};

// The unlock runs against the chain that the lock has just extended, so the two halves depend on
// their order.
TEST_F(DeviceLockWorker, ALockAndItsUnlockAreRecordedAtTheServiceAndOnTheChain) {
  const Key32 target = other.ed25519_public_key();
  // The log names a device by its first four bytes, eight hex digits.
  const std::string who = base::to_hex(base::ByteView(target).first(4));
  run(true, target);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].operation, "device_lock");
  // The request is signed by the acting device; the device being locked appears only in the
  // fields.
  EXPECT_EQ(seen[0].signer, me->ed25519_public_key());
  // The section's two fields in order: the handle proof, then the device.
  const std::vector<qxd::QxdField>& fields = seen[0].section.fields;
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].name, "hp");
  EXPECT_EQ(fields[0].values.at(0).kind(), qxd::Kind::hP);
  EXPECT_EQ(*fields[0].values.at(0).bytes_payload(), base::Bytes(hp.begin(), hp.end()));
  EXPECT_EQ(fields[1].name, "ld");
  EXPECT_EQ(fields[1].values.at(0).kind(), qxd::Kind::ke);
  EXPECT_EQ(*fields[1].values.at(0).bytes_payload(), base::Bytes(target.begin(), target.end()));
  EXPECT_TRUE(locked_on_chain(target));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "FLEET: worker lock recorded for " + who + " \u2014 brick now survives a wipe",
                         "FLEET: chain lock recorded for " + who + " \u2014 it no longer holds the floor"}));

  logging::clear_log();
  run(false, target);
  // Clearing the log leaves seen alone, so the lock request is still at the front and the unlock
  // is the last entry.
  EXPECT_EQ(seen.back().operation, "device_unlock");
  EXPECT_FALSE(locked_on_chain(target));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "FLEET: worker lock cleared for " + who + " \u2014 the device can announce again",
                         "FLEET: chain lock cleared for " + who}));
}

// The service record and the chain lock are separate attempts: whichever way the first fails, the
// chain must still carry the lock, and the failure line must quote the cause.
TEST_F(DeviceLockWorker, AFailedServiceRecordStillLocksTheChain) {
  const Key32 target = other.ed25519_public_key();
  const std::string who = base::to_hex(base::ByteView(target).first(4));
  // failure is the text expected between the parentheses of the log line; arrange sets up the
  // fault just before the run.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string failure;
  };
  // The two cases fail at different levels: a bare HTTP status is reported as a transport error,
  // while a refusal carries its code and message, here not_member and "who are you".
  const std::vector<Case> cases = {
      {"a 404 reply", [&] { reply_status = 404; }, "ZEMK transport 404"},
      {"a refusal", [&] { service.refuse_next("device_lock", "not_member", "who are you"); },
       "zemk device_lock not_member: who are you"},
  };
  for (const Case& c : cases) {
    // A fresh chain for each case. Otherwise the lock from the first case would still be there and
    // the check in the second would prove nothing.
    service.store_fleet_chain(hp, ::zemk::testing::fleet_chain_of(hp, std::vector<::zemk::DeviceSigner>{*me, other}));
    logging::clear_log();
    // Reset before arrange, or the 404 of the first case would also answer the second.
    reply_status = 200;
    c.arrange();
    run(true, target);
    EXPECT_TRUE(locked_on_chain(target)) << c.what;
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "FLEET: worker lock push failed for " + who + " (" + c.failure +
                               ") \u2014 will re-drive on next attest",
                           "FLEET: chain lock recorded for " + who + " \u2014 it no longer holds the floor"}))
        << c.what;
  }
}

// Both attempts fail here, and each still writes its own line with its own error text.
TEST_F(DeviceLockWorker, ANonMemberFailsOnTheChainWithItsErrorText) {
  // Signed by a device the fleet does not hold: refused at the service and by the chain.
  auto stranger = std::make_shared<const ::zemk::DeviceSigner>(lock_test_device(0x33));
  // Shows the short form of the key: 0a ff 00 1b 42 is logged as 0aff001b, with the leading zero
  // kept and the fifth byte dropped.
  Key32 target{0x0a, 0xff, 0x00, 0x1b, 0x42};
  run(false, target, stranger);
  EXPECT_EQ(lines(),
            (std::vector<std::string>{
                "FLEET: worker unlock push failed for 0aff001b (zemk device_unlock not_member: "
                "signer is not a member of this fleet) \u2014 will re-drive on next attest",
                "FLEET: chain unlock failed for 0aff001b (this device is not a current member, so it cannot lock or "
                "unlock) \u2014 will re-drive on next attest"}));
}

}  // namespace
}  // namespace qorvat::ui::sync
