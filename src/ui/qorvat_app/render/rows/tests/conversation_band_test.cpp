// The Conversation screen's band and notice line through the application's
// render: the sibling bridge's prompt and its "stop" button, the notice of a
// call one of our other devices holds with the open friend, a group member's
// sender label; and the call row's recording chips worked out alone.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "conversation_screen_testing.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/ui/qorvat_app/image_viewer.hpp"
#include "qorvat/ui/qorvat_app/render/panels/molecule_line.hpp"
#include "qorvat/ui/qorvat_app/render/screens/composer_band.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_details.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"
#include "qorvat/ui/qorvat_app/render/screen_facts.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;
using vimra::host::HitId;
using vimra::host::kNoHit;

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t j = 1; j < n; ++j) {
      if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Two window pixels alike but for the last bit of each channel.
bool alike(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
    if (d < -2 || d > 2) return false;
  }
  return true;
}

class ConversationBandTest : public ConversationScreenTest {
 protected:
  // Turns the open conversation into one with our own device "Den".
  types::Contact& make_sibling() {
    types::Contact& c = contact();
    c.sibling = true;
    c.pubkey.emplace().fill(0x51);
    app->identity.fleet_party_id.emplace().fill(0x12);
    const std::optional<types::Id32> ours = types::party_id(app->identity, true);
    EXPECT_TRUE(ours.has_value());
    if (ours) {
      app->conversations.back() = session::contact_conversation(c, *ours);
      app->open_conversation = app->conversations.back().token;
    }
    return c;
  }
};

TEST_F(ConversationBandTest, TheBridgePromptAndStopWhileACommandRuns) {
  types::Contact& c = make_sibling();
  add("earlier");
  frame();
  EXPECT_EQ(run(":/srv"), nullptr);

  app->bridge_peer = c.pubkey;
  app->bridge_host = "den";
  app->bridge_cwd = "/srv";
  frame();
  const vimra::text::DrawnRun* prompt = run("den:/srv");
  ASSERT_NE(prompt, nullptr) << "a prompt alone opens the strip line";
  EXPECT_EQ(prompt->colour >> 24, (theme::kMuted >> 24) / 2);
  EXPECT_FALSE(drawn("stop"));

  MessageRow& command = add("ls", true);
  command.ref_kind = kBridgeCommandRow;
  frame();
  const vimra::text::DrawnRun* stop = run("stop");
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(hit(static_cast<std::size_t>(stop->x), static_cast<std::size_t>(stop->y)),
            app->blocks.row_action_hit_base + 5);
  EXPECT_TRUE(drawn("den:/srv"));

  // Another sibling's prompt is not this conversation's.
  app->bridge_peer.emplace().fill(0x52);
  frame();
  EXPECT_FALSE(drawn("den:/srv"));
  EXPECT_TRUE(drawn("stop")) << "the command still runs";
}

TEST_F(ConversationBandTest, APeersLongPromptIsCutByCharacters) {
  types::Contact& c = make_sibling();
  std::string host;
  for (int i = 0; i < 70; ++i) host += "\u00E9";
  app->bridge_peer = c.pubkey;
  app->bridge_host = host;
  const std::optional<std::string> prompt = bridge_prompt(*app, c);
  ASSERT_TRUE(prompt.has_value());
  ASSERT_TRUE(valid_utf8(*prompt));
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "\u00E9";
  EXPECT_EQ(*prompt, expected + "\u2026:") << "no folder reported";
  app->bridge_host.reset();
  EXPECT_FALSE(bridge_prompt(*app, c).has_value()) << "neither host nor folder";
}

TEST_F(ConversationBandTest, ACallOnAnotherOfOurDevicesShowsInTheNoticeLine) {
  add("hi");
  types::Contact den;
  den.sibling = true;
  den.published_name = "den";
  den.id.fill(0x61);
  den.pubkey.emplace().fill(0x62);
  den.identity_key.fill(0x63);
  app->contacts.insert(app->contacts.begin(), den);
  std::vector<SiblingCall> calls;
  view().seams.sibling_calls = [&calls] { return calls; };
  const types::Id32 ada = app->contacts.back().identity_key;
  const std::string named = "\u260E wave in progress on " +
                            fleet_device_name(*den.pubkey, den.identity_key, app->settings ? &*app->settings : nullptr);
  const std::string unnamed = "\u260E wave in progress on another device";
  types::Id32 stranger{};
  stranger.fill(0x77);
  struct Case {
    const char* name;
    std::vector<SiblingCall> calls;
    std::string shown;  // empty: no notice
  };
  const std::vector<Case> cases = {
      {"no report", {}, ""},
      {"our known device", {{ada, den.pubkey}}, named},
      {"a device we do not know", {{ada, stranger}}, unnamed},
      {"no device named", {{ada, std::nullopt}}, unnamed},
      {"a call with someone else", {{stranger, den.pubkey}}, ""},
  };
  for (const Case& c : cases) {
    calls = c.calls;
    frame();
    EXPECT_EQ(view().wave_notice.value_or(""), c.shown) << c.name;
    if (!c.shown.empty()) {
      EXPECT_TRUE(drawn(c.shown)) << c.name;
    }
  }
  calls = {{ada, den.pubkey}};
  app->status_notice = "copied";
  frame();
  EXPECT_TRUE(drawn("copied")) << "the header title comes first";
  EXPECT_FALSE(drawn(named));
}

TEST_F(ConversationBandTest, AGroupMemberWithoutANameIsPending) {
  groups::MoleculeRoster m;
  m.molecule_id.fill(0x90);
  m.records.title = groups::TitleRecord{.t_title = "Hiking"};
  app->molecules.push_back(m);
  conversation::Conversation group;
  group.token = m.molecule_id;
  types::Id32 member{};
  member.fill(0x91);
  group.participants = {own, member};
  MessageRow r;
  r.content = "see you there";
  r.timestamp = now() - 10;
  r.author = member;
  group.rows.push_back(r);
  app->conversations.push_back(group);
  app->contacts.clear();
  app->open_conversation = m.molecule_id;
  frame();
  EXPECT_TRUE(drawn("see you there"));
  const vimra::text::DrawnRun* sender = run("Pending\u2026");
  ASSERT_NE(sender, nullptr);
  EXPECT_EQ(sender->weight, 700);
  EXPECT_TRUE(drawn("Hiking \u00B7 2")) << "the group's caption stands for the contact";
}

TEST_F(ConversationBandTest, TheImageViewerTellsWhatItWaitsForUntilItsPictureOpens) {
  add("behind");
  std::set<std::array<std::uint8_t, 32>> held;
  view().seams.blob_state = [&held](const std::array<std::uint8_t, 32>& h) -> std::uint8_t {
    return held.contains(h) ? 1 : 0;
  };
  ImageViewer viewer;
  viewer.hash.fill(0xC1);
  viewer.caption = "beach.jpg";
  view().image_viewer = viewer;
  app->image_viewer_open = true;
  const HitId save_id = app->blocks.viewer_hit_base + 2;
  const auto save_hit = [&] {
    const vimra::text::DrawnRun* save = run("save");
    return save == nullptr ? kNoHit : hit(static_cast<std::size_t>(save->x), static_cast<std::size_t>(save->y));
  };
  const auto bar_y = [&] { return static_cast<std::size_t>(static_cast<float>(viewport.height) - 1.35f * 1.6f * units().t) + 1; };

  // Elsewhere, with its transfer half done.
  app->attach_queues.transfers[viewer.hash] = {1, 2};
  frame();
  EXPECT_TRUE(drawn("beach.jpg \u00B7 fetching from your devices\u2026"));
  EXPECT_NE(save_hit(), save_id) << "save is inert off this device";
  EXPECT_TRUE(alike(pixel(viewport.width / 4, bar_y()), theme::kMark));
  EXPECT_TRUE(alike(pixel(viewport.width * 7 / 8, bar_y()), theme::kPaper));

  // Here, decoding.
  held.insert(viewer.hash);
  view().image_viewer->loading = true;
  frame();
  EXPECT_TRUE(drawn("beach.jpg \u00B7 decoding\u2026"));
  EXPECT_EQ(save_hit(), save_id);

  // Failed: the caption alone, no bar.
  view().image_viewer->failed = true;
  view().image_viewer->caption = "could not decode";
  frame();
  EXPECT_TRUE(drawn("could not decode"));
  EXPECT_FALSE(drawn("could not decode \u00B7 decoding\u2026"));
  EXPECT_TRUE(alike(pixel(viewport.width / 4, bar_y()), theme::kPanel));

  // Open: the viewer's own frame under the chrome band, the picture left of its panel.
  ImageViewer& open = *view().image_viewer;
  open.failed = false;
  open.loading = false;
  open.has_image = true;
  open.image_width = 4;
  open.image_height = 2;
  open.display_pixels.assign(8, 0xFF123456u);
  frame();
  const float image_centre = open.left + 0.5f * open.width * (1.0f - open.split);
  EXPECT_TRUE(alike(pixel(static_cast<std::size_t>(image_centre), static_cast<std::size_t>(open.top + 0.5f * open.height)),
                    0xFF123456u));
  EXPECT_FLOAT_EQ(open.width, static_cast<float>(viewport.width));
  EXPECT_FALSE(open.fit_pending);
  EXPECT_TRUE(drawn("Esc  close")) << "the key help";
  EXPECT_NE(save_hit(), save_id) << "the waiting screen's buttons are gone";
  EXPECT_FALSE(drawn("behind"));
}

// Texts that change without a row coming or going, and a preview decoded into
// the image cache, lay the rows out again; an unchanged frame does not.
TEST_F(ConversationBandTest, TheLayoutFollowsWhatChangesInPlace) {
  make_sibling();
  MessageRow& output = add("line one");
  output.ref_kind = kBridgeOutputRow;
  frame();
  std::uint64_t builds = view().layout.builds;
  frame();
  EXPECT_EQ(view().layout.builds, builds) << "nothing changed";

  rows().back().content += " and line two";
  frame();
  EXPECT_EQ(view().layout.builds, ++builds) << "the output grew";
  EXPECT_TRUE(drawn("line one and line two"));

  std::array<std::uint8_t, 32> image{};
  image.fill(0xD4);
  app->attach_queues.images[image] = std::nullopt;
  frame();
  EXPECT_EQ(view().layout.builds, builds) << "a decode still pending";
  app->attach_queues.images[image] = types::PreviewPixels{1, 1, {0xFF000000u}};
  frame();
  EXPECT_EQ(view().layout.builds, ++builds) << "a preview arrived";

  MessageRow& edit = add("fixed", true);
  edit.ref_kind = kEditRow;
  edit.ref_ts = rows().front().timestamp;
  edit.is_outgoing = false;
  frame();
  EXPECT_EQ(view().layout.builds, ++builds);
  EXPECT_TRUE(drawn("fixed"));
  rows().back().deleted = true;  // the edit withdrawn: same rows, same count
  frame();
  EXPECT_EQ(view().layout.builds, ++builds);
  EXPECT_TRUE(drawn("line one and line two"));
}

TEST(ConversationChips, ACallsRecordingPlaysStopsOrIsFetched) {
  constexpr HitId base = 100, copy = 300;
  MessageRow call;
  call.wave_out = 4;
  MessageRow rec;
  rec.ref_kind = kRecordingRow;
  rec.file = conversation::RowFile{.file_role = 1};
  rec.file->file_hash.fill(0xAA);
  std::array<std::uint8_t, 32> other{};
  other.fill(0xBB);
  const BlobStateFn here = [](const std::array<std::uint8_t, 32>&) -> std::uint8_t { return 1; };
  const BlobStateFn away = [](const std::array<std::uint8_t, 32>&) -> std::uint8_t { return 0; };
  struct Case {
    const char* name;
    std::optional<std::array<std::uint8_t, 32>> playing;
    BlobStateFn state;
    std::string label;
    std::uint32_t colour;
  };
  const std::vector<Case> cases = {
      {"here, silent", std::nullopt, here, "\u25B6\uFE0E play", theme::kAlert},
      {"here, another plays", other, here, "\u25B6\uFE0E play", theme::kAlert},
      {"here, playing", rec.file->file_hash, here, "stop", theme::kAlert},
      {"elsewhere, playing", rec.file->file_hash, away, "stop", theme::kActionText},
      {"elsewhere", std::nullopt, away, "fetch", theme::kActionText},
  };
  for (const Case& c : cases) {
    const RecordingPlayState play = recording_play_state(c.playing, rec, c.state);
    const ChipFacts facts{.has_companion = true, .companion_here = play.here, .companion_playing = play.playing,
                          .companion_exportable = recording_exportable(rec)};
    const std::vector<ActionChip> chips = action_chips(call, facts, {base, copy});
    const auto at = std::ranges::find(chips, static_cast<HitId>(base + 11), &ActionChip::id);
    ASSERT_NE(at, chips.end()) << c.name;
    EXPECT_EQ(at->label, c.label) << c.name;
    EXPECT_EQ(at->colour, c.colour) << c.name;
    EXPECT_NE(std::ranges::find(chips, static_cast<HitId>(base + 7), &ActionChip::id), chips.end())
        << c.name << ": export fetches a recording kept elsewhere first";
  }
  MessageRow side = rec;
  side.file->file_role = 2;
  EXPECT_FALSE(recording_exportable(side)) << "one side's recording is not the call's wave";
}

TEST(ConversationChips, RowReactionsGiveEachSidesShownText) {
  const auto reaction = [](std::int64_t time, bool mine, std::string text) {
    MessageRow r;
    r.timestamp = time;
    r.is_outgoing = mine;
    r.ref_kind = kReactionRow;
    r.ref_ts = 5;
    r.content = std::move(text);
    return r;
  };
  const std::vector<MessageRow> rows = {reaction(10, false, "\u2764"), reaction(11, true, "\U0001F44D"),
                                        reaction(12, true, "")};
  const ReactionIndex index = collect_reactions(rows);
  EXPECT_EQ(row_reactions(index, 5), (ReactionTexts{"\u2764", ""})) << "ours was withdrawn";
  EXPECT_FALSE(row_reactions(index, 6).any());
}

TEST(ConversationOffers, AnOffersSnapshotNamesItsGroup) {
  groups::BondOffer offer;
  offer.group_id.fill(0x3D);
  offer.snapshot.title = groups::TitleRecord{.t_title = "Hiking"};
  const OfferSnapshot read = roster_offer_snapshot(offer);
  EXPECT_EQ(read.group_id, offer.group_id);
  EXPECT_EQ(read.title, "Hiking");
  EXPECT_EQ(read.members, 0u);
}

}  // namespace
}  // namespace qorvat::ui
