// The registry, fetch and put tasks against the in-process discovery service.

#include <gtest/gtest.h>

#include "base/format.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/section.hpp"
#include "registry_world.hpp"

namespace qorvat::network {
namespace {

using testing::PhonebookLogTest;
using testing::RegistryWorld;
using zemk::testing::FakeZemkService;
namespace f = zemk::record_field;

// One record the service took: a slot (index and device) or a count.
struct Write {
  // Decides how number is to be read, and whether device is set.
  std::uint8_t kind = 0;
  std::uint32_t number = 0;  // slot index, or the count
  PhonebookKey device{};     // zero for a count
  friend bool operator==(const Write&, const Write&) = default;
};

Write slot(std::uint32_t index, const PhonebookKey& device) { return {zemk::kRecordPointer, index, device}; }
Write count(std::uint32_t n) { return {zemk::kRecordIdentity, n, {}}; }

// Reduces the writes to what the tests compare, in the order the service lists them. Anything that
// is not a pointer record is read as a count, so a new record kind in the registry would need its
// own branch here. Both numbers are little-endian 32-bit values at different offsets.
std::vector<Write> writes_of(const FakeZemkService& service) {
  std::vector<Write> out;
  for (const auto& w : service.phonebook_writes()) {
    Write x;
    x.kind = w.record[0];
    if (x.kind == zemk::kRecordPointer) {
      x.number = base::load_u32_le(w.record.data() + f::kPosition);
      std::copy_n(w.record.begin() + f::kPointerDevice, 32, x.device.begin());
    } else {
      // The device stays zero, which is what count() builds, so the defaulted comparison can cover
      // the whole struct.
      x.number = base::load_u32_le(w.record.data() + f::kDeviceCount);
    }
    out.push_back(x);
  }
  return out;
}

using RegistryTask = PhonebookLogTest;

// Each case plants a registry, runs the registry task, compares the writes and the log line,
// fetches the result, and runs the task once more to see that it has settled.
TEST_F(RegistryTask, WritesTheSmallestChangeAndTheRegistryThenNamesTheMembers) {
  // The values double as indices into RegistryWorld::keys, so A is 0 and E is 4.
  enum { A, B, C, D, E };
  struct Case {
    const char* what;
    std::vector<int> registered;
    // Empty means that no count record was planted, which is not the same as a count of 0.
    std::optional<std::uint32_t> registered_count;
    std::vector<int> members;
    std::vector<std::pair<std::uint32_t, int>> slots;  // written: index, device
    std::optional<std::uint32_t> count;                // written count
    std::vector<int> afterwards;                       // the devices a fetch then lists
  };
  // In the last case three members remain, so slots 0 to 2 matter. A keeps slot 0, while slots 1
  // and 2 are vacated by B and C. The devices beyond the new count move in from the end: E from
  // slot 4 goes to slot 1, then D from slot 3 to slot 2. That is two slot writes and the count 3,
  // and a fetch lists A, E, D in slot order, not in member order. With no members left, a count of
  // 0 is enough and the slots are not touched.
  const Case cases[] = {
      {"empty registry, three members", {}, std::nullopt, {A, B, C}, {{0, A}, {1, B}, {2, C}}, 3, {A, B, C}},
      {"B left: the last device takes its slot", {A, B, C}, 3, {A, C}, {{1, C}}, 2, {A, C}},
      {"nothing changed", {A, B}, 2, {A, B}, {}, std::nullopt, {A, B}},
      {"the count was never written", {A, B}, std::nullopt, {A, B}, {}, 2, {A, B}},
      {"no members left", {A, B}, 2, {}, {}, 0, {}},
      {"B and C left", {A, B, C, D, E}, 5, {A, D, E}, {{1, E}, {2, D}}, 3, {A, E, D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    // A new world for each case, because stored records and the list of writes would otherwise
    // carry over.
    RegistryWorld w;
    auto keys_of = [&](const std::vector<int>& v) {
      std::vector<PhonebookKey> out;
      for (int i : v) out.push_back(w.keys[static_cast<std::size_t>(i)]);
      return out;
    };
    // Planting stores the records at the service directly and does not show up among its writes,
    // so the comparison below sees only what the task wrote.
    w.plant(keys_of(c.registered), c.registered_count);
    const std::vector<PhonebookKey> members = keys_of(c.members);
    w.run(phonebook_registry_task(w.env(), members, std::make_shared<zemk::DeviceSigner>(w.devices[A]), w.hp));

    std::vector<Write> want;
    for (const auto& [index, device] : c.slots) want.push_back(slot(index, w.keys[static_cast<std::size_t>(device)]));
    // The comparison is by sequence, so it also fixes the order: slots first, count last. When a
    // registry grows, a count written first would cover slots that are not filled yet.
    if (c.count) want.push_back(count(*c.count));
    EXPECT_EQ(writes_of(w.service), want);
    const auto converged = lines("PHONEBOOK: primary registry converged");
    // A pass with nothing to write logs no line at all, not a line with 0/0.
    if (want.empty()) {
      EXPECT_TRUE(converged.empty());
    } else {
      EXPECT_EQ(converged, std::vector<std::string>{base::format(
                               "PHONEBOOK: primary registry converged \u2014 {}/{} record(s) written for a {}-device fold",
                               want.size(), want.size(), members.size())});
    }
    auto fetched = w.run(phonebook_fetch_task(w.env(), w.hp));
    ASSERT_TRUE(fetched) << fetched.error().display();
    // The count bounds what is listed. After B leaves A, B, C, slot 2 still holds C, but the count
    // of 2 keeps it from appearing twice.
    EXPECT_EQ(zemk::phonebook_record_keys(fetched->slots), keys_of(c.afterwards));

    // Converged: the next pass over the same members finds nothing to write,
    // whatever stale slots a shrink left beyond the count.
    w.run(phonebook_registry_task(w.env(), members, std::make_shared<zemk::DeviceSigner>(w.devices[A]), w.hp));
    // The list of writes runs on over both passes, so being equal to want again means that the
    // second pass added nothing.
    EXPECT_EQ(writes_of(w.service), want);
  }
}

TEST_F(RegistryTask, ACountRecordCarriesAnEmptySecondEggList) {
  RegistryWorld w;
  w.run(phonebook_registry_task(w.env(), {w.keys[0]}, std::make_shared<zemk::DeviceSigner>(w.devices[0]), w.hp));
  const auto written = w.service.phonebook_writes();
  // One member in an empty registry needs slot 0 and then the count, so the count record is at
  // index 1.
  ASSERT_EQ(written.size(), 2u);
  const base::Bytes& eggs = written[1].eggs;
  ASSERT_EQ(written[1].record[0], zemk::kRecordIdentity);
  ASSERT_GE(eggs.size(), 2u);
  // The empty list is still present in the blob, as two closing zero bytes. The digest below is
  // taken over the whole blob, so leaving them out would change it.
  EXPECT_EQ(eggs[eggs.size() - 2], 0);
  EXPECT_EQ(eggs[eggs.size() - 1], 0);
  // The record holds the blob's digest.
  const auto digest = zemk::phonebook_eggs_digest(eggs);
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), written[1].record.begin() + f::kDirectoryDigest));
}

TEST_F(RegistryTask, RecordsSignedUnderADeclaredKeySetAreReadBack) {
  // The chain declares Ed25519 and Falcon-512 for A: its records carry both
  // eggs, and the fetch checks both under A's key set.
  RegistryWorld w;
  // Must come before the signer is copied into the shared pointer below, because it replaces
  // devices[0] with one that holds both keys.
  w.declare_falcon(0);
  w.run(phonebook_registry_task(w.env(), {w.keys[0], w.keys[1]}, std::make_shared<zemk::DeviceSigner>(w.devices[0]),
                                w.hp));
  const auto written = w.service.phonebook_writes();
  ASSERT_EQ(written.size(), 3u);
  // Two bytes stand ahead of the first list in the blob, so parsing starts at offset 2.
  auto first_list = qxd::parse_egg_list(base::ByteView(written[0].eggs).subspan(2));
  ASSERT_TRUE(first_list);
  ASSERT_EQ(first_list->size(), 2u);
  EXPECT_EQ((*first_list)[1].scheme, zemk::kSchemeFalcon512);
  auto fetched = w.run(phonebook_fetch_task(w.env(), w.hp));
  ASSERT_TRUE(fetched) << fetched.error().display();
  EXPECT_EQ(zemk::phonebook_record_keys(fetched->slots), (std::vector<PhonebookKey>{w.keys[0], w.keys[1]}));
}

TEST_F(RegistryTask, ARefusedWriteIsSkippedAndTheLineCountsTrueWrites) {
  RegistryWorld w;
  // Hits the first put, which is slot 0. Four records are due, three slots and the count. The task
  // goes on after the refusal, so the log says 3/4 and the service holds slots 1 and 2 and the
  // count.
  w.service.refuse_next("pb_put", "banned", "slow down");
  w.run(phonebook_registry_task(w.env(), {w.keys[0], w.keys[1], w.keys[2]},
                                std::make_shared<zemk::DeviceSigner>(w.devices[0]), w.hp));
  EXPECT_EQ(lines("PHONEBOOK: registry write skipped"),
            std::vector<std::string>{"PHONEBOOK: registry write skipped (rejected: banned: slow down)"});
  EXPECT_EQ(lines("PHONEBOOK: primary registry converged"),
            std::vector<std::string>{
                "PHONEBOOK: primary registry converged \u2014 3/4 record(s) written for a 3-device fold"});
  EXPECT_EQ(writes_of(w.service), (std::vector<Write>{slot(1, w.keys[1]), slot(2, w.keys[2]), count(3)}));
}

TEST_F(RegistryTask, AFailedFetchRewritesEverySlotAndTheCount) {
  RegistryWorld w;
  w.plant({w.keys[0], w.keys[1]}, 2);
  // The planted registry already matches the members and would need no write. With the fetch
  // failing, the task cannot know that and writes everything as for an empty registry.
  w.service.inject(FakeZemkService::Fault::unavailable, "pb_devices");
  w.run(phonebook_registry_task(w.env(), {w.keys[0], w.keys[1]}, std::make_shared<zemk::DeviceSigner>(w.devices[0]),
                                w.hp));
  EXPECT_EQ(writes_of(w.service), (std::vector<Write>{slot(0, w.keys[0]), slot(1, w.keys[1]), count(2)}));
}

using FetchTask = PhonebookLogTest;

TEST_F(FetchTask, RepliesThatHoldNoRegistry) {
  RegistryWorld w;
  const base::Bytes short_rec(255, 2);
  struct Case {
    const char* what;
    std::function<qxd::QxdSection()> section;
    bool ok;
  };
  // A wrong section name fails the whole fetch. A record of the wrong length inside the right
  // section is only dropped, which leaves a valid registry with no slots and no count.
  const Case cases[] = {
      {"another section", [] { return qxd::QxdSection("pb_rec"); }, false},
      {"a 255-byte record", [&] {
         qxd::QxdSection s("pb_devices");
         s.add_value("rec", qxd::QxdType::v('r', short_rec));
         return s;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.service.on("pb_devices", [&](FakeZemkService& s, const zemk::testing::ServiceRequest&) { return s.reply(c.section()); });
    auto got = w.run(phonebook_fetch_task(w.env(), w.hp));
    if (!c.ok) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), PhonebookError::no_record());
    } else {
      ASSERT_TRUE(got) << got.error().display();
      EXPECT_TRUE(got->slots.empty());
      EXPECT_FALSE(got->count);
    }
  }
}

TEST_F(FetchTask, RecordsSignedOutsideTheFleetFailVerification) {
  // Signatures that hold by a key the identity's fleet does not list: a stranger naming devices.
  RegistryWorld w;
  // Added after the constructor stored the fleet chain, so this sixth device, at index 5, is one
  // the fleet does not list.
  w.devices.push_back(zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(base::testing::filled(0x99))));
  const PhonebookKey stranger = w.devices.back().ed25519_public_key();
  struct Case {
    const char* what;
    std::size_t signer;
    bool ok;
  };
  // Both cases name the stranger in slot 1. What decides is who signed the records, not which
  // devices they name: A may list a device from outside the fleet.
  const Case cases[] = {{"a member signed", 0, true}, {"a stranger signed", 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.plant({w.keys[0], stranger}, 2, c.signer);
    auto got = w.run(phonebook_fetch_task(w.env(), w.hp));
    if (c.ok) {
      ASSERT_TRUE(got) << got.error().display();
      EXPECT_EQ(zemk::phonebook_record_keys(got->slots), (std::vector<PhonebookKey>{w.keys[0], stranger}));
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), PhonebookError::bad_record());
      EXPECT_EQ(phonebook_error_text(got.error()), "record failed verification");
    }
  }
  // Without a fleet at the service nobody's signature counts.
  w.plant({w.keys[0]}, 1, 0);
  // The planted records are properly signed by A, but with no fleet to check the signer against,
  // the fetch refuses them.
  w.service.refuse_next("fleet_get", "not_found");
  auto got = w.run(phonebook_fetch_task(w.env(), w.hp));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), PhonebookError::bad_record());
}

TEST_F(FetchTask, AnAddressRecordCountsOnlyForADeviceOfTheRegistry) {
  RegistryWorld w;
  w.plant({w.keys[0], w.keys[2]}, 2);
  const auto of_a = address_record(w.hp, SocketAddr::v4({203, 0, 113, 7}, 4383), std::nullopt, 5,
                                   RecordSigner{&w.devices[0], 1});
  // B is no device of the registry; C's record names another identity.
  const auto of_b = address_record(w.hp, SocketAddr::v4({203, 0, 113, 8}, 4383), std::nullopt, 5,
                                   RecordSigner{&w.devices[1], 1});
  const auto foreign = address_record(base::testing::filled(0x04), SocketAddr::v4({203, 0, 113, 9}, 4383),
                                      std::nullopt, 5, RecordSigner{&w.devices[2], 1});
  for (const SignedPhonebookRecord* r : {&of_a, &of_b, &foreign}) {
    // All three are stored under w.hp, so the foreign record does reach the fetch and has to be
    // sorted out there by the identity it names.
    w.service.store_registry_record(w.hp, r->record, r->eggs);
  }
  auto got = w.run(phonebook_fetch_task(w.env(), w.hp));
  ASSERT_TRUE(got) << got.error().display();
  // Address records that do not belong are left out silently, whereas slot records with a bad
  // signer fail the fetch as a whole.
  EXPECT_EQ(got->addresses, std::vector<zemk::PhonebookRecord>{of_a.record});
}

}  // namespace
}  // namespace qorvat::network
