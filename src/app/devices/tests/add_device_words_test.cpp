// The add-device screen's typed pairing words: the status line against the
// pending join requests or the word list, and a full match that binds the
// requesting device at the in-process discovery service.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/text/number_format.hpp"
#include "fleet_app_fixture.hpp"
#include "qorvat/app/devices/bind_listing.hpp"
#include "qorvat/ui/qorvat_app/devices/device_seams.hpp"
#include "qorvat/app/devices/bind_requests.hpp"
#include "qorvat/app/devices/device_add_end.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/app/protocol/typed_words.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// 23 words: `first`, "kid" 21 times, `last`.
JoinWords phrase(std::string name, const char* first, const char* last) {
  JoinWords w{std::move(name), {}};
  w.words.push_back(first);
  while (w.words.size() < 22) w.words.push_back("kid");
  w.words.push_back(last);
  return w;
}

// The loop runs from 1 to 21, so this gives the same 23 words as `phrase` with the same ends. The
// two counts have to change together, or the full-match cases stop matching.
std::string typed_phrase(const char* first, const char* last) {
  std::string out = first;
  for (int i = 1; i < 22; ++i) out += " kid";
  return out + " " + last;
}

TEST(TypedWords, TheStatusFollowsTheTypingAgainstTheRequests) {
  // The two requests differ in their first word alone and share the letters "work": "work" still
  // fits both, while "worki" leaves Blue Fox. The shared last word means that a match has to be
  // decided by the first one.
  const std::vector<JoinWords> two = {phrase("Blue Fox", "working", "door"), phrase("Red Owl", "workshop", "door")};
  const std::vector<JoinWords> one = {two[0]};
  struct Case {
    std::string typed;
    std::vector<JoinWords> requests;
    std::string status;
    std::optional<std::string> wrong;
    // An index into `requests`. Zero is a real answer (Blue Fox), which is why no match is an
    // empty optional and not 0.
    std::optional<std::size_t> full;
  };
  // A word with nothing after it may be a mere beginning; a space closes it, so "work" fits and
  // "work " is wrong. Letter case is ignored, yet a capital starts a new word: "WorkingKidKid"
  // reads as three. With several words typed, the first that fails is named: "dog", not the "kid"
  // after it. "do" in last place has the full word count but is still a beginning of "door", so it
  // is no full match.
  const std::vector<Case> cases = {
      {"", one, "Type the words shown on the new device", std::nullopt, std::nullopt},
      {"  ", two, text::format_count(2) + " devices asking to join \u2014 type the words on the one in your hand", std::nullopt, std::nullopt},
      {"work", two, "matching\u2026 (" + text::format_count(2) + " devices)", std::nullopt, std::nullopt},
      {"worki", two, "matching Blue Fox\u2026", std::nullopt, std::nullopt},
      {"work ", two, "'work' doesn't match any device asking to join", "work", std::nullopt},
      {"Working Kid Kit", two, "'kit' doesn't match any device asking to join", "kit", std::nullopt},
      {"working kid dog kid", two, "'dog' doesn't match any device asking to join", "dog", std::nullopt},
      {"WorkingKidKid", one, "matching Blue Fox\u2026", std::nullopt, std::nullopt},
      {typed_phrase("working", "do"), two, "matching Blue Fox\u2026", std::nullopt, std::nullopt},
      {typed_phrase("working", "door"), two, "", std::nullopt, 0},
      {typed_phrase("workshop", "door") + " ", two, "", std::nullopt, 1},
      // More words than any request has: nothing to compare, the first word is named.
      {typed_phrase("workshop", "door") + " kid", two, "'workshop' doesn't match any device asking to join",
       "workshop", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedWordsVerdict v = judge_typed_words(c.typed, c.requests);
    EXPECT_EQ(v.status, c.status);
    EXPECT_EQ(v.wrong_word, c.wrong);
    EXPECT_EQ(v.full_match, c.full);
  }
  // Of two requests with the same words, the last in the list is taken.
  const std::vector<JoinWords> twins = {two[0], two[0]};
  // Both entries fit, so the answer is index 1 and not 0.
  EXPECT_EQ(judge_typed_words(typed_phrase("working", "door"), twins).full_match, 1u);
}

TEST(TypedWords, WithNoRequestEachWordMustBeListed) {
  struct Case {
    std::string typed;
    std::string status;
    std::optional<std::string> wrong;
  };
  const std::string waiting = "Waiting for the new device\u2026 it should be showing its words";
  // An unfinished last word has to begin a listed word, while a closed one has to equal it: "lon"
  // passes, "lon " fails. "kidd" is closed by the word after it, and "zzq" fails even unfinished
  // because no listed word begins with it.
  const std::vector<Case> cases = {
      {"", waiting, std::nullopt},
      {"work kid lon", waiting, std::nullopt},   // a word still typed begins a listed word
      {"WorkKidLong ", waiting, std::nullopt},
      {"work kidd long", "'kidd' isn't one of the words", "kidd"},
      {"work lon ", "'lon' isn't one of the words", "lon"},
      {"work lon\u3000", "'lon' isn't one of the words", "lon"},  // any Unicode space ends a word
      {"work kid\u00A0", waiting, std::nullopt},
      {"work zzq", "'zzq' isn't one of the words", "zzq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedWordsVerdict v = judge_typed_words(c.typed, {});
    EXPECT_EQ(v.status, c.status);
    EXPECT_EQ(v.wrong_word, c.wrong);
    // Even words that are all listed give no full match here, since there is no request whose
    // index could be returned.
    EXPECT_FALSE(v.full_match);
  }
}

// On the add-device screen the flows step matches every change of the words
// box once; a full match starts the program's add-device worker, which binds
// the device at the service and reports on the device-add channel.
class AddDeviceWords : public testing::FleetAppTest {
 protected:
  // The base set-up comes first because it provides `app`. The closing tick lets the flows step
  // see the still empty box, so that a later tick reacts to what the test types.
  void SetUp() override {
    FleetAppTest::SetUp();
    app->screen = Screen::add_device();
    if (!app->pair_words_box) app->pair_words_box.emplace(app->hit_ids.next());
    tick();
  }
  // The join requests of new devices made from these seeds, as the fleet's
  // listing hands them over, in the seeds' order.
  std::vector<zemk::BindRequest> requests_of(std::initializer_list<std::uint8_t> seeds) {
    std::vector<zemk::Key32> keys;
    for (std::uint8_t seed : seeds) {
      const zemk::DeviceSigner joining =
          zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(seed)));
      EXPECT_TRUE(zemk::send_bind_request(service.endpoint(), joining, handle_seed, hp, filled(0x99), clock));
      keys.push_back(joining.ed25519_public_key());
      // Gives each request a time of its own and puts the listing below at a later instant than
      // the last request.
      clock.advance(std::chrono::seconds(1));
    }
    const zemk::Key32 identity_key = zemk::bind_identity_key(handle_seed).public_key();
    auto listed = zemk::list_bind_requests(service.endpoint(), *app->services->device_keys(), hp, identity_key, clock);
    std::vector<zemk::BindRequest> out;
    // An ASSERT needs a function returning void, so the failure is recorded by hand and an empty
    // list returned. Callers assert the size before they index into it.
    if (!listed) {
      ADD_FAILURE() << listed.error();
      return out;
    }
    // Going through the keys on the outside puts the result in seed order, whatever order the
    // service lists in.
    for (const zemk::Key32& key : keys) {
      for (const zemk::BindRequest& r : *listed) {
        if (r.dk == key) out.push_back(r);
      }
    }
    EXPECT_EQ(out.size(), keys.size());
    return out;
  }
  // Changes the text and no more; the matching waits for the next `tick()`. The box has to exist,
  // so a test that resets it can't call this.
  void type(const std::string& text) { app->pair_words_box->replace_text(text); }
};

TEST_F(AddDeviceWords, AListingIsMatchedAgainstTheWordsHandedInWithoutAnyBox) {
  const std::vector<zemk::BindRequest> requests = requests_of({0x53});
  ASSERT_EQ(requests.size(), 1u);
  // With the box gone, the words can come from nowhere but the argument passed below.
  app->pair_words_box.reset();
  int ended = 0;
  app->screen_signals.device_add_ended = [&ended] { ++ended; };
  AppState& state = *app;
  app::devices::apply_bind_requests(state, requests, zemk::pair_words(requests[0].dk, handle_seed));
  EXPECT_EQ(app->add_device_status, "Words match \u2014 adding\u2026");
  EXPECT_TRUE(app->device_add_busy);
  // The worker is kept in `held` and never run in this test, so the attempt is still open when it
  // is ended below.
  EXPECT_EQ(held.size(), 1u);

  // Ending the attempt clears the busy flag, the candidates and the status, and signals the screen
  // once.
  devices::end_device_add(state);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(app->device_add_busy);
  EXPECT_TRUE(app->join_candidates.empty());
  EXPECT_TRUE(app->add_device_status.empty());
}

TEST_F(AddDeviceWords, AFullMatchBindsTheDeviceAndReportsOnTheDeviceAddChannel) {
  const std::vector<zemk::BindRequest> requests = requests_of({0x51, 0x52});
  ASSERT_EQ(requests.size(), 2u);
  const zemk::BindRequest& first = requests[0];
  const zemk::BindRequest& second = requests[1];
  devices::apply_bind_requests(*app, requests);
  EXPECT_EQ(app->add_device_status, text::format_count(2) + " devices asking to join \u2014 type the words on the one in your hand");

  const std::string words = zemk::pair_words(second.dk, handle_seed);
  // Cuts two characters off the end, so the last word is a beginning at best and must not count as
  // a full match.
  type(words.substr(0, words.size() - 2));  // the last word not yet whole
  // Emptied so that the next check sees what this one tick asked for; it compares the whole list,
  // so a second ask would fail it.
  app->redraw_asks.clear();
  EXPECT_TRUE(tick());
  EXPECT_EQ(app->redraw_asks, std::vector<std::uint32_t>{redraw_code::kAddDeviceWords});
  EXPECT_EQ(app->add_device_status, "matching " + zemk::device_name_words(second.dk, handle_seed) + "\u2026");
  // A match that is still partial must not start the worker, even when one device is left.
  EXPECT_TRUE(held.empty());
  tick();
  EXPECT_EQ(app->redraw_asks.size(), 1u) << "an unchanged box is matched once";

  type(words);
  tick();
  EXPECT_EQ(app->add_device_status, "Words match \u2014 adding\u2026");
  EXPECT_TRUE(app->device_add_busy);
  // Asserted, not just expected, because the rest of the test relies on this worker being there to
  // run.
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(names, std::vector<std::string>{""}) << "an unnamed thread";
  // The one member is this device itself: nothing is bound until `run_held()`.
  EXPECT_TRUE(service.fleet_members(hp).size() == 1u) << "the worker runs on its own thread";

  // The added space changes the box but still leaves a full match, so the flows step matches again
  // and the busy flag is what prevents a second worker.
  type(words + " ");
  tick();
  EXPECT_EQ(held.size(), 1u) << "no second attempt while one is busy";
  EXPECT_EQ(app->add_device_status, "Words match \u2014 adding\u2026");

  run_held();
  // Read straight from the channel with no tick before it, because the drains step would take the
  // result first. The worker has finished by now, so there is nothing to wait for.
  auto result = app->device_add_results.rx.try_recv();
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(result->kind, zemk::FleetDeviceEvent::Kind::added) << result->text;
  EXPECT_EQ(result->device, second.dk);
  const std::vector<zemk::Key32> members = service.fleet_members(hp);
  // Both requests were pending, so checking that the first device stayed out shows that the typed
  // words chose whom to bind.
  EXPECT_NE(std::find(members.begin(), members.end(), second.dk), members.end());
  EXPECT_EQ(std::find(members.begin(), members.end(), first.dk), members.end());
}

}  // namespace
}  // namespace qorvat::ui
