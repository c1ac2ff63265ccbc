// Records of the application read back from the vault: a contact's stored state,
// a friendship's chains, the named contact and sibling lists and a blob manifest.
// The first byte picks the reader. What decodes is written again and reads back
// the same.

#include "base/clock.hpp"
#include "harness.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/types/contact_state.hpp"
#include "yelb/named_lists.hpp"

namespace {

using namespace qorvat::types;

// Goes through decode, encode, decode and encode, then compares the two encodings. The input is
// not compared with them, so bytes that decode without being in the writer's own form are allowed.
void contact(base::ByteView bytes) {
  Contact c;
  if (!decode_contact_state(c, bytes)) return;
  auto once = encode_contact_state(c);
  fuzz::check(once.has_value(), "a decoded contact is written", once ? "" : once.error().text);
  // A fresh Contact, so that nothing left over from c can hide a field the writer dropped.
  Contact again;
  fuzz::check(decode_contact_state(again, *once).has_value(), "a written contact reads back");
  auto twice = encode_contact_state(again);
  fuzz::check(twice.has_value() && *twice == *once, "a contact reads back as written");
}

void chains(base::ByteView bytes) {
  // Both encodings use this one clock, which nothing here advances, so the time cannot make them
  // differ.
  base::ManualClock clock;
  auto read = decode_friendship_chains(bytes, clock);
  if (!read) return;
  auto once = encode_friendship_chains(*read, clock);
  fuzz::check(once.has_value(), "decoded chains are written", once ? "" : once.error());
  auto again = decode_friendship_chains(*once, clock);
  fuzz::check(again.has_value(), "written chains read back", again ? "" : again.error());
  auto twice = encode_friendship_chains(*again, clock);
  fuzz::check(twice.has_value() && *twice == *once, "chains read back as written");
}

void contact_list(base::ByteView bytes) {
  auto entries = yelb::decode_contact_list(bytes);
  if (!entries) return;
  auto once = yelb::encode_contact_list(*entries);
  fuzz::check(once.has_value(), "a decoded contact list is written");
  auto again = yelb::decode_contact_list(*once);
  // Compares the decoded entries instead of a second encoding, unlike the contact and chains
  // readers.
  fuzz::check(again.has_value() && *again == *entries, "a contact list reads back as written");
}

void sibling_list(base::ByteView bytes) {
  auto keys = yelb::decode_sibling_list(bytes);
  if (!keys) return;
  auto once = yelb::encode_sibling_list(*keys);
  fuzz::check(once.has_value(), "a decoded sibling list is written");
  auto again = yelb::decode_sibling_list(*once);
  fuzz::check(again.has_value() && *again == *keys, "a sibling list reads back as written");
}

void blob_manifest(base::ByteView bytes) {
  auto manifest = qorvat::storage::decode_blob_manifest(bytes);
  if (!manifest) return;
  const base::Bytes once = qorvat::storage::encode_blob_manifest(*manifest);
  // Stricter than the other readers, because the output must equal the input itself. The
  // four-iterator form also compares lengths, so a decoder that accepted trailing bytes or a
  // second spelling of the same manifest would fail here.
  fuzz::check(std::equal(once.begin(), once.end(), bytes.begin(), bytes.end()),
              "a blob manifest is written as it was read");
}

// These values are the first byte of the corpus inputs, so reordering them would send existing
// files to other readers. kReaders must stay last because it is the count.
enum : std::uint8_t { kChains, kContact, kContactList, kSiblingList, kBlobManifest, kReaders };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  // Any byte value picks a reader: 7 gives 7 % 5 = 2, the contact list. Adding a reader changes
  // this mapping for bytes of 5 and above, while 0 to 4 keep theirs.
  const std::uint8_t reader = in.byte() % kReaders;
  const base::ByteView bytes = in.rest();
  switch (reader) {
    case kChains: chains(bytes); break;
    case kContact: contact(bytes); break;
    case kContactList: contact_list(bytes); break;
    case kSiblingList: sibling_list(bytes); break;
    // Takes kBlobManifest, and would also take a new reader that was given no case of its own.
    default: blob_manifest(bytes); break;
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  auto filled = [](std::uint8_t v) {
    Id32 a;
    a.fill(v);
    return a;
  };
  // Puts the enum value in front as the picking byte; being below kReaders, it comes through the
  // modulo unchanged.
  auto tagged = [](std::uint8_t reader, base::ByteView rest) {
    base::Bytes b{reader};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
  };
  Contact c;
  c.id = filled(1);
  c.identity_key = filled(2);
  c.trust_level = 3;
  c.friendship_id = filled(4);
  // A negative time, so the sign has to survive the round trip.
  c.added = -5;
  c.roster_updated = 77;
  // The last letter takes two bytes in UTF-8, so the name is longer in bytes than in characters.
  c.published_name = "Zo\xC3\xAB";
  base::ManualClock clock;
  FriendshipChains f = make_friendship_chains(filled(1), {filled(2), filled(3)}, filled(4), filled(5), {}, filled(6),
                                              filled(7));
  f.era_index = 3;
  f.rows_since_ratchet = 17;
  // Placed twice in the contact list seed, which therefore covers a list with equal entries.
  yelb::ContactListEntry entry;
  entry.signature.fill(0x61);
  entry.handle_proof.fill(0x62);
  entry.device_key.fill(0x63);
  qorvat::storage::BlobManifest manifest;
  // 600,000 bytes in chunks of 262,144 make two full chunks and a last one of 75,712, hence the
  // three hashes below.
  manifest.total_size = 600'000;
  manifest.chunk_size = 262'144;
  manifest.chunk_hashes = {filled(0x71), filled(0x72), filled(0x73)};
  return {
      {"contact", tagged(kContact, *encode_contact_state(c))},
      {"chains", tagged(kChains, *encode_friendship_chains(f, clock))},
      {"contact-list", tagged(kContactList, *yelb::encode_contact_list({entry, entry}))},
      {"sibling-list", tagged(kSiblingList, *yelb::encode_sibling_list({filled(0x64)}))},
      {"blob-manifest", tagged(kBlobManifest, qorvat::storage::encode_blob_manifest(manifest))},
  };
}

}  // namespace fuzz
