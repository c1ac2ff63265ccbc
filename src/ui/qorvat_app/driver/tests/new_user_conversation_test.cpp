// A new user in a conversation, through the program's own start-up: each
// frame draws the rows, the chips, the quick reactions and the link sheet and
// fills the tables the presses read; a press goes where the host sends it (the
// dispatcher with the id under the pointer, the chrome hook for keys).

#include <gtest/gtest.h>

#include "dispatch_fixture.hpp"
#include "qorvat/ui/qorvat_app/driver/row_marks.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_view.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/host/chrome_event.hpp"
#include "vimra/text/embedded_faces.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
namespace ce = vimra::host::chrome_event;

// 25 characters long; the link record in SetUp takes its length from here.
constexpr std::string_view kTrail = "https://example.org/trail";

// Tests find text by what the renderer reports as drawn and click where it was drawn, so a press
// is resolved through the same hit mask the frame filled.
class NewUserConversation : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    for (const vimra::text::EmbeddedFace& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
    renderer.set_run_observer([this](const vimra::text::DrawnRun& run) { runs.push_back(run); });
    viewport = host::Viewport::of(1280, 800, 1.0f);
    // The context gets the same viewport as the frames, so pointer positions match the drawn
    // pixels at scale 1.
    ctx.viewport = viewport;
    testing::size_window(*app, viewport);
    open_conversation_of(kFriend);
    app->screen = Screen::conversation();
    const std::int64_t now = qxd::OrvenTime::now(app->clock());
    add_row(kFriend, now - 400, false, "Hi! Are you coming on Saturday?");
    add_row(kFriend, now - 300, true, "Yes, I'll bring the map.");
    std::string trail = "The trail notes: " + std::string(kTrail);
    MessageRow& link = add_row(kFriend, now - 200, false, trail);
    // The link starts at 17, the length of "The trail notes: ". It is added before the next
    // add_row, because growing the vector of rows can leave this reference dangling.
    link.links.push_back({std::string(kTrail), 17, static_cast<std::uint32_t>(kTrail.size()), 1});
    newest_time = add_row(kFriend, now - 100, false, "Packed already.").timestamp;
  }
  void TearDown() override {
    // The observer holds this and writes into runs, so it is detached before the base class tears
    // down.
    renderer.set_run_observer({});
    DispatchTest::TearDown();
  }

  // Two frames, as after any change: the first measures the active block.
  void settle() {
    for (int i = 0; i < 2; ++i) {
      // Clearing per frame leaves the runs of the second frame alone. It also invalidates pointers
      // returned by drawn, so look a run up again after settle.
      runs.clear();
      testing::render_frame(*app, {viewport, renderer, pixels, coverage});
    }
  }
  // The first drawn run whose text holds `text`.
  const vimra::text::DrawnRun* drawn(std::string_view text) const {
    for (const auto& r : runs) {
      if (r.text.find(text) != std::string::npos) return &r;
    }
    return nullptr;
  }
  // Counts runs, not occurrences: a text that stands twice in one run counts once.
  std::size_t drawn_count(std::string_view text) const {
    return static_cast<std::size_t>(std::ranges::count_if(runs, [&](const auto& r) { return r.text.find(text) != std::string::npos; }));
  }
  // A click on the run's line, `dx` into it or just past, where the mask holds
  // an id (a glyph's opaque pixels hold none); the id clicked.
  host::HitId click(const vimra::text::DrawnRun& run, float dx = 4) {
    const auto y = static_cast<std::size_t>(run.y);
    host::HitId id = host::kNoHit;
    auto x = static_cast<std::size_t>(run.x + dx);
    // Scans at most 40 pixels to the right. The loop steps once more after a hit, hence x - 1
    // below: an id found at 104 leaves x at 105 and the pointer at 104. With no id found, kNoHit
    // is dispatched and returned.
    for (const std::size_t end = x + 40; x < end && id == host::kNoHit; ++x) id = app->chrome->mask.at(x, y);
    ctx.pointer_x = static_cast<float>(x - 1);
    ctx.pointer_y = static_cast<float>(y);
    (void)app->dispatch_action(id, 0, ctx);
    return id;
  }
  // A base of kNoHit means the block has no ids, so nothing counts as inside it.
  bool in_block(host::HitId id, host::HitId base, std::size_t n) const { return base != host::kNoHit && id >= base && id < base + n; }
  std::optional<std::int64_t> active_time() {
    const auto a = current_active_row(*app);
    return a ? std::optional(a->key.time) : std::nullopt;
  }
  std::vector<MessageRow>& rows() { return conversation_of(kFriend).rows; }

  host::Viewport viewport;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> coverage;
  std::vector<vimra::text::DrawnRun> runs;
  std::int64_t newest_time = 0;
};

// The newest row starts out active without being marked, so the first tap closes its strip and the
// second marks it, which brings the chips back.
TEST_F(NewUserConversation, TheNewestMessageTappedClosesItsStripAndASecondTapMarksItWithItsChips) {
  settle();
  ASSERT_TRUE(drawn("reply")) << "the newest row is active at first";
  const vimra::text::DrawnRun* newest = drawn("Packed already.");
  ASSERT_TRUE(newest);
  EXPECT_TRUE(in_block(click(*newest), app->blocks.row_hit_base, kRowSlots));
  EXPECT_EQ(active_time(), std::nullopt);
  settle();
  EXPECT_FALSE(drawn("reply")) << "the strip closed";

  newest = drawn("Packed already.");
  ASSERT_TRUE(newest);
  (void)click(*newest);
  ASSERT_TRUE(app->conversation_screen.marked_row);
  EXPECT_EQ(app->conversation_screen.marked_row->time, newest_time);
  settle();
  const vimra::text::DrawnRun* reply = drawn("reply");
  ASSERT_TRUE(reply) << "the marked row shows its chips";
  EXPECT_TRUE(in_block(click(*reply), app->blocks.row_action_hit_base, 16));
  // A reply refers to its message by timestamp, not by index in the rows.
  EXPECT_EQ(app->compose_refs.reply_to, static_cast<std::uint64_t>(newest_time));
  ASSERT_TRUE(app->compose_box);
  EXPECT_EQ(app->focus, app->compose_box->hit_id()) << "reply focuses the composer";
}

TEST_F(NewUserConversation, AReactionChipShowsTheReactionAndASecondPressWithdrawsIt) {
  app->storage = h.vault;
  settle();
  ASSERT_FALSE(app->conversation_screen.quick_reactions.empty());
  const std::string reaction = app->conversation_screen.quick_reactions.front();
  // The chip itself is already counted here, so the row's own reaction shows as a larger count.
  const std::size_t before = drawn_count(reaction);
  const vimra::text::DrawnRun* chip = drawn(reaction);
  ASSERT_TRUE(chip);
  EXPECT_TRUE(in_block(click(*chip, 1), app->blocks.reaction_hit_base, 10));
  // A reaction is a row of its own at the end of the list, tied to its message by ref_ts.
  ASSERT_EQ(rows().back().ref_kind, kReactionRow);
  EXPECT_EQ(rows().back().content, reaction);
  EXPECT_EQ(rows().back().ref_ts, newest_time);
  settle();
  EXPECT_GT(drawn_count(reaction), before) << "the row shows the reaction beside the chip";

  chip = drawn(reaction);
  ASSERT_TRUE(chip);
  (void)click(*chip, 1);
  EXPECT_EQ(rows().back().content, "") << "the second press withdraws";
  settle();
  EXPECT_EQ(drawn_count(reaction), before);
}

TEST_F(NewUserConversation, ALinkAsksForConsentAndEscapeClosesTheSheet) {
  settle();
  const vimra::text::DrawnRun* link = drawn(kTrail);
  ASSERT_TRUE(link);
  // If the link begins the run, 4 pixels in is enough. Otherwise the text before it is measured,
  // and the family, size and weight must match the drawn text or the click lands beside the link.
  const float dx = link->text.starts_with(kTrail) ? 4 : renderer.measure(link->text.substr(0, link->text.find(kTrail)), {.family = "Oxanium", .size = link->size, .weight = 400}) + 4;
  EXPECT_TRUE(in_block(click(*link, dx), app->blocks.row_hit_base, kRowSlots));
  // The press only stores the link and waits for consent in the sheet.
  EXPECT_EQ(app->conversation_screen.pending_link, std::string(kTrail));
  settle();
  ASSERT_TRUE(drawn("Open")) << "the consent sheet";
  (void)app->on_chrome_event(ce::Key{host::KeyEvent::named(host::NamedKey::escape)}, ctx);
  EXPECT_FALSE(app->conversation_screen.pending_link);
  EXPECT_EQ(app->screen.tag, ScreenTag::conversation) << "Escape closed the sheet alone";
  settle();
  EXPECT_FALSE(drawn("Open"));
}

}  // namespace
}  // namespace qorvat::ui
