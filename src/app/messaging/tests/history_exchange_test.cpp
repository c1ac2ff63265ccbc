// History pages between devices as the drain takes them. A request is served
// (read, sealed and sent by the seal worker) only to a device that may read
// the conversation; replays, floods and stale or future requests are dropped,
// and only a served request moves the guard. A page that arrives is opened
// under the friendship's history key or the fleet epoch it names.

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "base/testing/bytes.hpp"
#include "fleet_arm_fixture.hpp"
#include "primitives/random.hpp"
#include "base/encoding.hpp"
#include "qorvat/storage/history_page.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/app/network_events/handlers/history_arms.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/epoch_seal.hpp"

namespace qorvat::testing {
namespace {

namespace ns = network::status;
using namespace std::chrono_literals;

// Adds to the fleet fixture a friendship with a known history key and a recorder in place of the
// merge. Serving takes three steps: on_history_request hands the work to the seal worker,
// drain_worker lets it finish, and take_history_pages sends what it built. Incoming pages go the
// same way and end in merged.
class HistoryExchange : public FleetArmTest {
 protected:
  void SetUp() override {
    FleetArmTest::SetUp();
    // Requests are stamped from the same test clock, so clock.advance alone decides how old a
    // request is and whether it comes too soon.
    app->history_seams.time_base_now = [this] { return qxd::OrvenTime::now(clock); };
    // Nothing is merged into a conversation here. The tests look at what the merge would have been
    // given.
    app->history_seams.merge_history_page = [this](ui::AppState&, sync::HistoryPageResult r) {
      merged.push_back(std::move(r));
    };
    app->contacts[kFriend].friendship_id = filled(0x31);
    auto chains = types::make_friendship_chains(filled(0x31), {our_id(), app->contacts[kFriend].identity_key}, {}, {},
                                                {}, {}, {});
    // Set before the chains move into friendships. Tests open friend pages with this same key,
    // filled with 0x48.
    chains.history_key = base::Secret<32>(filled(0x48));
    app->friendships.emplace_back(filled(0x31), std::move(chains));
  }
  types::Id32 our_id() { return *types::party_id(app->identity, false); }
  types::Id32 token() { return app->friendships[0].second.token; }
  std::int64_t now() { return qxd::OrvenTime::now(clock); }

  // The friend's conversation holds `n` rows at times 1000, 2000, ..., stored.
  void store_rows(int n) {
    for (int i = 1; i <= n; ++i) add_row(kFriend, 1000 * i, i % 2 == 0, "row " + std::to_string(i));
    // Routing leaves the rows to the durable writer, so the wait below must end before a page can
    // be read from storage. If it fails, ASSERT_TRUE leaves this helper only and the test runs on.
    ui::route_conversation_rows(*app, kFriend, {});
    ASSERT_TRUE(app->durable_writes->wait_drained(std::chrono::steady_clock::now() + 60s));
  }

  // Builds a request that passes by default: our token, a fresh random id and the current time.
  // Tests give rid to provoke a replay and tok to name another conversation. The time is taken
  // when this is called, so advance the clock first.
  ns::HistoryRequestReceived request(std::uint8_t device, std::uint32_t limit = 50,
                                     std::optional<types::Id32> rid = std::nullopt,
                                     std::optional<types::Id32> tok = std::nullopt) {
    ns::HistoryRequestReceived r;
    r.from = network::SocketAddr::v4({10, 0, 0, 9}, 4000);
    r.tok = tok ? *tok : token();
    // The highest possible time as the upper bound, so a page starts from the newest rows.
    r.before = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (rid) {
      r.rid = *rid;
    } else {
      primitives::random_bytes(r.rid);
    }
    r.created = static_cast<std::uint64_t>(now());
    r.signer = filled(device);
    r.limit = limit;
    return r;
  }
  // The pages served since the last call (the seal worker has run, the tick took its pages in).
  std::vector<network::wire::HistPageFrame> served() {
    // The worker must be done before the tick takes its pages, or a page still being built would
    // be missed.
    drain_worker();
    ui::take_history_pages(*app, call);
    return pages_in(sent());
  }
  static std::vector<network::wire::HistPageFrame> pages_in(const std::vector<ns::PtSendRequest>& sends) {
    std::vector<network::wire::HistPageFrame> out;
    for (const auto& r : sends) {
      // Other frames may be among the sends, and those that don't parse as a history page are
      // skipped.
      if (auto f = network::wire::parse_hist_page(r.frame)) out.push_back(std::move(*f));
    }
    return out;
  }
  // Whether `device`'s request is served now.
  bool served_now(const ns::HistoryRequestReceived& r) {
    ui::on_history_request(*app, call, r);
    // Exactly one page counts as served, so two pages for one request would read as false as well.
    return served().size() == 1;
  }
  // Gives nullopt if the page doesn't open under key, so a test can tell a wrong key from a wrong
  // page.
  std::optional<sync::HistoryPage> open_page(const network::wire::HistPageFrame& f, const base::Secret<32>& key) {
    auto page = storage::open_sealed_page(key.span(), f.data);
    if (!page) return std::nullopt;
    return std::move(*page);
  }
  // A page that arrives from `device` sealed under `key`, opened and handed to the merge.
  void arrive(base::ByteView plain, const base::Secret<32>& key, std::optional<std::uint64_t> ek, std::uint8_t device,
              std::optional<std::uint64_t> skf = 0x01020304) {
    ns::HistoryPageReceived p;
    p.ek = ek;
    p.skf = skf;
    p.data = *sync::seal_under(key, plain);
    p.tok = token();
    p.rid = filled(0x0D);
    p.signer = filled(device);
    ui::on_history_page(*app, call, p);
    drain_worker();
    ui::take_history_pages(*app, call);
  }
  static base::Bytes document_of(const sync::HistoryPage& page) { return storage::history_page_document(page, 1).value(); }

  // Grows over a whole test. A test that expects one result per turn has to clear it first.
  std::vector<sync::HistoryPageResult> merged;
};

TEST_F(HistoryExchange, AFriendsRequestIsServedAPageOfTheAskedSizeSealedUnderTheHistoryKey) {
  store_rows(60);
  struct Case {
    std::uint32_t limit;
    std::size_t rows;
  };
  // The asked size is kept within 1 to 50: 0 is raised to 1, 7 stays, and 51 and 1000 come down to
  // 50.
  for (const Case c : {Case{0, 1}, Case{7, 7}, Case{51, 50}, Case{1000, 50}}) {
    SCOPED_TRACE(c.limit);
    // Moves past the half second in which a second request counts as a flood, so every case is
    // judged on its limit.
    clock.advance(1s);
    ui::on_history_request(*app, call, request(kFriendDev, c.limit));
    auto pages = served();
    ASSERT_EQ(pages.size(), 1u);
    // A friend's page names no epoch, because it is sealed under the friendship's own key.
    EXPECT_FALSE(pages[0].ek);
    EXPECT_EQ(pages[0].skf, sync::key_fingerprint(base::Secret<32>(filled(0x48))));
    auto page = open_page(pages[0], base::Secret<32>(filled(0x48)));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->rows.size(), c.rows);
    // The newest row comes last whatever the size: a limit of 7 gives rows 54 to 60. Since 60 rows
    // are stored and 50 is the most a page holds, more is true in every case.
    EXPECT_EQ(page->rows.back().content, "row 60");
    EXPECT_TRUE(page->more);
  }
  // Two lines, for the limits 51 and 1000, which both end at 50 rows.
  EXPECT_EQ(log_lines_starting("HISTORY: serving page (50 rows, more=true) to 10.0.0.9:4000").size(), 2u);
}

TEST_F(HistoryExchange, ReplaysFloodsAndStaleOrFutureRequestsAreDroppedSilently) {
  const types::Id32 first = filled(0x01);
  ASSERT_TRUE(served_now(request(kFriendDev, 5, first)));
  clock.advance(400ms);
  // Dropped at 400 ms, then sent again unchanged at 600 ms. It passes then, which it couldn't if
  // the drop had recorded its id or restarted the half second.
  auto flood = request(kFriendDev, 5, filled(0x02));
  EXPECT_FALSE(served_now(flood)) << "within 0.5 s of a served one";
  clock.advance(200ms);
  EXPECT_TRUE(served_now(flood)) << "the flooding request's id was not remembered";
  clock.advance(3600s);
  EXPECT_FALSE(served_now(request(kFriendDev, 5, first))) << "a replay however late";
  // Together with 0x02 these make eight newer served ids. That is enough to push the first out, so
  // its return below is served.
  for (std::uint8_t i = 3; i <= 9; ++i) {
    clock.advance(1s);
    ASSERT_TRUE(served_now(request(kFriendDev, 5, filled(i))));
  }
  clock.advance(1s);
  EXPECT_TRUE(served_now(request(kFriendDev, 5, first))) << "nine ids later the first is forgotten";

  struct Case {
    const char* what;
    // Offsets lie close to the limits: 599 s old passes and 601 s old doesn't, while 301 s ahead
    // is already too far.
    std::int64_t created;  // relative to now, seconds; 0: no header time
    bool served;
  };
  for (const Case c : {Case{"601 s old", -601, false}, Case{"301 s ahead", 301, false}, Case{"599 s old", -599, true},
                       Case{"no header time", 0, true}}) {
    SCOPED_TRACE(c.what);
    // Keeps the flood rule out of it, so a drop can come only from the time in the request.
    clock.advance(1s);
    auto r = request(kFriendDev, 5);
    // Zero is written as it is, since it stands for a missing time and not for now. Other offsets
    // are turned from seconds into ticks.
    r.created = c.created == 0 ? 0 : static_cast<std::uint64_t>(now() + c.created * qxd::OrvenTime::ticks_per_second);
    EXPECT_EQ(served_now(r), c.served);
  }
  // None of the drops above may log a rejection, or a flood of requests would flood the log too.
  EXPECT_TRUE(log_lines_starting("HISTORY: request rejected").empty());
}

TEST_F(HistoryExchange, ARequestThatMayNotReadTheConversationLeavesItsRightfulRequesterServed) {
  // Starts the guard for this conversation. The refused request follows 1 s later and the friend's
  // next one 0.1 s after that. Had the refused one moved the guard, the friend would fall inside
  // the half second and be dropped.
  ASSERT_TRUE(served_now(request(kFriendDev, 5)));
  clock.advance(1s);
  // A contact's device that is not bound to this conversation asks first...
  ui::on_history_request(*app, call, request(0xEE, 5));
  EXPECT_TRUE(served().empty());
  clock.advance(100ms);
  // ...and the friend, 0.1 s later, is still served.
  EXPECT_TRUE(served_now(request(kFriendDev, 5)));
}

TEST_F(HistoryExchange, RequestsNamingTokensWeDoNotServeLeaveTheGuardEmpty) {
  // Random tokens match no friendship. If unknown tokens were recorded, the guard would hold a
  // hundred thousand entries by the end, so anyone could make it grow without bound.
  for (int i = 0; i < 100'000; ++i) {
    types::Id32 tok;
    primitives::random_bytes(tok);
    ui::on_history_request(*app, call, request(kFriendDev, 5, std::nullopt, tok));
  }
  EXPECT_TRUE(app->history_request_guard.empty());
  EXPECT_TRUE(served().empty());
}

// Every case has one reason for refusal, and arrange changes at most one thing in the state. The
// reason must appear in the log word for word, so rewording a message means changing it here.
TEST_F(HistoryExchange, RequestsThatCannotBeServedAreRejectedWithTheirReason) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::uint8_t device;
    // Empty means the fixture's own token, so the refusal comes from the device, contact or key
    // and not from the token.
    std::optional<types::Id32> tok;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no chains", [] {}, kFriendDev, filled(0x44), "no chain for token"},
      {"no history key", [&] { app->friendships[0].second.history_key.reset(); }, kFriendDev, std::nullopt,
       "chain has no history key"},
      {"an unknown device", [] {}, 0x99, std::nullopt,
       "device 99999999 unknown to every friend contact (stale fold / era split)"},
      {"a friend not mutual", [&] { app->contacts[kFriend].clutch_state = types::ClutchState::AwaitingProof; },
       kFriendDev, std::nullopt, "device f1f1f1f1 belongs to deadbeef but the contact is NOT mutual"},
      {"a friend of another chain", [&] { app->contacts[kFriend].identity_key = filled(0x5A); }, kFriendDev,
       std::nullopt, "device f1f1f1f1 known to deadbeef but not bound to this token's chain"},
      {"a sibling for a token no friend resolves", [] {}, kSiblingDev, filled(0x45), "no chain for token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    // Saved before arrange changes them and written back at the end of the turn, so one case can't
    // cause the refusal of the next.
    const auto key = app->friendships[0].second.history_key;
    const auto identity = app->contacts[kFriend].identity_key;
    c.arrange();
    // Keeps the cases apart in time, so none can be dropped silently as a flood before its reason
    // is found.
    clock.advance(1s);
    ui::on_history_request(*app, call, request(c.device, 5, std::nullopt, c.tok));
    EXPECT_TRUE(served().empty());
    // Comparing the whole list also shows that the reason is logged once and no second one
    // follows. Devices appear as the first four bytes of their key in hex, so 0x99 reads 99999999.
    EXPECT_EQ(log_lines_starting("HISTORY: request rejected"),
              std::vector<std::string>{"HISTORY: request rejected \u2014 " + c.reason});
    app->friendships[0].second.history_key = key;
    app->contacts[kFriend].identity_key = identity;
    app->contacts[kFriend].clutch_state = types::ClutchState::Complete;
  }
}

TEST_F(HistoryExchange, ASiblingsRequestIsServedUnderTheFleetEpochsPageKey) {
  store_rows(3);
  ui::on_history_request(*app, call, request(kSiblingDev, 50));
  auto pages = served();
  ASSERT_EQ(pages.size(), 1u);
  // The page names the epoch it was sealed at, which is how the sibling finds the key: the one
  // derived from epoch 7's value under the label "hist_page". The friendship's history key plays
  // no part.
  EXPECT_EQ(pages[0].ek, 7u);
  auto page = open_page(pages[0], ::zemk::epoch_seal_key(value_of(7), "hist_page"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->rows.size(), 3u);
  // Three rows fit within the 50 asked for, so nothing is left over.
  EXPECT_FALSE(page->more);
}

TEST_F(HistoryExchange, PagesOpenUnderTheFriendshipKeyOrTheEpochTheyNameAndReachTheMerge) {
  // With our spine at epoch 8, a page sealed at 7 must still open. Siblings that haven't moved on
  // yet send such pages.
  set_epoch(8, 7);
  sync::HistoryPage page;
  page.oldest = 1000;
  page.rows.resize(2);
  page.rows[0].content = "a";
  page.rows[1].content = "b";
  const base::Bytes plain = document_of(page);
  // The three arrivals cover the ways to a key: no epoch from a friend means the history key,
  // while epochs 7 and 8 from siblings mean the key of the epoch named.
  arrive(plain, base::Secret<32>(filled(0x48)), std::nullopt, kFriendDev);
  arrive(plain, ::zemk::epoch_seal_key(value_of(7), "hist_page"), 7, kSiblingDev);
  arrive(plain, ::zemk::epoch_seal_key(value_of(8), "hist_page"), 8, kSibling2Dev);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[1].signer, filled(kSiblingDev));
  EXPECT_EQ(merged[1].rid, filled(0x0D));
  ASSERT_TRUE(merged[1].page);
  EXPECT_EQ(merged[1].page->rows[1].content, "b");
  // The result carries the fingerprint of the key that opened the page, not the one the page
  // claimed.
  EXPECT_EQ(merged[1].key_fingerprint, sync::key_fingerprint(::zemk::epoch_seal_key(value_of(7), "hist_page")));
  // Checked before the failing page, so the state requests seen below can come from that page
  // alone.
  EXPECT_TRUE(sent().empty());

  logging::clear_log();
  arrive(plain, ::zemk::epoch_seal_key(value_of(6), "hist_page"), 6, kSiblingDev);
  // Still three: a page without a key to try doesn't reach the merge at all, unlike one whose key
  // fails to open it.
  EXPECT_EQ(merged.size(), 3u);
  // The requests name 8, the epoch we stand at, and not the 6 of the page.
  EXPECT_EQ(ckpt_requests(sent()), (std::vector<std::uint64_t>{8, 8}));
  EXPECT_EQ(log_lines_starting("HISTORY:"),
            (std::vector<std::string>{
                "HISTORY: fleet page sealed at k=6 but our spine is at k=8 \u2014 requesting state from the fleet",
                "HISTORY: page from f2f2f2f2 DROPPED \u2014 no key (fleet key missing, or no chain/history_key for "
                "this token) (from_sibling=true)"}));

  logging::clear_log();
  // Sealed under a key we do hold, but a sibling's page that names no epoch gives no way to choose
  // it. It is dropped with two lines, one of them naming the missing epoch.
  arrive(plain, ::zemk::epoch_seal_key(value_of(8), "hist_page"), std::nullopt, kSiblingDev);
  EXPECT_EQ(log_lines_starting("HISTORY:").size(), 2u);
  EXPECT_EQ(log_lines_starting("HISTORY: sibling page from f2f2f2f2 carries no epoch").size(), 1u);
}

TEST_F(HistoryExchange, APageThatDoesNotOpenIsLoggedWithBothFingerprintsAndPostedWithoutRows) {
  sync::HistoryPage page;
  page.rows.resize(1);
  const base::Secret<32> ours(filled(0x48));
  const std::uint32_t f = sync::key_fingerprint(ours);
  // Lowest byte first, as the fingerprint travels: 0x01020304 becomes 04 03 02 01, and its hex
  // text 04030201.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(f >> 8),
                                 static_cast<std::uint8_t>(f >> 16), static_cast<std::uint8_t>(f >> 24)};
  const std::string ours_text = base::to_hex(bytes);
  struct Case {
    std::optional<std::uint64_t> skf;
    std::string theirs;
  };
  // The last case claims our own fingerprint and still doesn't open, so a matching claim is no
  // proof that the key fits. A page without a fingerprint shows "-".
  for (const Case& c : {Case{0x01020304, "01020304"}, Case{std::nullopt, "-"}, Case{f, sync::fingerprint_text(f)}}) {
    SCOPED_TRACE(c.theirs);
    logging::clear_log();
    merged.clear();
    // Sealed under 0x49 while we hold 0x48, so a key is found but the page doesn't open.
    arrive(document_of(page), base::Secret<32>(filled(0x49)), std::nullopt, kFriendDev, c.skf);
    ASSERT_EQ(merged.size(), 1u);
    // The result is posted without a page but with its request id and signer, so the merge can
    // tell which request failed. The fingerprint is that of the key we tried.
    EXPECT_FALSE(merged[0].page);
    EXPECT_EQ(merged[0].key_fingerprint, f);
    EXPECT_EQ(merged[0].rid, filled(0x0D));
    EXPECT_EQ(merged[0].signer, filled(kFriendDev));
    EXPECT_EQ(log_lines_starting("HISTORY: page open failed"),
              std::vector<std::string>{"HISTORY: page open failed (decrypt failed under both XChaCha and legacy ChaCha "
                                       "formats) from f1f1f1f1 token " +
                                       base::to_hex(base::ByteView(token()).first(4)) + " ours key#" + ours_text +
                                       " theirs key#" + c.theirs + " \u2014 dropped"});
  }
  // Our fingerprint as it travels reads as the same four bytes in the other order.
  EXPECT_EQ(ours_text.substr(0, 2), sync::fingerprint_text(f).substr(6, 2));
}

TEST_F(HistoryExchange, APageOfNoRowsPostsAnEmptyListWithItsOldestAndMore) {
  sync::HistoryPage page;
  page.oldest = 4242;
  page.more = true;
  arrive(document_of(page), base::Secret<32>(filled(0x48)), std::nullopt, kFriendDev);
  ASSERT_EQ(merged.size(), 1u);
  // A page without rows is still a page. It must differ from one that failed to open, where page
  // is empty, and its oldest and more must survive, since no row is there to derive them from.
  ASSERT_TRUE(merged[0].page);
  EXPECT_TRUE(merged[0].page->rows.empty());
  EXPECT_EQ(merged[0].page->oldest, 4242);
  EXPECT_TRUE(merged[0].page->more);
}

TEST_F(HistoryExchange, TheAnswerGoesToWhereTheRequestCameFromForTheAskerAlone) {
  store_rows(3);
  // The stored address differs from the one the request came from, so an answer sent to the
  // contact's last known address would fail the check below.
  app->contacts[kFriend].ip = network::SocketAddr::v4({10, 0, 0, 77}, 5000);
  const ns::HistoryRequestReceived r = request(kFriendDev, 50);
  ui::on_history_request(*app, call, r);
  drain_worker();
  // Done by hand rather than through served(), because the test needs the whole send request with
  // its address and keys, not just the parsed frame.
  ui::take_history_pages(*app, call);
  const auto sends = sent();
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].addr, r.from);
  // No second address and a single relay key, so no path leads to another of the contact's
  // devices.
  EXPECT_FALSE(sends[0].alt);
  EXPECT_EQ(sends[0].recipient_key, filled(kFriendDev));
  EXPECT_EQ(sends[0].relay_keys, (std::vector<std::array<std::uint8_t, 32>>{filled(kFriendDev)}));
}

// A page leaves with the tick that takes it from the seal worker, and only
// while the one it was built for may still read the conversation.
TEST_F(HistoryExchange, ABuiltPageLeavesOnTheNextTickUnlessItsSubjectWentMeanwhile) {
  store_rows(3);
  struct Case {
    std::string name;
    std::uint8_t device;
    // Runs after the worker has built the page and before the tick takes it, the gap in which a
    // right to read can be lost.
    std::function<void()> meanwhile;
    std::string dropped;  // the line's reason; empty: the page leaves
  };
  const std::vector<Case> cases = {
      {"nothing changed", kFriendDev, [] {}, ""},
      {"the friend deleted", kFriendDev,
       [&] { app->contacts.erase(app->contacts.begin() + static_cast<std::ptrdiff_t>(kFriend)); },
       "its contact was deleted"},
      {"the friend no longer mutual",
       kFriendDev, [&] { app->contacts[kFriend].clutch_state = types::ClutchState::AwaitingProof; },
       "the contact is no longer a friend"},
      {"the friend's device gone", kFriendDev, [&] { app->contacts[kFriend].pubkey = filled(0xF9); },
       "the contact is no longer a friend"},
      {"the sibling no longer ours", kSiblingDev, [&] { app->contacts[kSibling].sibling = false; },
       "the asking device is no longer our sibling"},
  };
  // The whole list is copied because one case erases a contact, which moves those behind it to
  // lower indices. Restoring it every turn keeps kFriend and kSibling valid.
  const std::vector<types::Contact> contacts = app->contacts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    app->contacts = contacts;
    // Emptied because the clock stands still here: the second request from the friend would
    // otherwise be dropped as a flood.
    app->history_request_guard.clear();
    ui::on_history_request(*app, call, request(c.device, 50));
    drain_worker();
    // Sending has to wait for the tick, since that is where the right to read is checked again. A
    // page sent by the worker itself would skip that check.
    EXPECT_TRUE(sent().empty()) << "the worker sends nothing itself";
    c.meanwhile();
    ui::take_history_pages(*app, call);
    const auto pages = pages_in(sent());
    const auto dropped = log_lines_starting("HISTORY: page for " + base::to_hex(filled(c.device)).substr(0, 8) +
                                            " built but not sent \u2014 ");
    if (c.dropped.empty()) {
      ASSERT_EQ(pages.size(), 1u);
      // The key depends on who asked: the history key for the friend's device, the key of epoch 7
      // for the sibling.
      EXPECT_TRUE(open_page(pages[0], c.device == kFriendDev ? base::Secret<32>(filled(0x48))
                                                             : ::zemk::epoch_seal_key(value_of(7), "hist_page")));
      EXPECT_TRUE(dropped.empty());
      EXPECT_EQ(log_lines_starting("HISTORY: serving page (3 rows, more=false) to 10.0.0.9:4000").size(), 1u);
    } else {
      EXPECT_TRUE(pages.empty());
      EXPECT_EQ(dropped, (std::vector<std::string>{"HISTORY: page for " +
                                                   base::to_hex(filled(c.device)).substr(0, 8) +
                                                   " built but not sent \u2014 " + c.dropped}));
      // The serving line belongs to pages that really leave. A dropped one logs its reason
      // instead, so the log doesn't claim an answer that was not sent.
      EXPECT_TRUE(log_lines_starting("HISTORY: serving page").empty());
    }
  }
}

TEST_F(HistoryExchange, ARequestBeforeTheVaultHoldsTheIdentityIsLoggedAndLeftUnanswered) {
  store_rows(3);
  auto bare_store = std::make_shared<yelb::MemoryStore>();
  // A fresh vault in which no identity has been set, so the page read fails. The rows stored above
  // went to the fixture's vault and don't matter here.
  yelb::MemoryVaultHandle bare = yelb::open_memory_vault(bare_store);
  app->storage = bare.vault;
  ui::on_history_request(*app, call, request(kFriendDev, 50));
  EXPECT_TRUE(served().empty());
  // The read error is logged once with its own text, and the asker gets no page, not even an empty
  // one that could pass for the end of the history.
  EXPECT_EQ(log_lines_starting("HISTORY: page read failed"),
            std::vector<std::string>{"HISTORY: page read failed: vault_seed() before set_identity on a device vault"});
  // Puts the fixture's vault back before bare goes out of scope, so tear-down works with the vault
  // it set up.
  app->storage = h.vault;
}

}  // namespace
}  // namespace qorvat::testing
