/*
 * Checks how saving a contact updates two things in the vault: the contact's own state record and
 * one shared list, of contacts or of siblings. The list is read, changed and written back, so the
 * tests concentrate on what may go wrong in between: a failed read, bytes that do not parse, and
 * another save at the same moment. Request counts from the vault's service show whether a list was
 * written at all, and reopening over the same store shows what really lasted. A list observer
 * forces the risky interleaving instead of hoping for it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "base/testing/bytes.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/contact_state.hpp"
#include "yelb/contexts.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::storage {
namespace {

using base::testing::filled;

// The cast wraps the sums to a byte, so n + 200 starts over at 0 from n = 56. The numbers used
// here stay below that and give distinct keys and hashes.
types::Contact friend_contact(std::uint8_t n) {
  types::Contact c;
  c.id = filled(n);
  c.identity_key = filled(static_cast<std::uint8_t>(n + 100));
  c.identity_hash = filled(static_cast<std::uint8_t>(n + 200));
  c.identity_signature.fill(n);
  c.published_name = "friend";
  return c;
}

// Shares id and identity key with the friend of the same number, so both use one state record; the
// pubkey, n + 50, is what the sibling list stores.
types::Contact sibling_contact(std::uint8_t n, bool with_key = true) {
  types::Contact c = friend_contact(n);
  c.sibling = true;
  if (with_key) c.pubkey = filled(static_cast<std::uint8_t>(n + 50));
  return c;
}

struct ContactsTest : ::testing::Test {
  void SetUp() override { open(); }
  void open() {
    // Lets go of the old handle before a new one is opened over the same store. The stored data
    // stays, while the new service starts with no seen requests and no planned faults.
    h = {};
    h = yelb::open_memory_vault(store);
    ASSERT_TRUE(h.vault->set_identity(seed));
  }
  // The lists belong to the identity, so they are keyed by its seed, unlike state records, which
  // are keyed by the contact's identity key.
  yelb::EntryKey list_key(std::string_view name) const { return yelb::record_entry_key(name, seed); }
  // Write requests that touched `key`.
  std::size_t writes_to(const yelb::EntryKey& key) const {
    std::size_t n = 0;
    for (const auto& r : h.service->seen()) {
      // A request may carry several writes, so each of them is compared with the key.
      n += std::count_if(r.writes.begin(), r.writes.end(), [&](const yelb::VaultWrite& w) { return w.key == key; });
    }
    return n;
  }
  std::vector<yelb::ContactListEntry> contact_rows() { return *yelb::load_contact_list(*h.vault); }

  std::array<std::uint8_t, 32> seed = filled(0x5E);
  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
};

TEST_F(ContactsTest, SavingTwiceWritesTheListOnce) {
  const auto c = friend_contact(1);
  ASSERT_TRUE(save_contact(c, *h.vault));
  ASSERT_TRUE(save_contact(c, *h.vault));
  // The state record is written on each save, but the list only when its row would change.
  EXPECT_EQ(writes_to(yelb::record_entry_key("state", c.identity_key)), 2u);
  EXPECT_EQ(writes_to(list_key("contacts")), 1u);
  ASSERT_EQ(contact_rows().size(), 1u);
  EXPECT_EQ(contact_rows()[0], (yelb::ContactListEntry{c.identity_signature, c.identity_hash, c.identity_key}));

  // The record reads back.
  auto stored = h.vault->get(yelb::record_entry_key("state", c.identity_key));
  types::Contact back;
  ASSERT_TRUE(types::decode_contact_state(back, **stored).has_value());
  EXPECT_EQ(back.published_name, "friend");
}

TEST_F(ContactsTest, ChangedPinReplacesTheRowInPlace) {
  ASSERT_TRUE(save_contact(friend_contact(1), *h.vault));
  ASSERT_TRUE(save_contact(friend_contact(2), *h.vault));
  auto changed = friend_contact(1);
  // The same contact with another signature: its row has to be replaced where it stands, not added
  // a second time at the end.
  changed.identity_signature.fill(0xEE);
  ASSERT_TRUE(save_contact(changed, *h.vault));
  auto rows = contact_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].signature[0], 0xEE);
  EXPECT_EQ(rows[1].handle_proof, friend_contact(2).identity_hash);
}

TEST_F(ContactsTest, SiblingsGoToTheSiblingList) {
  ASSERT_TRUE(save_contact(sibling_contact(1, false), *h.vault));
  // Without a pubkey there is nothing to put in the sibling list, yet the save itself succeeds.
  EXPECT_EQ(writes_to(list_key("siblings")), 0u);
  ASSERT_TRUE(save_contact(sibling_contact(2), *h.vault));
  ASSERT_TRUE(save_contact(sibling_contact(2), *h.vault));
  ASSERT_TRUE(save_contact(sibling_contact(3), *h.vault));
  // Three saves with a pubkey make two writes, because the second save of sibling 2 changes
  // nothing.
  EXPECT_EQ(writes_to(list_key("siblings")), 2u);
  // The ids are the pubkeys, 2 + 50 and 3 + 50, in the order of saving.
  EXPECT_EQ(*yelb::load_sibling_list(*h.vault), (std::vector<yelb::ListId>{filled(52), filled(53)}));
  EXPECT_TRUE(contact_rows().empty());
}

// A list that cannot be read is never rewritten: the error comes back and the
// other contacts stay.
TEST_F(ContactsTest, ReadErrorLeavesTheListAlone) {
  ASSERT_TRUE(save_contact(friend_contact(1), *h.vault));
  ASSERT_TRUE(save_contact(sibling_contact(2), *h.vault));
  const auto before = store->snapshot();
  for (bool sibling : {false, true}) {
    SCOPED_TRACE(sibling);
    // A cached list would let the save go on without a read, and the planned fault would never be
    // met.
    open();  // a fresh handle: nothing cached
    h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "disk read failed"));
    auto r = save_contact(sibling ? sibling_contact(3) : friend_contact(3), *h.vault);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().text.find("disk read failed"), std::string::npos) << r.error().text;
    // The count starts at zero with the new handle, so it covers this one save.
    EXPECT_EQ(writes_to(list_key(sibling ? "siblings" : "contacts")), 0u);
  }
  open();
  // Here the request gets no answer at all, which has to stop the save just like an error does.
  h.service->plan(yelb::Fault::vanish(yelb::RequestKind::get));
  auto gone = save_contact(friend_contact(4), *h.vault);
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().text, yelb::kThreadGone);
  open();
  // Compares the raw entries with the snapshot, so even a rewrite that changed the stored bytes
  // would show.
  EXPECT_EQ(store->get(list_key("contacts")), before.at(list_key("contacts")));
  EXPECT_EQ(store->get(list_key("siblings")), before.at(list_key("siblings")));
}

// Only a list that is there but does not parse is rebuilt, after its bytes are kept.
TEST_F(ContactsTest, UnparsableListIsKeptAsideThenRebuilt) {
  const base::Bytes damaged = {'[', '(', 0x01, 0x02};
  ASSERT_TRUE(h.vault->put(list_key("contacts"), damaged));
  ASSERT_TRUE(h.vault->put(list_key("siblings"), damaged));
  ASSERT_TRUE(save_contact(friend_contact(1), *h.vault));
  ASSERT_TRUE(save_contact(sibling_contact(2), *h.vault));
  EXPECT_EQ(contact_rows().size(), 1u);
  EXPECT_EQ(yelb::load_sibling_list(*h.vault)->size(), 1u);
  // The copy has to be exact, as it is the last trace of the old list once the rebuilt one has
  // taken its place.
  EXPECT_EQ(**h.vault->get(list_key(kUnreadableContacts)), damaged);
  EXPECT_EQ(**h.vault->get(list_key(kUnreadableSiblings)), damaged);

  // When the bytes cannot be kept aside, nothing is rewritten.
  open();
  ASSERT_TRUE(h.vault->put(list_key("contacts"), damaged));
  // Planned after the damaged list has been put in place, so that put does not use up the one that
  // is let through.
  h.service->plan(yelb::Fault::error(yelb::RequestKind::put, "disk full", 1));  // after the state entry
  ASSERT_FALSE(save_contact(friend_contact(3), *h.vault).has_value());
  // The damaged list still stands, as replacing it without a copy would lose its bytes for good.
  EXPECT_EQ(**h.vault->get(list_key("contacts")), damaged);
}

TEST_F(ContactsTest, ConcurrentSavesKeepEveryContact) {
  constexpr int kThreads = 6, kEach = 6;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Numbers 0 to 35, each used by one thread only: thread 2 with i = 3 saves 15. A lost
        // update would therefore show as a missing row.
        const auto n = static_cast<std::uint8_t>(t * kEach + i);
        EXPECT_TRUE(save_contact(friend_contact(n), *h.vault));
        EXPECT_TRUE(save_contact(sibling_contact(n), *h.vault));
      }
    });
  }
  for (auto& t : threads) t.join();
  // 6 * 6 = 36 rows are expected in each list; fewer would mean that one save overwrote another's
  // change.
  EXPECT_EQ(contact_rows().size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(yelb::load_sibling_list(*h.vault)->size(), static_cast<std::size_t>(kThreads * kEach));
}

// Holds the first save at the point where it has read its list and starts the
// second on another thread; the first goes on only once the second has met the
// held lock, read the list itself (which would lose one of the two) or ended
// without meeting the lock.
class Interleaver final : public ListUpdateObserver {
 public:
  // Registers itself for all list updates in the process, so it has to exist before the first save
  // starts.
  explicit Interleaver(std::function<void()> second) : second_(std::move(second)) { observe_list_updates(this); }
  // The join comes first, because the second save may still report to this object; only then can
  // the observer be taken away.
  ~Interleaver() override {
    if (thread_.joinable()) thread_.join();
    observe_list_updates(nullptr);
  }

  // Reported by a save that finds the list locked. Here that is the second one, and the event is
  // what lets the first go on.
  void waiting(std::string_view list) override { record("waits for " + std::string(list)); }
  // The first call comes from the first save, which is then held here; a later call comes from the
  // second and is just noted.
  void read(std::string_view list) override {
    std::unique_lock lock(mu_);
    if (started_) {
      // record() takes the same mutex, which is not recursive, so keeping it locked here would
      // hang.
      lock.unlock();
      record("reads " + std::string(list));
      return;
    }
    started_ = true;
    // The thread starts while this one holds the mutex, so whatever it reports has to wait until
    // the wait below releases it.
    thread_ = std::thread([this] {
      second_();
      std::lock_guard ended(mu_);
      // Without this flag, a second save that ended without any event would leave the first
      // waiting forever.
      second_ended_ = true;
      seen_.notify_all();
    });
    // The condition is checked before sleeping and after each wake-up, so an early event is not
    // missed and a stray wake-up does no harm.
    seen_.wait(lock, [&] { return !events_.empty() || second_ended_; });
  }

  // What the second did, in order, once it has finished.
  std::vector<std::string> events() {
    // Joining first makes the list complete; while the second is still running, events could be
    // missing.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mu_);
    return events_;
  }

 private:
  void record(std::string event) {
    std::lock_guard lock(mu_);
    events_.push_back(std::move(event));
    seen_.notify_all();
  }

  std::function<void()> second_;
  std::mutex mu_;
  std::condition_variable seen_;
  bool started_ = false;
  bool second_ended_ = false;
  std::vector<std::string> events_;
  std::thread thread_;
};

// Each case holds the first save after its read and lets the second change the same list. "Waits"
// before "reads" proves that the second read the list only after the first was done with it.
TEST_F(ContactsTest, ASaveWaitsForTheListAnotherSaveHasRead) {
  using Rows = std::vector<yelb::ContactListEntry>;
  auto row = [](const types::Contact& c) {
    return yelb::ContactListEntry{c.identity_signature, c.identity_hash, c.identity_key};
  };
  auto pubkeys = [](std::initializer_list<types::Contact> cs) {
    std::vector<std::array<std::uint8_t, 32>> out;
    for (const auto& c : cs) out.push_back(*c.pubkey);
    return out;
  };
  struct Case {
    const char* what;
    types::Contact first;
    std::function<void(yelb::DeviceVault&)> second;
    std::vector<std::string> events;
    std::function<void(ContactsTest&)> check;
  };
  // The third case replaces the whole list without reading it, so it has one event, and the first
  // save's row is gone because the replacement comes last.
  const Case cases[] = {
      {"two friends", friend_contact(1),
       [](yelb::DeviceVault& v) { EXPECT_TRUE(save_contact(friend_contact(2), v)); },
       {"waits for contacts", "reads contacts"},
       [&](ContactsTest& t) { EXPECT_EQ(t.contact_rows(), (Rows{row(friend_contact(1)), row(friend_contact(2))})); }},
      {"two siblings", sibling_contact(1),
       [](yelb::DeviceVault& v) { EXPECT_TRUE(save_contact(sibling_contact(2), v)); },
       {"waits for siblings", "reads siblings"},
       [&](ContactsTest& t) {
         EXPECT_EQ(*yelb::load_sibling_list(*t.h.vault), pubkeys({sibling_contact(1), sibling_contact(2)}));
       }},
      {"a friend, then the whole list", friend_contact(1),
       [&](yelb::DeviceVault& v) { EXPECT_TRUE(write_contact_list(v, {row(friend_contact(2))})); },
       {"waits for contacts"},
       [&](ContactsTest& t) { EXPECT_EQ(t.contact_rows(), (Rows{row(friend_contact(2))})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new store for each case, so the rows of one do not turn up in the next.
    store = std::make_shared<yelb::MemoryStore>();
    open();
    {
      // The inner block ends the observer, and with it the second thread, before the lists are
      // checked.
      Interleaver interleave([&] { c.second(*h.vault); });
      EXPECT_TRUE(save_contact(c.first, *h.vault));
      EXPECT_EQ(interleave.events(), c.events);
    }
    c.check(*this);
  }
}

TEST_F(ContactsTest, TheListJobWritesTheRowsItCarries) {
  for (const types::Contact& c : {friend_contact(1), sibling_contact(2), friend_contact(3)}) {
    ASSERT_TRUE(save_contact(c, *h.vault));
  }
  // Three saves but two rows, since the sibling is not in this list; row 1 is therefore friend 3.
  ASSERT_EQ(contact_rows().size(), 2u);
  // The job is made and run at once. It replaces the list with its single row and does not merge
  // it with what is stored.
  persist_contact_list_job(h.vault, {contact_rows()[1]})();
  ASSERT_EQ(contact_rows().size(), 1u);
  EXPECT_EQ(contact_rows()[0].handle_proof, friend_contact(3).identity_hash);
}

}  // namespace
}  // namespace qorvat::storage
