// The search field's add: an empty field, a handle already listed, our own
// handle, off-grid, and a search whose worker is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "base/testing/bytes.hpp"
#include "add_friend_fixture.hpp"
#include "qorvat/session/loaders.hpp"
#include "qorvat/app/protocol/pump_run.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// Calls peers::add_friend on a typed handle and checks what each outcome leaves behind: the
// handles that reached the search worker, the busy flag, the notice and header lines, the contact
// list and the log. A handle already listed, or our own while signed in, is settled on the spot;
// one typed off-grid goes to a hash thread; another becomes a search. The busy flag marks a search
// that is out, and pump_drains ends one whose worker has gone.
class AddFriend : public AddFriendFixture {};

TEST_F(AddFriend, AnEmptyFieldDoesNothingAndLogsNothing) {
  app->add_friend_busy = false;
  peers::add_friend(*app);
  EXPECT_TRUE(searched().empty());
  EXPECT_FALSE(app->add_friend_busy);
  EXPECT_TRUE(app->contacts.empty());
  EXPECT_TRUE(testing::log_lines_starting("add-friend").empty());
}

TEST_F(AddFriend, AHandleAlreadyListedIsRefusedAndLeavesTheSearchLineAndFlag) {
  app->contacts.push_back(types::init_contact_record("bluecrane", filled(0x41), filled(0x42), clock));
  // A header set beforehand shows that the refusal goes to status_notice and leaves an older
  // header line standing.
  app->header_status = ColouredLine{"earlier", 0xFF000001u};
  type("bluecrane");
  peers::add_friend(*app);
  EXPECT_TRUE(searched().empty());
  EXPECT_EQ(app->status_notice, "Already in your contacts");
  EXPECT_EQ(app->header_status->text, "earlier");
  EXPECT_FALSE(app->add_friend_busy);
  EXPECT_EQ(field(), "bluecrane");
  EXPECT_EQ(app->contacts.size(), 1u);
  EXPECT_EQ(testing::log_lines_starting("add-friend: handle already in contacts").size(), 1u);
}

TEST_F(AddFriend, OurOwnHandleSignedInIsAddedAtOnceAndLockedItIsSearched) {
  sign_in_as("amberfox", 0xA0);
  type("amberfox");
  peers::add_friend(*app);
  EXPECT_TRUE(searched().empty());
  ASSERT_EQ(app->contacts.size(), 1u);
  // No search supplies this record: the party key is derived from the handle, the identity hash is
  // the 0xA0 given at sign-in and the public key is this device's own.
  const types::Contact& self = app->contacts[0];
  EXPECT_EQ(self.identity_key, types::handle_party_key("amberfox"));
  EXPECT_EQ(self.identity_hash, filled(0xA0));
  EXPECT_EQ(self.pubkey, app->services->device_keys()->ed25519_public_key());
  EXPECT_EQ(app->header_status->text, "added amberfox");
  EXPECT_EQ(app->header_status->colour, 0xFFFF10BBu);
  EXPECT_EQ(field(), "");
  EXPECT_EQ(fleet_pushes, 1);
  EXPECT_FALSE(app->add_friend_busy);
  EXPECT_EQ(session::load_contacts(*h.vault, clock).size(), 1u) << "the self-contact is stored";

  // Locked: the same handle is nobody's yet as far as this device knows.
  app->contacts.clear();
  // The contact list had to be emptied as well, or the handle would be refused as already listed
  // before the question of whose it is came up.
  app->live_session.reset();
  app->identity.user_identity_seed.reset();
  app->header_status.reset();
  type("amberfox");
  peers::add_friend(*app);
  EXPECT_EQ(searched(), std::vector<std::string>{"amberfox"});
  EXPECT_TRUE(app->contacts.empty());
  EXPECT_TRUE(app->add_friend_busy);
  EXPECT_FALSE(app->header_status);
  EXPECT_EQ(field(), "amberfox") << "the field keeps the handle while the search runs";
  EXPECT_EQ(fleet_pushes, 1);
}

TEST_F(AddFriend, OffGridTheOpenHouseListensAndOnlyTheNewestHandleIsHashed) {
  // A hash that waits for the test, so handles typed meanwhile must wait too.
  std::mutex mu;
  std::condition_variable cv;
  bool release = false;
  bool ready = false;
  int running = 0, most_at_once = 0;
  std::vector<std::string> hashed;
  auto hash = [&](std::string_view handle) {
    std::unique_lock lock(mu);
    hashed.emplace_back(handle);
    // The wait below gives up the lock, so a second hash running at the same time could get in
    // here and raise the count to 2.
    most_at_once = std::max(most_at_once, ++running);
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    --running;
    // The result encodes the handle's length: "first" gives 5, while "second" and "third!" both
    // give 6, so the handle text has to tell those two apart.
    return filled(static_cast<std::uint8_t>(handle.size()));
  };
  app->offgrid_hash = std::make_unique<peers::OffGridHasher>(hash, [&] {
    std::lock_guard lock(mu);
    ready = true;
    cv.notify_all();
  });
  app->services->relay_pipe_live()->store(false);
  for (std::string_view handle : {"first", "second", "third!"}) {
    type(handle);
    peers::add_friend(*app);
    EXPECT_EQ(field(), "");
    // The later handles are typed while the first one's hash runs.
    std::unique_lock lock(mu);
    // Waits until the hash thread has taken "first"; otherwise "second" could replace it before it
    // started. On later rounds the list is already filled and the wait returns at once.
    cv.wait(lock, [&] { return !hashed.empty(); });
  }
  {
    std::unique_lock lock(mu);
    // The flag stays true, so the hash of "third!" that follows passes straight through its own
    // wait.
    release = true;
    cv.notify_all();
    cv.wait(lock, [&] { return ready; });
  }
  const std::optional<peers::OffGridHashJob> job = app->offgrid_hash->take();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->handle, "third!");
  EXPECT_EQ(job->hash, filled(6));
  EXPECT_FALSE(app->offgrid_hash->take()) << "taken once";
  app->offgrid_hash.reset();  // joins the hash thread
  // With the hash thread joined, the list and the counter can be read without the lock.
  EXPECT_EQ(hashed, (std::vector<std::string>{"first", "third!"})) << "the middle handle was replaced while it waited";
  EXPECT_EQ(most_at_once, 1);
  EXPECT_TRUE(searched().empty());
  EXPECT_TRUE(app->services->wfd().open_house().has_value());
  EXPECT_EQ(app->header_status->text, "off-grid: listening nearby...");
  EXPECT_EQ(app->header_status->colour, 0xFFFF10BBu);
  EXPECT_FALSE(app->focus);
  // One line per typed handle, the replaced one included.
  EXPECT_EQ(testing::log_lines_starting("add-friend: OFF-GRID").size(), 3u);
}

TEST_F(AddFriend, ASearchWhoseWorkerIsGoneEndsAndTheLoopStopsWaking) {
  // The worker takes no more requests: the send fails at once.
  worker.reset();
  type("bluecrane");
  peers::add_friend(*app);
  EXPECT_FALSE(app->add_friend_busy);
  EXPECT_EQ(app->header_status->text, "error: the search service has stopped");
  EXPECT_EQ(app->header_status->colour, 0xFF0CD7BFu);

  // The worker took the request, then went without answering.
  fresh_worker();
  type("bluecrane");
  peers::add_friend(*app);
  ASSERT_TRUE(app->add_friend_busy);
  EXPECT_EQ(app->next_wake(), std::optional(clock.monotonic_now())) << "the searching flag animates the field";
  worker.reset();
  // Nothing more arrives from the worker, so the drain itself has to notice the loss. A busy flag
  // left set would keep next_wake at the present moment and the loop would never rest.
  pump_drains(*app);
  EXPECT_FALSE(app->add_friend_busy);
  EXPECT_EQ(app->header_status->text, "error: the search service has stopped");
  EXPECT_NE(app->next_wake(), std::optional(clock.monotonic_now()));
}

}  // namespace
}  // namespace qorvat::ui
