// The in-process service's diagnostic log upload: it keeps a signed upload's
// sealed bytes under its tag only when the device's signature over the tag holds.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "service_client/signed_request.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk {
namespace {

using base::testing::filled;

// Both uploads are whole documents signed by the same device. They differ only in the signature
// over the tag carried inside, so the refusal of the first must come from that field.
TEST(DiagnosticLogService, KeepsTheSealedLogOnlyUnderATagTheDeviceSigned) {
  testing::FakeZemkService service;
  const auto device = DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x31)));
  const auto other = primitives::Ed25519KeyPair::from_seed(filled(0x32));
  const Key32 tag = filled(0x5A);
  const base::Bytes sealed = base::testing::text("sealed log bytes");
  struct Case {
    const char* name;
    primitives::Ed25519Signature signature;
    bool kept;
  };
  // The order matters: the refused case runs while nothing is stored under the tag. The other way
  // round, the log kept from the good upload would still be found after the refusal.
  const std::vector<Case> cases = {{"another key signed the tag", other.sign(tag), false},
                                   {"the device signed the tag", device.ed25519().sign(tag), true}};
  std::int64_t ticks = 1'000'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = service_client::build_signed_qxd(
        "log_put",
        {{"tag", qxd::QxdType::v('r', base::Bytes(tag.begin(), tag.end()))},
         {"signature", qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(c.signature.begin(), c.signature.end()))},
         {"data", qxd::QxdType::v('e', sealed)}},
        device, ++ticks);
    // The tick is raised for each document, from 1,000,001 to 1,000,002, so the second upload is
    // newer than the first.
    ASSERT_TRUE(doc);
    auto reply = service.post(*doc, std::chrono::seconds(1));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.kept ? 200 : 400);
    EXPECT_EQ(service.diagnostic_log(tag).has_value(), c.kept);
  }
  // The sealed bytes come back unchanged; the service stores them as they were sent.
  EXPECT_EQ(service.diagnostic_log(tag), sealed);
}

}  // namespace
}  // namespace zemk
