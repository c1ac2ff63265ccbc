// Blob slots against the in-process service: writes, reads and deletes, the
// storage-key check, and how refusals and statuses are judged.

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signatures.hpp"
#include "zemk/blob_service.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk {
namespace {

using base::testing::filled;
using base::testing::text;
using service_client::HttpReply;
using service_client::ZemkError;
using testing::FakeZemkService;
using testing::ServiceRequest;
using ErrorKind = ZemkError::Kind;

// GoogleTest builds this fixture anew for each test, so slots, scripted replies and received
// requests don't carry over. The two signers have different seeds and stand for two devices, of
// which `signer` writes the slots.
struct BlobTest : ::testing::Test {
  FakeZemkService service;
  DeviceSigner signer = DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x31)));
  DeviceSigner other = DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x32)));
  Key32 hp = filled(0x77);
  std::string key = encode_storage_key(filled(0x09));
};

TEST_F(BlobTest, PutGetAndDeleteRoundTrip) {
  const auto endpoint = service.endpoint();
  const base::Bytes data = text("sealed contacts");
  ASSERT_TRUE(zemk_blob_put(endpoint, key, data, signer, hp)) << "put";
  EXPECT_EQ(service.blob(key), data);

  // The result has two layers: the outer one holds a failure, the inner one is empty when the slot
  // holds nothing. Comparing `*got` with the data therefore checks presence and content together.
  auto got = zemk_blob_get(endpoint, key);
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(*got, data);

  // Another device may neither overwrite nor delete the slot.
  auto overwrite = zemk_blob_put(endpoint, key, text("x"), other, hp);
  ASSERT_FALSE(overwrite);
  EXPECT_EQ(overwrite.error().kind, ErrorKind::Unauthorized);
  EXPECT_TRUE(overwrite.error().text.starts_with("slot_owned: ")) << overwrite.error().text;
  auto foreign_delete = zemk_blob_delete(endpoint, key, other);
  ASSERT_FALSE(foreign_delete);
  EXPECT_EQ(foreign_delete.error().kind, ErrorKind::Unauthorized);

  // The owner's delete still succeeds after both foreign attempts, and the slot is then empty on
  // the service as well as through the client.
  ASSERT_TRUE(zemk_blob_delete(endpoint, key, signer));
  EXPECT_FALSE(service.blob(key));
  got = zemk_blob_get(endpoint, key);
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->has_value());
  // A slot already gone counts as deleted.
  EXPECT_TRUE(zemk_blob_delete(endpoint, key, signer));
}

// Zero bytes are a value, not an absence: the inner optional must be set and hold an empty blob,
// unlike the read of a deleted slot.
TEST_F(BlobTest, AnEmptyBlobIsKeptAndReadBackEmpty) {
  ASSERT_TRUE(zemk_blob_put(service.endpoint(), key, {}, signer, hp));
  auto got = zemk_blob_get(service.endpoint(), key);
  ASSERT_TRUE(got);
  ASSERT_TRUE(got->has_value());
  EXPECT_TRUE((*got)->empty());
}

TEST_F(BlobTest, SignedRequestsCarryKeAndGeAndTheTimeBase) {
  auto endpoint = service.endpoint();
  // A fixed clock lets the test compare exact times. The same number must come back from as_e6()
  // in the header of all three requests and in the put's timestamp field.
  constexpr std::int64_t kNow = 987'654'321'000;
  endpoint.time_base = [] { return kNow; };
  ASSERT_TRUE(zemk_blob_put(endpoint, key, text("a"), signer, hp));
  ASSERT_TRUE(zemk_blob_get(endpoint, key));
  ASSERT_TRUE(zemk_blob_delete(endpoint, key, signer));

  // Put and delete are the signed operations; the get is checked separately below because it must
  // carry no signer.
  for (const char* op : {"blob_put", "blob_delete"}) {
    const auto seen = service.received(op);
    ASSERT_EQ(seen.size(), 1u) << op;
    EXPECT_EQ(seen[0].signer, signer.ed25519_public_key()) << op;
    ASSERT_TRUE(seen[0].header.signature) << op;
    EXPECT_EQ(seen[0].header.signature->kind(), qxd::Kind::ge) << op;
    EXPECT_EQ(qxd::verify_qxd_signature(seen[0].bytes), true) << op;
    EXPECT_EQ(seen[0].header.creation_time->time()->as_e6(), kNow) << op;
  }
  const auto put = service.received("blob_put")[0];
  std::vector<std::string> names;
  for (const auto& f : put.section.fields) names.push_back(f.name);
  // The order of the fields is pinned as well as their names, and the next check relies on it by
  // reading the timestamp at index 2.
  EXPECT_EQ(names, (std::vector<std::string>{"key", "signature", "timestamp", "handle_proof", "data"}));
  EXPECT_EQ(put.section.fields[2].values[0].get_if<qxd::OrvenTime>()->as_e6(), kNow);

  const auto get = service.received("blob_get");
  ASSERT_EQ(get.size(), 1u);
  EXPECT_FALSE(get[0].signer);
  EXPECT_EQ(get[0].header.creation_time->time()->as_e6(), kNow);
}

// In base64url without padding, 32 bytes take 43 characters, so the padded form has 44. The 31
// bytes give 42 characters and the 33 bytes give 44. Cutting a good key to 42 characters leaves
// 252 bits, which is 31 bytes and 4 bits over.
TEST_F(BlobTest, StorageKeysMustNameExactly32Bytes) {
  const std::string padded = key + "=";
  ASSERT_EQ(padded.size(), 44u);
  const std::string cases[] = {
      padded,
      key.substr(0, 42),                           // 31 bytes and a part
      base::base64url_encode(base::Bytes(31, 7)),  // 31 bytes
      base::base64url_encode(base::Bytes(33, 7)),  // 33 bytes
      "+" + key.substr(1),                          // the other alphabet
      "",
  };
  for (const std::string& bad : cases) {
    auto put = zemk_blob_put(service.endpoint(), bad, text("a"), signer, hp);
    ASSERT_FALSE(put) << bad;
    // A malformed key is reported with the Network kind although no request is sent, so callers
    // have to tell it apart by the text.
    EXPECT_EQ(put.error().kind, ErrorKind::Network) << bad;
    EXPECT_TRUE(put.error().text.starts_with("Invalid storage key: ")) << put.error().text;
    auto del = zemk_blob_delete(service.endpoint(), bad, signer);
    ASSERT_FALSE(del) << bad;
    EXPECT_TRUE(del.error().text.starts_with("Invalid storage key: ")) << del.error().text;
  }
  // Nothing reached the service.
  EXPECT_TRUE(service.operations().empty());
}

// Replies scripted for all three operations.
struct Scripted {
  // Printed with a failing check to show which case broke.
  const char* what;
  std::function<HttpReply(FakeZemkService&)> reply;
  // When set, the tamper fault is injected for each of the three operations before they are
  // called.
  bool tamper;
  // Outcomes: empty text for success.
  std::string put, get, del;
};

// Builds the error answer field by field, so a case can leave out the reason or give it another
// type of value.
HttpReply error_section(FakeZemkService& s, std::vector<std::pair<std::string_view, qxd::QxdType>> fields,
                        std::uint16_t status) {
  qxd::QxdSection error("error");
  for (auto& [name, value] : fields) error.add_value(name, value);
  return s.reply(std::move(error), status);
}

// Folds success and failure into one string, so the table can state each expected result as plain
// text.
std::string outcome(const std::expected<void, ZemkError>& r) { return r ? "" : r.error().display(); }

// One answer can mean different things to the three calls. A slot_owned refusal is Unauthorized
// for put and delete but a server error for get; replay is Unauthorized for put alone; not_found
// is a success for get and delete but an error for put. Without a textual reason, or when the
// refusal is tampered with, only the status is reported. Tampering with a success fails only the
// get. Status 299 still passes and 300 doesn't.
TEST_F(BlobTest, RefusalsAndStatusesAreJudgedInOrder) {
  const Scripted cases[] = {
      {"refusal without reason", [](FakeZemkService& s) { return error_section(s, {{"detail", qxd::QxdType::x("d")}}, 403); },
       false, "Server error: transport 403", "Server error: transport 403", "Server error: transport 403"},
      {"reason as an identifier", [](FakeZemkService& s) { return error_section(s, {{"reason", qxd::QxdType::d("replay")}}, 403); },
       false, "Server error: transport 403", "Server error: transport 403", "Server error: transport 403"},
      {"reason without detail", [](FakeZemkService& s) { return error_section(s, {{"reason", qxd::QxdType::x("slot_owned")}}, 403); },
       false, "Unauthorized: slot_owned: ", "Server error: slot_owned: ", "Unauthorized: slot_owned: "},
      {"replay", [](FakeZemkService& s) { return s.refuse("replay", "seen at 5"); },
       false, "Unauthorized: replay: seen at 5", "Server error: replay: seen at 5", "Server error: replay: seen at 5"},
      {"not_found", [](FakeZemkService& s) { return s.refuse("not_found", "gone"); },
       false, "Server error: not_found: gone", "", ""},
      {"other reason", [](FakeZemkService& s) { return s.refuse("quota", "full"); },
       false, "Server error: quota: full", "Server error: quota: full", "Server error: quota: full"},
      {"refusal with a bad hp", [](FakeZemkService& s) { return s.refuse("replay", "x", 403); },
       true, "Server error: transport 403", "Server error: transport 403", "Server error: transport 403"},
      {"tampered success", [](FakeZemkService& s) { return s.reply(qxd::QxdSection("ok"), 200); },
       true, "", "Network error: Parse response header: ", ""},
      {"status 299", [](FakeZemkService& s) { return s.reply(qxd::QxdSection("ok"), 299); }, false, "", "", ""},
      {"status 300", [](FakeZemkService& s) { return s.reply(qxd::QxdSection("ok"), 300); },
       false, "Server error: transport 300", "Server error: transport 300", "Server error: transport 300"},
  };
  for (const Scripted& c : cases) {
    for (const char* op : {"blob_put", "blob_get", "blob_delete"}) {
      // The handler keeps a reference to the table entry, which is fine while `cases` outlives the
      // calls. Each round sets new handlers for all three operations.
      service.on(op, [&c](FakeZemkService& s, const ServiceRequest&) { return c.reply(s); });
      if (c.tamper) service.inject(FakeZemkService::Fault::tamper, op);
    }
    // The entry's index, 0 to 9, fills the key, so each case works on a slot of its own.
    const std::string fresh = encode_storage_key(filled(static_cast<std::uint8_t>(&c - cases)));
    EXPECT_EQ(outcome(zemk_blob_put(service.endpoint(), fresh, text("a"), signer, hp)), c.put) << c.what;
    auto got = zemk_blob_get(service.endpoint(), fresh);
    const std::string get = got ? "" : got.error().display();
    // An expected text ending in ": " is matched as a prefix, which leaves the parser's own
    // wording open. The slot_owned get also takes this branch, while put and delete are always
    // compared in full.
    if (c.get.ends_with(": ")) {
      EXPECT_TRUE(get.starts_with(c.get)) << c.what << ": " << get;
    } else {
      EXPECT_EQ(get, c.get) << c.what;
    }
    if (got) {
      EXPECT_FALSE(got->has_value()) << c.what;  // no `data` in any scripted answer
    }
    EXPECT_EQ(outcome(zemk_blob_delete(service.endpoint(), fresh, signer)), c.del) << c.what;
  }
}

// A `data` field of another type reads as no blob rather than as an error, so the caller sees the
// same result as for an empty slot.
TEST_F(BlobTest, GetTakesOnlyWrappedData) {
  service.on("blob_get", [](FakeZemkService& s, const ServiceRequest&) {
    qxd::QxdSection out("blob_data");
    out.add_value("data", qxd::QxdType::x("not wrapped"));
    return s.reply(std::move(out));
  });
  auto got = zemk_blob_get(service.endpoint(), key);
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->has_value());
}

TEST_F(BlobTest, TransportFailuresAndClientsPerCall) {
  auto endpoint = service.endpoint();
  // The faults name no operation and are used up one per request in the order injected: connect
  // hits the put, timeout the get, lose_reply the delete. A timeout and a lost reply end in the
  // same text.
  service.inject(FakeZemkService::Fault::connect);
  service.inject(FakeZemkService::Fault::timeout);
  service.inject(FakeZemkService::Fault::lose_reply);
  EXPECT_EQ(outcome(zemk_blob_put(endpoint, key, text("a"), signer, hp)),
            "Network error: PUT request failed: No connection to ZEMK");
  auto got = zemk_blob_get(endpoint, key);
  EXPECT_EQ(got.error().display(), "Network error: GET request failed: ZEMK didn't answer in time (reach ZEMK)");
  EXPECT_EQ(outcome(zemk_blob_delete(endpoint, key, signer)),
            "Network error: DELETE request failed: ZEMK didn't answer in time (reach ZEMK)");

  // Put and get make a client for the call; delete takes the shared one.
  int made = 0;
  // This factory fails on every call and counts them, so the count shows which operations ask for
  // a client of their own.
  endpoint.blocking_for_call = [&]() -> std::expected<std::unique_ptr<service_client::ZemkTransport>, std::string> {
    ++made;
    return std::unexpected(std::string("no sockets left"));
  };
  EXPECT_EQ(outcome(zemk_blob_put(endpoint, key, text("a"), signer, hp)),
            "Network error: Failed to create HTTP client: no sockets left");
  EXPECT_EQ(zemk_blob_get(endpoint, key).error().display(),
            "Network error: Failed to create HTTP client: no sockets left");
  EXPECT_EQ(made, 2);
  // The delete succeeds although the factory is broken, and the count stays at 2. Nothing was ever
  // stored under this key, so this is also the case of a slot already gone.
  EXPECT_TRUE(zemk_blob_delete(endpoint, key, signer));
  EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace zemk
