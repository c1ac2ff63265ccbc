// Documents and records other devices send: key bundles, succession records and
// phonebook records with their eggs. The first byte picks the reader. What decodes
// is written again and reads back the same; checks on garbage only say no.

#include "harness.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "zemk/key_bundle.hpp"
#include "zemk/phonebook.hpp"
#include "zemk/succession.hpp"
#include "zemk/tests/fleet_chain_util.hpp"

namespace {

// The values are the first byte of an input modulo kReaders, which must stay last to count the
// readers. A byte of 4 gives 4 % 3 = 1, the succession reader. Reordering them changes what
// existing inputs test.
enum : std::uint8_t { kKeyBundle, kSuccession, kPhonebook, kReaders };

void key_bundle(base::ByteView bytes) {
  auto bundle = zemk::parse_key_bundle(bytes);
  if (!bundle) return;
  auto again = zemk::parse_key_bundle(bundle->encode());
  fuzz::check(again.has_value() && *again == *bundle, "a key bundle reads back as written");
}

// The record travels as a section of a document, so the header is parsed first: its table and
// length say where the section starts.
void succession(base::ByteView bytes) {
  auto header = qxd::QxdHeader::parse(bytes);
  if (!header) return;
  auto section = qxd::QxdSection::parse_at(header->toc, bytes, header->header_length);
  if (!section) return;
  auto record = zemk::decode_succession_record(*section);
  if (!record) return;
  auto again = zemk::decode_succession_record(zemk::succession_record_section(*record));
  fuzz::check(again.has_value() && again->hp == record->hp && again->successor == record->successor &&
                  again->ops == record->ops && again->eggs == record->eggs,
              "a succession record reads back as written");
  // The genesis is taken from the record's own first operation, so the check is not turned away
  // merely for a foreign genesis. With no operations it stays zero, because front() on an empty
  // list is undefined.
  zemk::Key32 genesis{};
  if (!record->ops.empty()) genesis = zemk::fleet_op_hash(record->ops.front());
  (void)zemk::check_succession_record(*record, genesis);
}

// The input is cut at the fixed record size and what follows is the eggs. A shorter input leaves
// the end of the record zero and the eggs empty.
void phonebook(base::ByteView bytes) {
  zemk::PhonebookRecord record{};
  const std::size_t n = std::min(bytes.size(), record.size());
  std::copy_n(bytes.begin(), n, record.begin());
  const base::ByteView eggs = bytes.subspan(n);
  (void)zemk::phonebook_record_hash(record);
  (void)zemk::verify_address_record(record, eggs);
  zemk::PhonebookDirectory directory;
  directory.head = record;
  // Filed under the digest of these very bytes, so key and value in the directory agree.
  directory.eggs[zemk::phonebook_eggs_digest(eggs)] = base::Bytes(eggs.begin(), eggs.end());
  zemk::Key32 identity;
  // The identity asked for is the one the record itself carries, right after its first byte, which
  // holds the record kind.
  std::copy_n(record.begin() + 1, identity.size(), identity.begin());
  (void)zemk::verify_phonebook_record(directory, identity);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t reader = in.byte() % kReaders;
  const base::ByteView bytes = in.rest();
  switch (reader) {
    case kKeyBundle: key_bundle(bytes); break;
    case kSuccession: succession(bytes); break;
    // After the modulo only kPhonebook is left for the default.
    default: phonebook(bytes); break;
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using namespace zemk::testing;
  // Puts the reader's number in front, where the entry point takes it off again.
  auto tagged = [](std::uint8_t reader, base::ByteView rest) {
    base::Bytes b{reader};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
  };
  const zemk::DeviceSigner first = ed_device(1), second = falcon_device(2);
  const zemk::KeyBundle bundle = ed_falcon_bundle(second);
  ChainBuilder chain;
  chain.genesis(first).add(first, second, bundle);
  zemk::Key32 successor;
  successor.fill(0x5C);
  // The operations come from a built chain, while the egg is 64 filler bytes, the length of an
  // Ed25519 signature. That is enough for the read-back test, which needs the record to decode and
  // not to verify.
  const zemk::SuccessionRecord record{chain.hp, successor, chain.ops,
                                      {{key_of(first), zemk::kSchemeEd25519, base::Bytes(64, 0x0E)}}};
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.add_section(zemk::succession_record_section(record));
  zemk::PhonebookRecord identity{};
  identity[0] = zemk::kRecordIdentity;
  // A list with one egg of no bytes, not an empty list.
  const base::Bytes eggs = zemk::encode_eggs_blob(std::vector<base::Bytes>{base::Bytes{}});
  base::Bytes phonebook_record(identity.begin(), identity.end());
  // The eggs follow the record with no length between them, as phonebook() splits by size alone.
  phonebook_record.insert(phonebook_record.end(), eggs.begin(), eggs.end());
  return {
      {"key-bundle", tagged(kKeyBundle, bundle.encode())},
      {"succession", tagged(kSuccession, *std::move(b).build())},
      {"phonebook-identity", tagged(kPhonebook, phonebook_record)},
  };
}

}  // namespace fuzz
