// Phonebook lookups against the in-process service over the async seam.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/zemk/phonebook_client/phonebook_client.hpp"
#include "qxd/egg_list.hpp"
#include "service_client/runtime.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::network {
namespace {

using base::testing::filled;
using zemk::testing::FakeZemkService;
using zemk::testing::ServiceRequest;
namespace f = zemk::record_field;

// An address record of `device`, signed by it.
struct SignedRecord {
  // Starts zeroed, so the fields address_record leaves alone (port, IP and the like) stay zero.
  zemk::PhonebookRecord record{};
  base::Bytes eggs;
};

// Order matters here. The kind, device and owner go in first because the signature is made over a
// message built from the record. The digest goes in last because it is computed over the eggs
// blob, which already contains that signature.
SignedRecord address_record(const primitives::Ed25519KeyPair& device, const zemk::Key32& owner) {
  SignedRecord out;
  auto& r = out.record;
  r[0] = zemk::kRecordAddress;
  const auto key = device.public_key();
  std::copy(key.begin(), key.end(), r.begin() + f::kAddressDevice);
  std::copy(owner.begin(), owner.end(), r.begin() + f::kAddressOwner);
  const auto sig = device.sign(zemk::phonebook_address_message(r));
  const qxd::Egg egg{0, base::Bytes(sig.begin(), sig.end())};
  // An address record carries a single egg list with one signature. A count record, by contrast,
  // has a second list.
  const base::Bytes lists[] = {qxd::encode_egg_list({&egg, 1})};
  out.eggs = zemk::encode_eggs_blob(lists);
  const auto digest = zemk::phonebook_eggs_digest(out.eggs);
  std::copy(digest.begin(), digest.end(), r.begin() + f::kAddressDigest);
  return out;
}

// The fake service takes records as byte strings of any length, not as the fixed 256-byte array,
// which lets the tests store records that are one byte too short or too long.
base::Bytes bytes_of(const zemk::PhonebookRecord& r) { return base::Bytes(r.begin(), r.end()); }

struct PhonebookTest : ::testing::Test {
  FakeZemkService service;
  service_client::ProcessRuntime runtime{1, 1};
  // Must stay declared ahead of subject and signed_record: members are initialised in declaration
  // order, and both initialisers read this key pair.
  primitives::Ed25519KeyPair device = primitives::Ed25519KeyPair::from_seed(filled(0x21));
  zemk::Key32 subject = device.public_key();
  SignedRecord signed_record = address_record(device, filled(0x77));

  // Runs the lookup coroutine to its end on the test's own runtime, so a test can check the result
  // and the service's request log straight afterwards.
  std::expected<FetchedRecord, PhonebookError> get(const zemk::Key32& who) {
    return runtime.block_on(phonebook_get(service.endpoint(), who));
  }
};

TEST_F(PhonebookTest, TheRecordAtTheSubjectsAddressIsTaken) {
  // Stored under the address computed from the subject, which is the one the client has to arrive
  // at by itself from the same key.
  service.store_phonebook(phonebook_address(subject), bytes_of(signed_record.record), signed_record.eggs);
  auto got = get(subject);
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(got->record, signed_record.record);
  EXPECT_EQ(got->eggs, signed_record.eggs);

  // The request: unsigned "pb_get" with the address wrapped under 'r'.
  const auto seen = service.received("pb_get");
  // Exactly one request: the lookup neither retries nor asks for anything else on success.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].signer);
  // get_if gives null when the value has another type, hence the assertion before the pointer is
  // used.
  const auto* key = seen[0].section.fields.at(0).values.at(0).get_if<qxd::Wrapped>();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->algorithm, 'r');
  const auto address = phonebook_address(subject);
  EXPECT_EQ(key->bytes, base::Bytes(address.begin(), address.end()));
}

TEST_F(PhonebookTest, RecordsThatDoNotBelongAreRefused) {
  const auto other = primitives::Ed25519KeyPair::from_seed(filled(0x22));
  // Correctly signed by its own device. Only the mismatch between that device and the subject
  // asked for can cause the refusal.
  const SignedRecord elsewhere = address_record(other, filled(0x77));
  SignedRecord broken = signed_record;
  // 0x77 becomes 0x76 in the first owner byte. The stored digest is computed from the eggs alone,
  // so it still matches the blob and the signature check has to catch the change.
  broken.record[f::kAddressOwner] ^= 1;  // the signature no longer covers it
  SignedRecord unknown_kind = signed_record;
  unknown_kind.record[0] = 9;

  struct Case {
    const char* what;
    base::Bytes rec;
    base::Bytes eggs;
    PhonebookError want;
  };
  // Two outcomes are told apart. A record of the right length that fails a check gives bad_record,
  // while one that is not exactly 256 bytes long gives no_record, as if nothing were stored, even
  // though its eggs are good.
  const Case cases[] = {
      {"a record of another subject", bytes_of(elsewhere.record), elsewhere.eggs, PhonebookError::bad_record()},
      {"a record whose signature fails", bytes_of(broken.record), broken.eggs, PhonebookError::bad_record()},
      {"no eggs", bytes_of(signed_record.record), {}, PhonebookError::bad_record()},
      {"an unknown kind", bytes_of(unknown_kind.record), unknown_kind.eggs, PhonebookError::bad_record()},
      {"255 bytes", base::Bytes(signed_record.record.begin(), signed_record.record.end() - 1), signed_record.eggs,
       PhonebookError::no_record()},
      {"257 bytes", base::testing::cat({bytes_of(signed_record.record), {0}}), signed_record.eggs,
       PhonebookError::no_record()},
  };
  for (const Case& c : cases) {
    // Each case stores at the same address, so the loop relies on a later store replacing the
    // earlier one.
    service.store_phonebook(phonebook_address(subject), c.rec, c.eggs);
    auto got = get(subject);
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error(), c.want) << c.what << ": " << got.error().display();
  }
}

TEST_F(PhonebookTest, RefusalsStatusesAndTransport) {
  struct Case {
    const char* what;
    std::function<service_client::HttpReply(FakeZemkService&)> reply;
    std::string want;
  };
  // A refusal with the reason "not_found" reads as an absent record, while any other reason keeps
  // its code and text. A status of 500 is reported as a transport error even though the body holds
  // a pb_rec section. With status 200, a missing rec or a foreign section name again means no
  // record.
  const Case cases[] = {
      {"not_found", [](FakeZemkService& s) { return s.refuse("not_found", "none"); }, "no record"},
      {"another reason", [](FakeZemkService& s) { return s.refuse("banned", "too many"); },
       "rejected: banned: too many"},
      {"status 500", [](FakeZemkService& s) { return s.reply(qxd::QxdSection("pb_rec"), 500); },
       "network: transport 500"},
      {"a section without rec", [](FakeZemkService& s) { return s.reply(qxd::QxdSection("pb_rec")); }, "no record"},
      {"another section", [](FakeZemkService& s) { return s.reply(qxd::QxdSection("pb_other")); }, "no record"},
  };
  for (const Case& c : cases) {
    service.on("pb_get", [&c](FakeZemkService& s, const ServiceRequest&) { return c.reply(s); });
    auto got = get(subject);
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error().display(), c.want) << c.what;
  }

  // Fails while connecting, so the reply handler left over from the loop plays no part. The
  // "post:" text marks a failed request, unlike "client:" below, where no transport could be made
  // at all.
  service.inject(FakeZemkService::Fault::connect);
  EXPECT_EQ(get(subject).error().display(), "network: post: No connection to ZEMK");

  auto endpoint = service.endpoint();
  // Replaced on a local copy of the endpoint, so the transport factory fails before any request
  // exists.
  endpoint.async_for_call = []() -> std::expected<std::unique_ptr<service_client::AsyncZemkTransport>, std::string> {
    return std::unexpected(std::string("no runtime"));
  };
  auto got = runtime.block_on(phonebook_get(endpoint, subject));
  EXPECT_EQ(got.error().display(), "network: client: no runtime");
}

TEST(PhonebookRecordParse, EggsAreOptionalAndRecMustBeWrapped) {
  FakeZemkService service;
  // Only the first byte is set and nothing is signed. Parsing still returns the record, which
  // shows that it checks the shape of the reply and leaves verification of the record to its
  // caller.
  const zemk::PhonebookRecord record{3};
  qxd::QxdSection bare("pb_rec");
  bare.add_value("rec", qxd::QxdType::v('r', bytes_of(record)));
  auto parsed = parse_phonebook_record(service.reply(bare).body, service.service_key());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->record, record);
  EXPECT_TRUE(parsed->eggs.empty());

  qxd::QxdSection eggs_as_text = bare;
  // Eggs of the wrong type count as absent and do not fail the parse. The rec field below is
  // stricter: the same bytes without the wrapping give no record.
  eggs_as_text.add_value("eggs", qxd::QxdType::x("not wrapped"));
  parsed = parse_phonebook_record(service.reply(eggs_as_text).body);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->eggs.empty());

  qxd::QxdSection unwrapped("pb_rec");
  unwrapped.add_value("rec", qxd::QxdType::bytes(qxd::Kind::ge, bytes_of(record)));
  EXPECT_FALSE(parse_phonebook_record(service.reply(unwrapped).body));

  // A reply signed by another key than the pinned one is not read.
  FakeZemkService impostor(0x11);
  // The section is the one accepted above, so only the signing key differs.
  EXPECT_FALSE(parse_phonebook_record(impostor.reply(bare).body, service.service_key()));
}

TEST(PhonebookAddress, MatchesTheRecordHashOfItsSubject) {
  const auto subject = filled(0x42);
  zemk::PhonebookRecord r{};
  r[0] = zemk::kRecordAddress;
  std::copy(subject.begin(), subject.end(), r.begin() + 1);
  r[200] = 0x55;  // the rest of the record does not count
  // The address depends on the kind byte and the 32 subject bytes after it. A client can therefore
  // compute it from a public key before it has seen any record, and byte 200 changes nothing.
  EXPECT_EQ(phonebook_address(subject), *zemk::phonebook_record_hash(r));
  EXPECT_NE(phonebook_address(subject), phonebook_address(filled(0x43)));
}

}  // namespace
}  // namespace qorvat::network
