// The Conversation screen through the application's render: row ids and
// slots, the active row's block, the layout cache, the header, the scroll
// limit, the link consent sheet, the composer band and the image viewer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "conversation_screen_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/composer_band.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_screen.hpp"
#include "qorvat/ui/avatar_render/scale_avatar.hpp"
#include "qorvat/ui/qorvat_app/render/rows/recent_reactions.hpp"
#include "qorvat/wave/wave_state.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;
using vimra::host::HitId;
using vimra::host::kNoHit;

TEST_F(ConversationScreenTest, OnlyTheLowest256RowsAnswer) {
  for (int i = 0; i < 300; ++i) add("row " + std::to_string(i));
  view().dismissed_row = RowRef{app->open_conversation.value(), rows().back().timestamp, false};
  settle();
  ASSERT_EQ(view().visible_rows, 300u);
  EXPECT_LE(view().row_slots.size(), 256u);
  ASSERT_FALSE(view().row_slots.empty());
  EXPECT_EQ(view().row_slots[0].time, rows().back().timestamp) << "slots count from the bottom";
  // The newest row's band answers with the first row id.
  const vimra::text::DrawnRun* r = run("row 299");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(hit(viewport.width / 2, static_cast<std::size_t>(r->y)), app->blocks.row_hit_base);

  // Scrolled to the top, the oldest rows are drawn but have no ids beyond 256.
  app->conversation_views.push_back({app->open_conversation.value(), 1e9f, vimra::widgets::TextBox(kNoHit), {}});
  frame();
  EXPECT_EQ(view().row_slots.size(), 256u);
  const vimra::text::DrawnRun* oldest = run("row 0");
  ASSERT_NE(oldest, nullptr);
  const HitId at = hit(viewport.width / 2, static_cast<std::size_t>(oldest->y));
  EXPECT_EQ(at, kNoHit) << "the 300th row from the bottom has no id";
}

TEST_F(ConversationScreenTest, TheNewestRowOpensWithItsStateChipsAndReactions) {
  add("hello there");
  MessageRow& sent = add("just sent", true);
  settle();
  EXPECT_TRUE(drawn("sent \u00B7 0s ago \u00B7 sending"));
  EXPECT_TRUE(drawn("edit"));
  EXPECT_TRUE(drawn("resend"));
  EXPECT_EQ(view().quick_reactions, std::vector<std::string>(default_reactions()));
  const vimra::text::DrawnRun* plus = run("+");
  ASSERT_NE(plus, nullptr);
  EXPECT_EQ(hit(static_cast<std::size_t>(plus->x), static_cast<std::size_t>(plus->y)),
            app->blocks.reaction_hit_base + 9);
  const vimra::text::DrawnRun* text = run("just sent");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->colour, 0x3F4B4B4Bu) << "not yet delivered";

  sent.delivered = true;
  settle();
  EXPECT_TRUE(drawn("sent \u00B7 0s ago \u00B7 delivered"));
  EXPECT_FALSE(drawn("resend"));
  EXPECT_EQ(run("just sent")->colour, 0xFF4B4B4Bu);
}

TEST_F(ConversationScreenTest, ADeleteOfAnotherRowMovesOn) {
  add("one");
  add("two");
  view().pending_delete = PendingDelete{contact().id, rows().front().timestamp, false, 0};
  frame();
  EXPECT_EQ(view().pending_delete->progress, 1);
}

// Two states whose parts summed to the same number once shared a layout: the
// second showed the first's lines.
TEST_F(ConversationScreenTest, TheLayoutIsRebuiltWhenAnyPartOfItsKeyChanges) {
  MessageRow& a = add("alpha", true);
  a.timestamp = 10;
  a.delivered = true;
  MessageRow& b = add("bravo");
  b.timestamp = 12;
  const types::Id32 token = app->open_conversation.value();
  view().marked_row = RowRef{token, 12, false};  // 12 + 2 rows
  frame();
  ASSERT_TRUE(drawn("bravo"));
  const std::uint64_t builds = view().layout.builds;

  MessageRow edit;
  edit.timestamp = 13;
  edit.ref_kind = 2;
  edit.ref_ts = 12;
  edit.content = "bravo, edited";
  rows().push_back(edit);
  view().marked_row = RowRef{token, 10, true};  // (10 ^ 1) + 3 rows
  frame();
  EXPECT_EQ(view().layout.builds, builds + 1);
  EXPECT_TRUE(drawn("bravo, edited"));
  EXPECT_FALSE(drawn("bravo"));
}

TEST_F(ConversationScreenTest, HeaderTitleStatusAndScrollLimit) {
  add("only");
  view().dismissed_row = RowRef{app->open_conversation.value(), rows().back().timestamp, false};
  frame();
  EXPECT_TRUE(drawn("\u2039 Contacts"));
  EXPECT_TRUE(drawn("Ada"));
  EXPECT_EQ(app->conversation_scroll_max, 0.0f) << "everything fits";
  EXPECT_FALSE(drawn("identity ended \u2014 conversation frozen"));

  contact().identity_ended = true;
  contact().identity_superseded = true;
  frame();
  EXPECT_TRUE(drawn("name re-claimed by someone new \u2014 this is NOT them"));
  EXPECT_FALSE(drawn("identity ended \u2014 conversation frozen"));

  contact().identity_superseded = false;
  for (int i = 0; i < 80; ++i) add("more " + std::to_string(i));
  view().dismissed_row = RowRef{app->open_conversation.value(), rows().back().timestamp, false};
  frame();
  const float one_line = app->conversation_scroll_max;
  ASSERT_GT(one_line, 0.0f);
  contact().published_name = "Ada\nLovelace";
  // The title names the conversation's token through the contact; keep it open.
  frame();
  EXPECT_NEAR(app->conversation_scroll_max - one_line, 0.9f * units().k, 0.01f);
  EXPECT_TRUE(drawn("Lovelace"));
}

TEST_F(ConversationScreenTest, ALinkIsDrawnAsATargetUntilTheSheetAsksForConsent) {
  MessageRow& r = add("open https://example.org now");
  r.links.push_back({"https://example.org", 5, 19, 1});
  settle();
  ASSERT_EQ(view().link_spans.size(), 1u);
  EXPECT_EQ(view().link_spans[0].url, "https://example.org");
  const vimra::text::DrawnRun* link = run("https://example.org");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->weight, 700);

  view().pending_link = "https://ex\u00E4mple.org/" + std::string(6000, 'p');
  settle();
  EXPECT_TRUE(view().link_spans.empty()) << "no link targets while the sheet shows";
  EXPECT_TRUE(drawn("Open this link?"));
  EXPECT_TRUE(drawn("\u26A0 address contains non-ASCII characters"));
  const vimra::text::DrawnRun* title = run("Open this link?");
  ASSERT_NE(title, nullptr);
  // A long address pushes the sheet up to the list top, never above it, and
  // keeps its buttons on the sheet.
  const float list_top = vimra::host::layout_unit_px(viewport.harmonic, viewport.zoom) + units().k;
  EXPECT_GE(title->y, list_top + units().u - 0.5f);
  EXPECT_LT(title->y, list_top + 2.0f * units().u) << "the address fills the list";
  // Rows under the sheet take no presses; the sheet's buttons do.
  for (std::size_t y = static_cast<std::size_t>(title->y); y < viewport.height / 2; y += 7) {
    const HitId id = hit(viewport.width - 5, y);
    EXPECT_TRUE(id < app->blocks.row_hit_base || id >= app->blocks.row_hit_base + 256) << "y " << y;
  }
  const vimra::text::DrawnRun* open = run("Open");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(hit(static_cast<std::size_t>(open->x), static_cast<std::size_t>(open->y)),
            app->blocks.link_consent_hit_base);

  view().pending_link = "https://plain.example";
  frame();
  EXPECT_FALSE(drawn("\u26A0 address contains non-ASCII characters"));
}

TEST_F(ConversationScreenTest, TheKeypadShowsInBaseTwelveWithTheFocusOnly) {
  app->compose_box.emplace(app->hit_ids.next());
  add("hi");
  const auto keys = [&] {
    std::size_t n = 0;
    for (const auto& r : runs) n += r.text.size() == 1 && r.text[0] >= 0x10 && r.text[0] <= 0x1B;
    return n;
  };
  struct Case {
    std::uint8_t base;
    bool focused;
    std::size_t keys;
  };
  for (const Case c : {Case{12, true, 12}, Case{12, false, 0}, Case{10, true, 0}, Case{16, true, 0}}) {
    text::set_display_base(c.base);
    app->focus = c.focused ? std::optional<HitId>(app->compose_box->id) : std::nullopt;
    frame();
    EXPECT_EQ(keys(), c.keys) << "base " << int{c.base} << " focused " << c.focused;
  }
  text::set_display_base(10);
}

TEST_F(ConversationScreenTest, TheStripLineNamesEditBeforeReply) {
  MessageRow& r = add("the original");
  app->compose_refs.reply_to = static_cast<std::uint64_t>(r.timestamp);
  frame();
  EXPECT_TRUE(drawn("\u00BB the original"));
  app->compose_refs.edit_of = static_cast<std::uint64_t>(r.timestamp);
  frame();
  EXPECT_TRUE(drawn("editing \u00BB the original"));
  app->compose_refs.edit_of = 5;  // no such row
  frame();
  EXPECT_TRUE(drawn("editing \u00BB \u2026"));
}

TEST_F(ConversationScreenTest, AQuoteOfAMissingRowAndABridgeCommandStillRunning) {
  MessageRow& reply = add("answer");
  reply.ref_kind = 1;
  reply.ref_ts = 5;  // no such row
  frame();
  EXPECT_TRUE(drawn("\u00BB \u2026"));

  // A command sent to a sibling's bridge runs until an output row names it.
  MessageRow& command = add("ls", true);
  command.ref_kind = 6;
  const std::int64_t at = command.timestamp;
  EXPECT_TRUE(bridge_command_running(app->conversations.back()));
  MessageRow& output = add("file.txt");
  output.ref_kind = 4;
  output.ref_ts = at;
  EXPECT_FALSE(bridge_command_running(app->conversations.back()));
  MessageRow& again = add("pwd", true);
  again.ref_kind = 6;
  EXPECT_TRUE(bridge_command_running(app->conversations.back())) << "the newest command counts";
}

TEST_F(ConversationScreenTest, TheFilterChipIsInertWithoutRoomForRows) {
  add("hi");
  const auto chip_pixels = [&] {
    std::size_t n = 0;
    for (std::size_t y = 0; y < viewport.height; ++y) {
      for (std::size_t x = 0; x < viewport.width; ++x) n += hit(x, y) == app->blocks.row_filter_hit;
    }
    return n;
  };
  frame();
  EXPECT_TRUE(drawn("All"));
  EXPECT_GT(chip_pixels(), 0u);
  // A compose box as tall as the window leaves the list no room (nothing
  // places the widgets in this frame).
  app->frame_preparers = {[](QorvatApp&, const vimra::host::HostCtx&) {}};
  app->compose_box.emplace(app->hit_ids.next());
  app->compose_box->set_rect(640, 400, 1000, 2000);
  frame();
  EXPECT_EQ(view().visible_list_height, 0.0f);
  EXPECT_EQ(chip_pixels(), 0u);
}

TEST_F(ConversationScreenTest, AnOpenViewerLeavesOnlyItsIdsLive) {
  add("hidden behind the viewer");
  app->image_viewer_open = true;
  frame();
  EXPECT_FALSE(drawn("\u2039 Contacts"));
  EXPECT_FALSE(drawn("hidden behind the viewer"));
  const HitId v = app->blocks.viewer_hit_base;
  for (std::size_t y = 100; y < viewport.height; y += 50) {
    for (std::size_t x = 0; x < viewport.width; x += 97) {
      const HitId id = hit(x, y);
      EXPECT_TRUE(id == kNoHit || (id >= v && id < v + 8)) << x << "," << y << " " << id;
    }
  }
  const vimra::text::DrawnRun* save = run("save");
  ASSERT_NE(save, nullptr);
  EXPECT_NE(hit(static_cast<std::size_t>(save->x), static_cast<std::size_t>(save->y)), v + 2) << "save is inert";
}

// Scrolled to the header's top, the rows pass under no call control: the
// controls sit in a band of their own and keep their ids.
TEST_F(ConversationScreenTest, NoRowLiesUnderTheHeaderCallControls) {
  contact().ip = network::SocketAddr::v4({192, 168, 1, 20}, 4383);
  contact().online = true;
  app->wave_button.emplace(app->hit_ids.next(), "wave");
  app->beam_button.emplace(app->hit_ids.next(), "beam");
  app->blank_button_2.emplace(app->hit_ids.next(), "");
  app->wave_reply_button.emplace(app->hit_ids.next(), "");
  app->decline_button.emplace(app->hit_ids.next(), "");
  for (int i = 0; i < 40; ++i) add("row " + std::to_string(i), i % 2 == 0);
  view().dismissed_row = RowRef{app->open_conversation.value(), rows().back().timestamp, true};
  struct Case {
    const char* name;
    bool set_aside_call;
    std::vector<std::optional<vimra::widgets::Button>*> controls;
  } cases[] = {
      {"wave and beam", false, {&app->wave_button, &app->beam_button}},
      {"call set aside", true, {&app->blank_button_2, &app->wave_reply_button, &app->decline_button}},
  };
  const HitId rows_from = app->blocks.row_hit_base;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->call.reset();
    if (c.set_aside_call) {
      wave::WaveState call;
      call.peer_party = contact().identity_key;
      call.phase = wave::WavePhase::Active;
      app->call = call;
      app->call_answered = true;
      app->call_overlay_set_aside = true;
    }
    // At the newest rows the older ones pass under the header; at the top the header's own lines.
    for (const float scroll : {0.0f, 1.0e6f}) {
    SCOPED_TRACE(scroll);
    app->conversation_views.clear();
    app->conversation_views.push_back({app->open_conversation.value(), scroll, vimra::widgets::TextBox{}, std::nullopt});
    settle();
    ASSERT_GT(app->conversation_scroll_max, 0.0f);
    ASSERT_TRUE(drawn(scroll > 0.0f ? "row 0" : "row 39"));
    for (std::optional<vimra::widgets::Button>* slot : c.controls) {
      const vimra::widgets::Button& b = **slot;
      ASSERT_GT(b.width, 0.0f);
      const float left = b.centre_x - b.width / 2, top = b.centre_y - b.height / 2;
      EXPECT_EQ(hit(static_cast<std::size_t>(b.centre_x), static_cast<std::size_t>(b.centre_y)), b.id);
      for (auto y = static_cast<std::size_t>(top); y < static_cast<std::size_t>(top + b.height); ++y) {
        for (auto x = static_cast<std::size_t>(left); x < static_cast<std::size_t>(left + b.width); ++x) {
          const HitId id = hit(x, y);
          ASSERT_FALSE(id >= rows_from && id < rows_from + 256) << b.label << " covers a row at " << x << "," << y;
        }
      }
    }
    }
  }
}

// The title stands above the first row, and the avatar shows even when the
// list's top edge cuts it.
TEST_F(ConversationScreenTest, TheHeaderTitleClearsTheFirstRowAndACutAvatarShows) {
  // A picture of one colour, so the disc's pixels are told from the background's.
  base::Bytes red(kAvatarBytes, 0);
  for (std::size_t i = 0; i < red.size(); i += 3) red[i] = 0xFF;
  contact().avatar = red;
  add("first row");
  view().dismissed_row = RowRef{app->open_conversation.value(), rows().back().timestamp, false};
  frame();
  const ConversationUnits m = units();
  // The header's title, not the window title's.
  const auto header_title = [&]() -> const vimra::text::DrawnRun* {
    for (const vimra::text::DrawnRun& r : runs) {
      if (r.text == "Ada" && std::abs(r.size - 1.2f * m.k) < 0.01f) return &r;
    }
    return nullptr;
  };
  const vimra::text::DrawnRun* title = header_title();
  const vimra::text::DrawnRun* first = run("first row");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(first, nullptr);
  // The row's band starts half a row above its line's centre.
  EXPECT_LE(title->y + 0.5f * title->size, first->y - 0.5f * m.u);

  for (int i = 0; i < 40; ++i) add("more " + std::to_string(i));
  view().dismissed_row = RowRef{app->open_conversation.value(), rows().back().timestamp, false};
  const auto scrolled = [&](float scroll) {
    app->conversation_views.clear();
    app->conversation_views.push_back({app->open_conversation.value(), scroll, vimra::widgets::TextBox{}, std::nullopt});
    frame();
  };
  scrolled(1.0e6f);
  ASSERT_GT(app->conversation_scroll_max, 0.0f);
  const vimra::text::DrawnRun* back = run("\u2039 Contacts");
  ASSERT_NE(back, nullptr);
  const float list_top = back->y + m.k;
  const auto w = static_cast<float>(viewport.width);
  const float a = std::min(std::floor(6.5f * m.k) - std::floor(1.5f * m.k), w - 2.0f * std::floor(w / 8.0f));
  // Wholly inside the list, the disc's middle shows the picture's one colour.
  const std::uint32_t disc = pixel(static_cast<std::size_t>(w / 2.0f), static_cast<std::size_t>(list_top + m.k + a / 2.0f));
  // Up by K and half the disc: the list's top runs through the disc's centre.
  scrolled(app->conversation_scroll_max - (m.k + a / 2.0f));
  EXPECT_EQ(pixel(static_cast<std::size_t>(w / 2.0f), static_cast<std::size_t>(list_top + a / 4.0f)), disc)
      << "no avatar below the list's top";
  // Nothing of it above the list's top.
  EXPECT_NE(pixel(static_cast<std::size_t>(w / 2.0f), static_cast<std::size_t>(list_top - 2.0f)), disc);
}

}  // namespace
}  // namespace qorvat::ui
