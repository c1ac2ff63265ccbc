/*
 * Builds signed phonebook records and checks when they verify, where their fields lie and how they
 * are addressed. Fixture signs a record's message, packs the signature lists into a blob and
 * writes the blob's digest into the record; a directory also keeps its blobs in a map found
 * through that digest. Signing has to come after the signed fields are set, while the digest is
 * filled in last because no signature covers it. Most tests start from a valid record and change
 * one thing, resealing the digest where the failure must come from something else.
 */
#include "zemk/phonebook.hpp"

#include <gtest/gtest.h>

#include "primitives/ed25519.hpp"
#include "qxd/egg_list.hpp"

namespace zemk {
namespace {

namespace f = record_field;
using primitives::Ed25519KeyPair;

Ed25519KeyPair key_pair(std::uint8_t n) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(n);
  return Ed25519KeyPair::from_seed(seed);
}

// There is no bounds check: the caller must keep at + bytes.size() within the record.
void put(PhonebookRecord& r, std::size_t at, base::ByteView bytes) {
  std::copy(bytes.begin(), bytes.end(), r.begin() + static_cast<std::ptrdiff_t>(at));
}

// Encodes a list of one Ed25519 egg, scheme 0. It takes 70 bytes: a count byte, 5 bytes of egg
// header and the 64-byte signature.
base::Bytes ed_egg_list(const Ed25519KeyPair& k, base::ByteView message) {
  const auto sig = k.sign(message);
  const qxd::Egg egg{0, base::Bytes(sig.begin(), sig.end())};
  return qxd::encode_egg_list({&egg, 1});
}

// Stores the blob's digest in the record and returns the blob.
base::Bytes seal(PhonebookRecord& r, std::size_t digest_at, std::span<const base::Bytes> lists) {
  base::Bytes blob = encode_eggs_blob(lists);
  put(r, digest_at, phonebook_eggs_digest(blob));
  return blob;
}

// device_a signs the head's count, both pointers and the address record; departing signs only the
// head's second list. identity signs nothing and appears only as a key inside the records.
struct Fixture {
  Ed25519KeyPair identity = key_pair(1);
  Ed25519KeyPair device_a = key_pair(2);
  Ed25519KeyPair device_b = key_pair(3);
  Ed25519KeyPair departing = key_pair(4);
  std::array<std::uint8_t, 8> stamp{1, 2, 3, 4, 5, 6, 7, 8};

  // Makes a signed pointer record and stores its blob in eggs under the digest the record carries,
  // which is how verification finds it again.
  PhonebookRecord pointer(std::uint32_t position, const Ed25519KeyPair& device,
                          const Ed25519KeyPair& signer, EggsMap& eggs) const {
    PhonebookRecord r{};
    r[0] = kRecordPointer;
    put(r, f::kIdentityKey, identity.public_key());
    base::store_u32_le(r.data() + f::kPosition, position);
    put(r, f::kPointerDevice, device.public_key());
    put(r, f::kPointerStamp, stamp);
    put(r, f::kPlaceSigner, signer.public_key());
    // The message is taken while the digest field is still zero. It verifies after seal fills that
    // field because the place message leaves the digest out.
    const base::Bytes lists[] = {ed_egg_list(signer, phonebook_place_message(r))};
    base::Bytes blob = seal(r, f::kDirectoryDigest, lists);
    eggs[phonebook_eggs_digest(blob)] = blob;
    return r;
  }

  // count goes into the signed head as given, but two pointers are listed whatever it says. A
  // count of 3 therefore gives a directory with good signatures that still must fail.
  PhonebookDirectory directory(std::uint32_t count, bool with_departing) const {
    PhonebookDirectory d;
    PhonebookRecord head{};
    head[0] = kRecordIdentity;
    put(head, f::kIdentityKey, identity.public_key());
    base::store_u32_le(head.data() + f::kDeviceCount, count);
    put(head, f::kIdentityStamp, stamp);
    put(head, f::kCountSigner, device_a.public_key());
    // This must precede the messages below, because the count message also covers the departing
    // key.
    if (with_departing) put(head, f::kDepartingKey, departing.public_key());
    // The head's blob has two places, the count list and the depart list. Without a departing key
    // the second is empty but still takes its two length bytes.
    const base::Bytes lists[] = {
        ed_egg_list(device_a, phonebook_count_message(head)),
        with_departing ? ed_egg_list(departing, phonebook_depart_message(head)) : base::Bytes{}};
    base::Bytes blob = seal(head, f::kDirectoryDigest, lists);
    d.eggs[phonebook_eggs_digest(blob)] = blob;
    d.head = head;
    d.pointers.push_back(pointer(0, device_a, device_a, d.eggs));
    d.pointers.push_back(pointer(1, device_b, device_a, d.eggs));
    return d;
  }

  // Returns the sealed address record and hands its blob back through blob. The eggs in extra
  // follow the valid Ed25519 egg in the same list, and the digest covers them too.
  PhonebookRecord address(base::Bytes& blob, std::span<const qxd::Egg> extra = {}) const {
    PhonebookRecord r{};
    r[0] = kRecordAddress;
    put(r, f::kAddressDevice, device_a.public_key());
    put(r, f::kAddressOwner, identity.public_key());
    r[65 + 10] = 0xFF;
    r[65 + 11] = 0xFF;
    r[65 + 12] = 192;
    r[81] = 0x39;
    r[82] = 0x30;
    r[99] = 77;
    const auto sig = device_a.sign(phonebook_address_message(r));
    std::vector<qxd::Egg> eggs{{0, base::Bytes(sig.begin(), sig.end())}};
    eggs.insert(eggs.end(), extra.begin(), extra.end());
    const base::Bytes lists[] = {qxd::encode_egg_list(eggs)};
    blob = seal(r, f::kAddressDigest, lists);
    return r;
  }
};

KeyView32 public_key_of(const Ed25519KeyPair& k) { return k.public_key(); }

TEST(Phonebook, MessageLayouts) {
  PhonebookRecord r{};
  // Each byte holds its own offset, so a byte found in a message tells which record byte was
  // copied there.
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i);
  const auto count = phonebook_count_message(r);
  const auto depart = phonebook_depart_message(r);
  const auto place = phonebook_place_message(r);
  const auto address = phonebook_address_message(r);
  EXPECT_EQ(count.size(), 98u);
  EXPECT_EQ(depart.size(), 95u);
  EXPECT_EQ(place.size(), 98u);
  EXPECT_EQ(address.size(), 127u);
  // Spot the orders: depart puts the departing key before the stamp, place the stamp
  // before the device key, address the owner before the device key.
  EXPECT_EQ(depart[23 + 32], 77);
  // After a 23-byte prefix come the identity key, the departing key from offset 77 and the stamp
  // from 37: 23 + 32 + 32 + 8 = 95 bytes.
  EXPECT_EQ(depart[23 + 64], 37);
  EXPECT_EQ(place[22 + 36], 69);
  // The place message has a 22-byte prefix, the 32-byte identity key, the 4-byte position and the
  // 8-byte stamp, so the device key starts at 22 + 44.
  EXPECT_EQ(place[22 + 44], 37);
  EXPECT_EQ(address[21], 33);
  EXPECT_EQ(address[21 + 32], 1);
  // Two keys after the 21-byte prefix end at 85. Record bytes 65 to 106 follow, 42 bytes, which
  // gives the size of 127.
  EXPECT_EQ(address[126], 106);
  EXPECT_EQ(count[97], 108);
}

TEST(Phonebook, AddressesByKind) {
  PhonebookRecord a{}, b{};
  for (std::size_t i = 1; i <= 36; ++i) a[i] = b[i] = static_cast<std::uint8_t>(i);
  a[0] = kRecordIdentity;
  b[0] = kRecordAddress;
  // Bytes 1 to 36 are the same in both records, so only the kind can make the hashes differ.
  EXPECT_NE(phonebook_record_hash(a), phonebook_record_hash(b));
  PhonebookRecord c = a;
  c[0] = kRecordPointer;
  const auto before = phonebook_record_hash(c);
  c[34] ^= 1;  // the position is part of a pointer's address
  EXPECT_NE(phonebook_record_hash(c), before);
  // A kind with no address of its own gives an empty result, not a hash.
  c[0] = 4;
  EXPECT_FALSE(phonebook_record_hash(c).has_value());
  const auto of_a = phonebook_record_hash(a);
  a[200] ^= 1;  // unread bytes do not move the address
  EXPECT_EQ(phonebook_record_hash(a), of_a);
}

TEST(Phonebook, AddressRecordVerifies) {
  const Fixture fx;
  base::Bytes blob;
  const PhonebookRecord r = fx.address(blob);
  EXPECT_TRUE(verify_address_record(r, blob));

  // Every signed byte, the signer key and the digest matter; unread bytes do not.
  for (std::size_t i : {1u, 20u, 33u, 64u, 65u, 80u, 81u, 82u, 83u, 98u, 99u, 106u, 107u, 138u}) {
    PhonebookRecord changed = r;
    changed[i] ^= 0x01;
    EXPECT_FALSE(verify_address_record(changed, blob)) << "byte " << i;
  }
  for (std::size_t i : {139u, 200u, 255u}) {
    PhonebookRecord changed = r;
    changed[i] ^= 0x01;
    EXPECT_TRUE(verify_address_record(changed, blob)) << "byte " << i;
  }
  base::Bytes bad_blob = blob;
  // The last byte belongs to the signature, so the blob no longer matches the record's digest
  // either.
  bad_blob.back() ^= 1;
  EXPECT_FALSE(verify_address_record(r, bad_blob));
  PhonebookRecord wrong_kind = r;
  wrong_kind[0] = kRecordPointer;
  EXPECT_FALSE(verify_address_record(wrong_kind, blob));
}

TEST(Phonebook, AddressRecordWithFalconEggFails) {
  const Fixture fx;
  base::Bytes blob;
  const qxd::Egg falcon{1, base::Bytes(666, 0x33)};
  // The address is signed correctly and the digest covers both eggs, so the extra Falcon egg alone
  // makes the record fail.
  const PhonebookRecord r = fx.address(blob, {&falcon, 1});
  EXPECT_FALSE(verify_address_record(r, blob));
}

TEST(Phonebook, EggsBlobSizeLimit) {
  const Fixture fx;
  base::Bytes blob;
  const PhonebookRecord r = fx.address(blob);
  const base::Bytes sig_list(blob.begin() + 2, blob.end());  // after the u16 length
  const auto message = phonebook_address_message(r);
  // One list padded (inside an egg of another signer slot) to an exact blob size.
  auto blob_of_size = [&](std::size_t size, PhonebookRecord& rec) {
    // Taken off are the first list with its length, then 2 bytes of length, 1 of count and 5 of
    // egg header for the second. For 32,768 the first list takes 2 + 70, which leaves 32,688 bytes
    // of padding.
    const std::size_t pad_egg = size - (2 + sig_list.size()) - 2 - 1 - 5;
    const qxd::Egg filler{9, base::Bytes(pad_egg, 0)};
    const base::Bytes lists[] = {sig_list, qxd::encode_egg_list({&filler, 1})};
    base::Bytes b = encode_eggs_blob(lists);
    // The digest is refreshed for each size, so the larger blob fails for its size and not for a
    // digest mismatch.
    put(rec, f::kAddressDigest, phonebook_eggs_digest(b));
    return b;
  };
  PhonebookRecord rec = r;
  const base::Bytes max = blob_of_size(32'768, rec);
  ASSERT_EQ(max.size(), 32'768u);
  EXPECT_TRUE(verify_phonebook_signature(rec, max, 0, 2, public_key_of(fx.device_a), message));
  // The limit is inclusive: 32,768 bytes pass and one more fails.
  const base::Bytes over = blob_of_size(32'769, rec);
  ASSERT_EQ(over.size(), 32'769u);
  EXPECT_FALSE(verify_phonebook_signature(rec, over, 0, 2, public_key_of(fx.device_a), message));
}

TEST(Phonebook, BlobSplitsIntoExactlyTheSigners) {
  const Fixture fx;
  base::Bytes blob;
  PhonebookRecord r = fx.address(blob);
  const auto message = phonebook_address_message(r);
  const KeyView32 k = public_key_of(fx.device_a);
  // Refreshes the digest for the altered blob, so each check below turns on how the blob splits.
  // The signature stays good because the address message does not cover the digest.
  auto reseal = [&](base::Bytes b) {
    put(r, f::kAddressDigest, phonebook_eggs_digest(b));
    return b;
  };
  EXPECT_TRUE(verify_phonebook_signature(r, reseal(blob), 0, 1, k, message));
  EXPECT_FALSE(verify_phonebook_signature(r, reseal(blob), 0, 2, k, message));  // too few
  base::Bytes trailing = blob;
  trailing.push_back(0);
  EXPECT_FALSE(verify_phonebook_signature(r, reseal(trailing), 0, 1, k, message));
  base::Bytes with_empty = blob;
  // Two zero bytes are the length of an empty list. It counts as a signer's place, so the blob now
  // splits into two, but it cannot satisfy a check of that place.
  with_empty.insert(with_empty.end(), {0, 0});
  EXPECT_TRUE(verify_phonebook_signature(r, reseal(with_empty), 0, 2, k, message));
  EXPECT_FALSE(verify_phonebook_signature(r, reseal(with_empty), 1, 2, k, message));  // empty list
  base::Bytes long_length = blob;
  // Raises the low byte of the length from 70 to 71, one byte past the end of the blob.
  long_length[0] += 1;
  EXPECT_FALSE(verify_phonebook_signature(r, reseal(long_length), 0, 1, k, message));
  const base::Bytes no_eggs = {1, 0, 0};  // a list of count 0 does not parse
  EXPECT_FALSE(verify_phonebook_signature(r, reseal(no_eggs), 0, 1, k, message));
}

TEST(Phonebook, DirectoryVerifies) {
  const Fixture fx;
  const KeyView32 id = public_key_of(fx.identity);
  EXPECT_TRUE(verify_phonebook_record(fx.directory(2, false), id));
  EXPECT_TRUE(verify_phonebook_record(fx.directory(2, true), id));
  // The signatures are all good here; the records just name another identity.
  EXPECT_FALSE(verify_phonebook_record(fx.directory(2, true), public_key_of(fx.device_b)));
  // A directory with neither head nor pointers is accepted, while pointers without a head are
  // refused below.
  EXPECT_TRUE(verify_phonebook_record(PhonebookDirectory{}, id));
}

TEST(Phonebook, DirectoryFailures) {
  const Fixture fx;
  const KeyView32 id = public_key_of(fx.identity);
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the fixture is passed in as
    // an argument.
    void (*change)(PhonebookDirectory&, const Fixture&);
  };
  const Case cases[] = {
      {"head counts 3, lists 2", [](PhonebookDirectory& d, const Fixture& x) { d = x.directory(3, false); }},
      {"pointers out of order", [](PhonebookDirectory& d, const Fixture&) { std::swap(d.pointers[0], d.pointers[1]); }},
      {"pointers without a head", [](PhonebookDirectory& d, const Fixture&) { d.head.reset(); }},
      {"head blob missing", [](PhonebookDirectory& d, const Fixture&) { d.eggs.erase(phonebook_eggs_digest(*phonebook_lookup(d.eggs, *d.head))); }},
      {"pointer blob missing", [](PhonebookDirectory& d, const Fixture&) { d.eggs.erase(phonebook_eggs_digest(*phonebook_lookup(d.eggs, d.pointers[1]))); }},
      {"head of kind 2", [](PhonebookDirectory& d, const Fixture&) { (*d.head)[0] = kRecordPointer; }},
      {"count changed", [](PhonebookDirectory& d, const Fixture&) { (*d.head)[f::kIdentityStamp] ^= 1; }},
      {"departing key changed", [](PhonebookDirectory& d, const Fixture&) { (*d.head)[f::kDepartingKey] ^= 1; }},
      {"pointer stamp changed", [](PhonebookDirectory& d, const Fixture&) { d.pointers[1][f::kPointerStamp] ^= 1; }},
      {"pointer device changed", [](PhonebookDirectory& d, const Fixture&) { d.pointers[1][f::kPointerDevice + 31] ^= 1; }},
      {"pointer for another identity",
       [](PhonebookDirectory& d, const Fixture& x) {
         // The pointer is properly signed, has the right position and keeps its blob in d.eggs, so
         // only its identity key is out of place.
         Fixture other;
         other.identity = key_pair(9);
         d.pointers[1] = other.pointer(1, x.device_b, x.device_a, d.eggs);
       }},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh directory that verifies before the change, so no case affects the
    // next.
    PhonebookDirectory d = fx.directory(2, true);
    c.change(d, fx);
    EXPECT_FALSE(verify_phonebook_record(d, id)) << c.what;
  }
}

// A departing key of zeros needs no depart signature, but the blob must still hold
// two lists.
TEST(Phonebook, HeadBlobNeedsTwoListsWithoutDepartingKey) {
  const Fixture fx;
  PhonebookDirectory d = fx.directory(2, false);
  const base::Bytes* blob = phonebook_lookup(d.eggs, *d.head);
  ASSERT_NE(blob, nullptr);
  ASSERT_EQ(blob->size() - 2, 2 + 1 + 5 + 64u) << "count list, then an empty list";
  // Cuts the two length bytes of the empty second list and leaves the signed count list whole.
  const base::Bytes one_list(blob->begin(), blob->end() - 2);
  // The head and the map both get the new digest, so the blob is found and matches; what fails is
  // the missing second list.
  put(*d.head, f::kDirectoryDigest, phonebook_eggs_digest(one_list));
  d.eggs[phonebook_eggs_digest(one_list)] = one_list;
  EXPECT_FALSE(verify_phonebook_record(d, public_key_of(fx.identity)));
}

TEST(Phonebook, RecordKeys) {
  PhonebookRecord address{}, pointer{};
  address[0] = kRecordAddress;
  address[1] = 0xAA;
  address[37] = 0x11;
  pointer[0] = kRecordPointer;
  pointer[1] = 0x22;
  pointer[37] = 0xBB;
  const PhonebookRecord records[] = {address, pointer};
  // The key comes from byte 1 of an address record and byte 37 of a pointer, the device key in
  // both. The values 0x11 and 0x22 would show up if the offsets were mixed.
  const auto keys = phonebook_record_keys(records);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0][0], 0xAA);
  EXPECT_EQ(keys[1][0], 0xBB);
}

}  // namespace
}  // namespace zemk
