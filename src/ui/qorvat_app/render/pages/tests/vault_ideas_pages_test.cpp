// The Vault and Ideas pages through the application's render: the vault's
// figures from its statistics record (floors at 0 where counts disagree), the
// health line with the repairs and rebuilds below it, the bins and their rows; the idea box's band, the send
// buttons, the sent items' blocks and a service text too large to draw whole.

#include <gtest/gtest.h>

#include <functional>

#include "qorvat/text/time_format.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/ideas_page.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_tables.hpp"
#include "qorvat/ui/qorvat_app/render/pages/vault_page.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "settings_page_testing.hpp"
#include "yelb/request.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;

// The vault's figures travel as bytes inside the status, next to the number of values healed at
// open and a flag that is nonzero when a persist failed. The page has to decode them, so the tests
// go through the same form.
storage::VaultStatus status_of(const yelb::VaultStats& stats, std::uint64_t healed, std::uint8_t flag) {
  storage::VaultStatus s;
  s.stats = stats.to_bytes();
  s.counter = healed;
  s.flag = flag;
  return s;
}

// Only the three block counts vary. The rest is fixed so that each shown line can be told apart: 5
// commits, 1024 blocks of capacity, 42 live entries and blocks of 4096 bytes.
yelb::VaultStats stats(std::uint64_t written, std::uint64_t passed, std::uint64_t live_blocks) {
  yelb::VaultStats s;
  s.gen = 5;
  s.tract_len = 1024;
  s.plow = written;
  s.reap = passed;
  s.live = 42;
  s.live_total = live_blocks;
  s.block_size = 4096;
  return s;
}

class VaultPage : public testing::SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    show(SettingsPage::vault);
  }
};

TEST_F(VaultPage, BeforeTheFiguresOnlyTheReadingLineThenTheBins) {
  // No status has been set yet, which is how the page stands until the figures arrive.
  frame();
  EXPECT_NE(run("reading the vault\u2026"), nullptr);
  EXPECT_EQ(run_starting("capacity"), nullptr);
  EXPECT_EQ(run_starting("health"), nullptr);
  EXPECT_NE(run("What holds the space"), nullptr);
  // The order is the bin number: the chip at index i must answer with the first bin slot plus i,
  // or a press would choose another bin than its caption says.
  const std::array<std::string_view, 6> bins = {"everything", "waves", "pictures", "songs", "files", "\u2605 kept"};
  for (std::size_t i = 0; i < bins.size(); ++i) {
    const auto* chip = run(bins[i]);
    ASSERT_NE(chip, nullptr) << bins[i];
    EXPECT_EQ(hit_at(chip->x, chip->y), page_hit(kVaultFirstBinSlot + static_cast<host::HitId>(i)));
  }
  EXPECT_NE(run("nothing in this bin yet"), nullptr) << "no list reads as an empty one";
  ASSERT_NE(run("Refresh"), nullptr);
  EXPECT_EQ(hit_at(run("Refresh")->x, run("Refresh")->y), page_hit(kVaultRefreshSlot));
}

TEST_F(VaultPage, FiveLinesFromTheRecordWithTheSubtractionsFlooredAtZero) {
  struct Case {
    yelb::VaultStats s;
    std::uint64_t occupied, live, reclaimable;  // blocks
  };
  // Occupied is written minus passed, and reclaimable is occupied minus live: 600 - 100 = 500,
  // then 500 - 300 = 200. The counts are unsigned, so 500 - 700 or 100 - 600 would wrap to a huge
  // size if it were not held at 0.
  const Case cases[] = {
      {stats(600, 100, 300), 500, 300, 200},
      {stats(600, 100, 500), 500, 500, 0},   // nothing to reclaim
      {stats(600, 100, 700), 500, 700, 0},   // live above occupied
      {stats(100, 600, 50), 0, 50, 0},       // passed above written
  };
  // Counts are in blocks and the page shows bytes, so 1024 blocks of capacity read as 4 MiB.
  const auto size = [](std::uint64_t blocks) { return text::format_byte_size(blocks * 4096); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reclaimable);
    app->vault_status = status_of(c.s, 0, 0);
    frame();
    EXPECT_NE(run("capacity \u00B7 " + size(1024)), nullptr);
    EXPECT_NE(run("occupied \u00B7 " + size(c.occupied) + " \u2014 " + size(c.live) + " live, " +
                  size(c.reclaimable) + " reclaimable"),
              nullptr);
    EXPECT_NE(run("live entries \u00B7 42"), nullptr);
    EXPECT_NE(run("written over its whole life \u00B7 " + size(c.s.plow)), nullptr);
    EXPECT_NE(run("commits survived \u00B7 5"), nullptr);
    EXPECT_EQ(run("reading the vault\u2026"), nullptr);
  }
}

TEST_F(VaultPage, TheHealthLineLetsDegradedWinOverHealedValues) {
  struct Case {
    std::uint8_t flag;
    std::uint64_t healed;
    std::string_view text;
    std::uint32_t colour;
  };
  // The first case carries both a failed persist and 3 healed values, so it settles which of the
  // two the line tells.
  const Case cases[] = {
      {1, 3, "health \u00B7 DEGRADED \u2014 a persist failed; the vault is retrying and nothing is lost yet",
       theme::kDegraded},
      {0, 3, "health \u00B7 healed 3 lost value(s) at open \u2014 the mirror carried them", theme::kInk},
      {0, 0, "health \u00B7 sound \u2014 every block verified at open", theme::kMuted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app->vault_status = status_of(stats(600, 100, 300), c.healed, c.flag);
    frame();
    const auto* line = run_starting("health");
    ASSERT_NE(line, nullptr);
    // The line may wrap, and a run holds only one drawn line, so the run has to be a beginning of
    // the full text. The length check keeps a very short run from passing as a match.
    EXPECT_TRUE(c.text.starts_with(line->text) && line->text.size() > 20) << line->text;  // its first line
    EXPECT_EQ(line->colour, c.colour);
  }
}

// Below the health line: the file serving alone, the last rebuild with how
// far it came, and each file's mended blocks by kind with what a growing
// count means; a vault with none of them shows none.
TEST_F(VaultPage, RepairsRebuildsAndAFileServingAloneFollowTheHealthLine) {
  using belmistrad::VaultFile;
  constexpr std::string_view kPrimaryMended = "primary file mended from the mirror";
  constexpr std::string_view kMirrorMended = "mirror file mended from the primary";
  constexpr std::string_view kGrows = "a count that grows from open to open";
  // set changes a status that is otherwise sound, shown lists the expected lines in page order,
  // and absent lists beginnings that must not be drawn.
  struct Case {
    const char* what;
    std::function<void(storage::VaultStatus&)> set;
    std::vector<std::pair<std::string, std::uint32_t>> shown;  // first line of each, colour
    std::vector<std::string_view> absent;
  };
  // Restore names the file being rebuilt, then the blocks copied and the total, so secondary means
  // mirror from primary. alone names the file still serving, so the line reports the other one as
  // failed or dropped. The note about growing counts belongs to repairs only and appears once,
  // even when both files have some.
  const Case cases[] = {
      {"sound",
       [](storage::VaultStatus&) {},
       {},
       {kPrimaryMended, kMirrorMended, kGrows, "rebuild of", "the primary file failed", "the mirror file was dropped"}},
      {"one leaf of the primary",
       [](storage::VaultStatus& s) { s.repairs[0].leaves = 1; },
       {{"primary file mended from the mirror \u00B7 roots 0, spines 0, index nodes 0, value leaves 1, furrows 0",
         theme::kInk},
        {"a count that grows from open to open means that file keeps failing", theme::kMuted}},
       {kMirrorMended}},
      {"both files, every kind",
       [](storage::VaultStatus& s) {
         // The five counts are roots, spines, index nodes, value leaves and furrows. Different
         // numbers reveal any two that were swapped.
         s.repairs[0] = {1, 2, 3, 4, 5};
         // Index 1 is the mirror file. One count above zero is enough for its line, and the other
         // four then read 0.
         s.repairs[1].nodes = 14;
       },
       {{"primary file mended from the mirror \u00B7 roots 1, spines 2, index nodes 3, value leaves 4, furrows 5",
         theme::kInk},
        {"mirror file mended from the primary \u00B7 roots 0, spines 0, index nodes 14, value leaves 0, furrows 0",
         theme::kInk},
        {"a count that grows from open to open means that file keeps failing", theme::kMuted}},
       {}},
      {"the mirror rebuilt half way",
       [](storage::VaultStatus& s) { s.restore = yelb::RepairTally::Restore{VaultFile::secondary, 512, 1024}; },
       {{"rebuild of the mirror file from the primary \u00B7 512 of 1024 blocks copied", theme::kInk}},
       {kPrimaryMended, kGrows}},
      {"the primary rebuilt",
       [](storage::VaultStatus& s) { s.restore = yelb::RepairTally::Restore{VaultFile::primary, 9, 9}; },
       {{"rebuild of the primary file from the mirror \u00B7 9 of 9 blocks copied", theme::kInk}},
       {}},
      {"the mirror file serving alone",
       [](storage::VaultStatus& s) { s.alone = VaultFile::secondary; },
       {{"the primary file failed \u2014 the mirror file serves alone; the next open that can write the primary "
         "rebuilds it",
         theme::kDegraded}},
       {"the mirror file was dropped"}},
      {"the primary serving alone",
       [](storage::VaultStatus& s) { s.alone = VaultFile::primary; },
       {{"the mirror file was dropped \u2014 the primary serves alone; the next open rebuilds the mirror",
         theme::kDegraded}},
       {"the primary file failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so repairs or a rebuild from one case cannot show in the next.
    storage::VaultStatus status = status_of(stats(600, 100, 300), 0, 0);
    c.set(status);
    app->vault_status = status;
    frame();
    for (const auto& [line, colour] : c.shown) {
      // Searches by the first 24 characters because the rest may be on a wrapped line. The local
      // name hides the fixture's run() inside this loop.
      const auto* run = run_starting(line.substr(0, 24));
      ASSERT_NE(run, nullptr) << line;
      EXPECT_TRUE(std::string_view(line).starts_with(run->text) && run->text.size() > 20) << run->text;
      EXPECT_EQ(run->colour, colour);
    }
    for (std::string_view part : c.absent) EXPECT_EQ(run_starting(part), nullptr) << part;
    // The lines themselves, whole, as the page builds them.
    std::vector<std::string> built;
    for (const VaultHealth& h : vault_repair_lines(status)) built.push_back(h.text);
    // The count is compared too, so an extra line that the absent list does not name still fails
    // here.
    ASSERT_EQ(built.size(), c.shown.size());
    for (std::size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(built[i], c.shown[i].first);
  }
}

TEST_F(VaultPage, TheSelectedBinsRowsShowSizeNameAndCount) {
  app->vault_bin = 2;
  // The page draws the rows it is given, so the test sets them directly instead of building
  // messages.
  app->vault_bin_rows = {{"Ana", 3 * 1024 * 1024, 12}, {"Bo", 512, 1}};
  frame();
  EXPECT_EQ(run("nothing in this bin yet"), nullptr);
  EXPECT_NE(run(text::format_byte_size(3 * 1024 * 1024) + " \u00B7 Ana (12)"), nullptr);
  EXPECT_NE(run(text::format_byte_size(512) + " \u00B7 Bo (1)"), nullptr);
}

class IdeasPage : public testing::SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    show(SettingsPage::ideas);
  }
  // Bytes 0 and 3 of the id are set, so the header reads ab000001. All items share that id, and
  // the tests tell them apart by status and text.
  IdeaRecord item(std::string text, std::string status, std::string answer) {
    IdeaRecord r;
    r.id[0] = 0xAB;
    r.id[3] = 0x01;
    r.kind = "idea";
    r.text = std::move(text);
    r.status = std::move(status);
    r.answer = std::move(answer);
    return r;
  }
};

TEST_F(IdeasPage, ANewDeviceShowsTheBoxTheSendsAndNothingSent) {
  frame();
  ASSERT_NE(run("Ideas"), nullptr);
  ASSERT_TRUE(app->idea_note_box);
  // The box gets its height from the page's layout, so this holds only after a frame.
  EXPECT_GT(app->idea_note_box->height, 1.0f);
  const auto* idea = run("Send as an idea");
  const auto* fix = run("Send as a fix");
  ASSERT_TRUE(idea && fix);
  EXPECT_EQ(hit_at(idea->x, idea->y), page_hit(kSendIdeaSlot));
  EXPECT_EQ(hit_at(fix->x, fix->y), page_hit(kSendFixSlot));
  EXPECT_NE(run("Yours"), nullptr);
  EXPECT_NE(run("Nothing sent from this device yet."), nullptr);

  // The button's place is kept before the box is removed. If the band shrank without the box, the
  // buttons below it would move up.
  const float with_box = idea->y;
  app->idea_note_box.reset();
  frame();
  ASSERT_NE(run("Send as an idea"), nullptr);
  EXPECT_EQ(run("Send as an idea")->y, with_box) << "the band stays without the box";
}

// Typing or the caret repaints only the box: the buttons and tabs around it
// keep answering a press.
TEST_F(IdeasPage, ARepaintOfTheBoxAloneKeepsTheButtonsAnswering) {
  frame();
  const auto* idea = run("Send as an idea");
  ASSERT_TRUE(idea && app->idea_note_box);
  const float idea_x = idea->x, idea_y = idea->y;
  const SettingsLayout l = layout();
  // A height inside the first tab, below the bar. The check right after it confirms the spot
  // before the partial repaint, so a later miss can only come from that repaint.
  const float tab_y = l.top + l.bar_height + 2.25f * l.unit;
  ASSERT_EQ(hit_at(5, tab_y), app->blocks.settings_tab_hit_base);
  const vimra::widgets::TextBox& box = *app->idea_note_box;
  // A negative edge is raised to 0 first, because converting a negative float to an unsigned type
  // is undefined. The 1 added to the far edges covers the pixel that the conversion cuts off.
  const auto edge = [](float v) { return static_cast<std::size_t>(std::max(v, 0.0f)); };
  const vimra::paint::PixelRect around_box{edge(box.centre_x - box.width / 2), edge(box.centre_y - box.height / 2),
                                           edge(box.centre_x + box.width / 2) + 1,
                                           edge(box.centre_y + box.height / 2) + 1};
  // Only this rectangle is painted again. A repaint that cleared all the hit areas would leave the
  // tabs and buttons dead until the next whole frame.
  frame(around_box);
  EXPECT_EQ(hit_at(idea_x, idea_y), page_hit(kSendIdeaSlot));
  EXPECT_EQ(hit_at(5, tab_y), app->blocks.settings_tab_hit_base);
  EXPECT_EQ(hit_at(box.centre_x, box.centre_y), box.hit_id()) << "the box itself is drawn again";
}

TEST_F(IdeasPage, ItemsShowHeaderTextAndAnAnswerOnlyWhenThere) {
  app->my_ideas = {item("dark mode", "", ""), item("crash on sleep", "received", "fixed in the next build")};
  frame();
  EXPECT_EQ(run("Nothing sent from this device yet."), nullptr);
  const auto* waiting = run("ab000001 \u00B7 idea \u00B7 \u2026");
  ASSERT_NE(waiting, nullptr) << "an empty status shows \u2026";
  EXPECT_EQ(waiting->colour, theme::kAccent);
  const auto* text = run("dark mode");
  const auto* next = run("ab000001 \u00B7 idea \u00B7 received");
  ASSERT_TRUE(text && next);
  // The text takes a block of 1.6 × 0.95 B and its centre lies 0.9 × 0.95 B down. Then come a gap
  // of 0.3 B and the next header's centre at 0.81 B: 1.52 - 0.855 + 0.3 + 0.81 = 1.775 B.
  const float b = layout().body_size;
  // Without an answer the next item follows the text's block directly.
  EXPECT_NEAR(next->y - text->y, (1.25f + 0.35f) * 0.95f * b - 0.9f * 0.95f * b + 0.3f * b + 0.9f * 0.9f * b, 0.01f);
  const auto* answer = run("fixed in the next build");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->colour, theme::kInk);
}

TEST_F(IdeasPage, AHugeAnswerIsDrawnCutAndWrappedOnce) {
  std::string huge;
  // 20,000 words of 5 characters make 100,000 characters.
  for (int i = 0; i < 20'000; ++i) huge += "word ";
  // First an answer of exactly the allowed length, whose scroll range serves as the measure for
  // the longer one.
  app->my_ideas = {item("slow", "received", huge.substr(0, kOutsideTextChars))};
  frame();
  const float whole = app->settings_scroll_b_max;
  app->my_ideas = {item("slow", "received", huge)};
  frame();
  // One line of answer text, 1.125 × B. The two ranges may differ by less than about a line, since
  // the mark at the cut can change how the last words wrap.
  const float line = 1.25f * 0.9f * layout().body_size;
  EXPECT_LE(app->settings_scroll_b_max, whole + line) << "only the first characters are laid out";
  EXPECT_GT(app->settings_scroll_b_max, whole - line);

  // Goes to the end of the page so that the last lines of the answer are among the drawn runs.
  app->settings_scroll_b = app->settings_scroll_b_max;
  frame();
  const vimra::text::DrawnRun* last = nullptr;
  // Keeps the last match in drawing order. A line may begin with the ellipsis itself if the mark
  // wrapped onto a line of its own.
  for (const auto& r : runs) {
    if (r.text.starts_with("word") || r.text.starts_with("\u2026")) last = &r;
  }
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->text.ends_with("\u2026")) << last->text;
  // Wrapping a long text on every frame would be costly, so the wrapped lines are kept. The
  // counter must stand still while neither the text nor the layout changes.
  const std::size_t wraps = app->ideas_wrapped.wraps();
  frame();
  EXPECT_EQ(app->ideas_wrapped.wraps(), wraps) << "the next frame wraps nothing again";
}

}  // namespace
}  // namespace qorvat::ui
