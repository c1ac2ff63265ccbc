// The Ready screen through the application's render at 1280 × 800: the ids of
// rows, pills and the own avatar, the scroll limit, the pill height's second
// pass, the names' weight and cut, the noise disc for a malformed avatar.

#include <gtest/gtest.h>

#include "zemk/pair.hpp"

#include <numbers>
#include <string>
#include <vector>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/avatar_render/scale_avatar.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_list.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

using vimra::host::HitId;
using vimra::host::kNoHit;

// Draws the Ready screen from contacts, groups and conversations placed in app, then checks
// painted runs, single pixels and the hit ids under them. The fixture reserves a block of ids for
// each kind of row and for the pills, so an item's id is its block's base plus its index in app,
// not its place in the list. The list starts below the pills, whose height is known once a frame
// has measured them, so most geometry is read after settle() or frame(). Expected positions are
// rebuilt from ready_metrics(), the stored pill height and the scroll.
types::Id32 id_of(std::uint32_t n) {
  types::Id32 id{};
  // The lowest byte goes first: 256 becomes 00 01 00 00 and 1000000 becomes 40 42 0F 00, so
  // different numbers give different ids.
  for (std::size_t i = 0; i < 4; ++i) id[i] = static_cast<std::uint8_t>(n >> (8 * i));
  // A fixed last byte, so that even id_of(0) is not all zero.
  id[31] = 0x5A;
  return id;
}

// Holds the signed-in state the tests share. The add button is left out, so a test that needs it
// has to create it.
class ReadyScreen : public testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    resize(1280, 800);
    app->screen = Screen::ready();
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(base::testing::filled(0x11)));
    // party_id() reads the identity, so the seed has to be in place before this line; the result
    // is dereferenced unchecked.
    own = *types::party_id(app->identity, false);
    // Row i answers with base + i, and the block holds kContactRows ids. An item with a higher
    // index has no id of its own here.
    app->blocks.contact_row_hit_base = app->hit_ids.reserve(kContactRows);
    app->blocks.molecule_row_hit_base = app->hit_ids.reserve(kMoleculeRows);
    app->blocks.filter_pill_hit_base = app->hit_ids.reserve(kFilterPills + 1);
    app->own_avatar_hit = app->hit_ids.next();
    app->search_box.emplace(app->hit_ids.next());
  }
  // A contact with its conversation holding one row at `time` (none without a time).
  types::Contact& add_contact(std::string name, std::uint32_t n, std::uint32_t unread = 0,
                              std::optional<std::int64_t> time = std::nullopt) {
    types::Contact c;
    c.published_name = std::move(name);
    c.id = id_of(n);
    c.identity_key = id_of(n);
    // Built while c is still whole, as c is moved into app->contacts further down.
    conversation::Conversation conv = session::contact_conversation(c, own);
    conv.unread = unread;
    // Without a time the conversation stays empty, which makes the contact a quiet one with
    // nothing to sort by.
    if (time) conv.rows.emplace_back().timestamp = *time;
    app->conversations.push_back(std::move(conv));
    app->contacts.push_back(std::move(c));
    return app->contacts.back();
  }
  // Group ids start at 1000000, so group n and contact n do not share an id. The records stay
  // empty until a test fills in a title.
  void add_group(std::uint32_t n, std::uint32_t unread, std::int64_t time) {
    app->molecules.push_back({id_of(1000000 + n), {}});
    conversation::Conversation conv = groups::new_group_conversation(id_of(1000000 + n), {own});
    conv.unread = unread;
    conv.rows.emplace_back().timestamp = time;
    app->conversations.push_back(std::move(conv));
  }
  // Two frames: the first measures the pills, the second lays the list out under them.
  void settle() {
    frame();
    frame();
  }
  ReadyMetrics metrics() const { return ready_metrics(viewport.width, viewport.height, viewport.zoom); }
  // Where the first row begins. The pill height is rounded to whole pixels here just as in the
  // scroll limit; leaving that out could shift a row by up to half a pixel.
  float list_top() const {
    return static_cast<float>(metrics().at_11) + std::round(app->ready_view.pill_rows_height) -
           static_cast<float>(app->ready_scroll);
  }
  // The middle of the i-th listed row, every row one line tall.
  std::pair<std::size_t, std::size_t> row_middle(std::size_t i) const {
    const ReadyMetrics m = metrics();
    // With list_top() at 300 and rows of 80, row 2 is sampled at 300 + 80 × 2.5 = 500. The row
    // must not lie above the window, since a negative y cannot become a std::size_t.
    const float y = list_top() + static_cast<float>(m.row_unit) * (static_cast<float>(i) + 0.5f);
    return {viewport.width / 2, static_cast<std::size_t>(y)};
  }
  // A row below the window fails the test and gives kNoHit, so that no pixel outside the window is
  // asked for.
  HitId row_hit(std::size_t i) const {
    const auto [x, y] = row_middle(i);
    EXPECT_LT(y, viewport.height) << "row " << i << " is below the window";
    return y < viewport.height ? hit(x, y) : kNoHit;
  }
  types::Id32 own{};
};

TEST_F(ReadyScreen, RowIdsSitOnTheirRowsInListOrder) {
  add_contact("Ann", 0, 0, 100);
  // Bob's message is older than the two read contacts' messages, so he can only come first because
  // of his unread count.
  add_contact("Bob", 1, 2, 50);
  add_contact("Cid", 2, 0, 300);
  add_group(0, 0, 200);
  settle();
  // Far past the end on purpose: drawing cuts it back to the largest scroll allowed.
  app->ready_scroll = 1'000'000;  // to the end, every row on screen
  frame();
  ASSERT_GT(app->ready_scroll, 0);
  const HitId c = app->blocks.contact_row_hit_base, g = app->blocks.molecule_row_hit_base;
  // Unread first, then newest first.
  const std::vector<HitId> expected = {static_cast<HitId>(c + 1), static_cast<HitId>(c + 2), g,
                                       static_cast<HitId>(c + 0)};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(row_hit(i), expected[i]) << "row " << i;
  EXPECT_EQ(row_hit(expected.size()), kNoHit);
  // The row answers across the content width, not in the margins.
  const auto [x, y] = row_middle(0);
  EXPECT_EQ(hit(metrics().margin, y), expected[0]);
  // The left edge belongs to the row and the right edge does not: it answers from margin up to,
  // but not including, width - margin.
  EXPECT_EQ(hit(metrics().margin - 1, y), kNoHit);
  EXPECT_EQ(hit(viewport.width - metrics().margin, y), kNoHit);
  (void)x;
}

TEST_F(ReadyScreen, ItemsPastTheirIdBlocksAreListedWithoutIds) {
  resize(1280, 1100);  // four rows below the pills
  // These fill the contact id block completely, so the next contact added is the first one without
  // an id.
  for (std::uint32_t i = 0; i < kContactRows; ++i) add_contact("quiet " + std::to_string(i), i);
  add_contact("Late", kContactRows, 1, 1000);  // index 256, listed first
  for (std::uint32_t i = 0; i < kMoleculeRows; ++i) add_group(i, 0, 1);
  add_group(kMoleculeRows, 1, 900);  // index 64, listed second
  add_contact("Early", kContactRows + 1, 1, 800);  // index 257, third
  settle();
  // An index past its block must give no id at all: base + 256 would lie outside the contact block
  // and could name something else.
  EXPECT_EQ(row_hit(0), kNoHit);
  EXPECT_EQ(row_hit(1), kNoHit);
  EXPECT_EQ(row_hit(2), kNoHit);
  // Quiet groups have rows, quiet contacts none: the first group follows.
  EXPECT_EQ(row_hit(3), app->blocks.molecule_row_hit_base);
  // Missing an id does not mean missing from the list; the name is still painted.
  EXPECT_NE(run("Late"), nullptr);
}

TEST_F(ReadyScreen, OwnAvatarAnswersInsideItsDiscOnly) {
  settle();
  const ReadyMetrics m = metrics();
  // The diameter is the smaller of the content width and the height between the 1.5 and 6.5 marks.
  const std::size_t a = std::min(m.inner, m.at_6_5 - m.at_1_5);
  const float cx = static_cast<float>(viewport.width) / 2, cy = static_cast<float>(m.at_6_5 + m.at_1_5) / 2;
  const float r = static_cast<float>(a) / 2;
  EXPECT_EQ(hit(static_cast<std::size_t>(cx), static_cast<std::size_t>(cy)), app->own_avatar_hit);
  EXPECT_EQ(hit(static_cast<std::size_t>(cx + 0.9f * r), static_cast<std::size_t>(cy)), app->own_avatar_hit);
  // 0.9 r along both axes is about 1.27 r from the centre: inside the square around the avatar but
  // outside the disc.
  EXPECT_NE(hit(static_cast<std::size_t>(cx + 0.9f * r), static_cast<std::size_t>(cy + 0.9f * r)), app->own_avatar_hit);
  EXPECT_NE(hit(static_cast<std::size_t>(cx - 0.9f * r), static_cast<std::size_t>(cy - 0.9f * r)), app->own_avatar_hit);
}

TEST_F(ReadyScreen, PillsCarryTheirIdsAndShowTheFilter) {
  settle();
  // The order matters: a label's place in this array is its offset from filter_pill_hit_base.
  const std::array<const char*, kFilterPills> labels = {"All", "Friends", "Atoms", "Molecules", "New atom"};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const vimra::text::DrawnRun* r = run(labels[i]);
    ASSERT_NE(r, nullptr) << labels[i];
    EXPECT_EQ(hit(static_cast<std::size_t>(r->x), static_cast<std::size_t>(r->y)),
              static_cast<HitId>(app->blocks.filter_pill_hit_base + i))
        << labels[i];
  }
}

TEST_F(ReadyScreen, ScrollIsClampedToTheListsEnd) {
  struct Case {
    std::uint32_t contacts;
  };
  for (const Case& c : {Case{0}, Case{3}, Case{40}}) {
    // Both lists are emptied, as add_contact() fills both and old conversations would stay behind.
    app->contacts.clear();
    app->conversations.clear();
    for (std::uint32_t i = 0; i < c.contacts; ++i) add_contact("n" + std::to_string(i), i);
    settle();
    app->ready_scroll = 1'000'000;
    frame();
    const ReadyMetrics m = metrics();
    const auto total = static_cast<std::int64_t>(m.at_11) + std::lround(app->ready_view.pill_rows_height) +
                       static_cast<std::int64_t>((2 + c.contacts) * m.row_unit);
    const std::int64_t limit = std::max<std::int64_t>(0, total - static_cast<std::int64_t>(viewport.height));
    EXPECT_EQ(app->ready_scroll, limit) << c.contacts;
    EXPECT_EQ(app->ready_scroll_max, limit) << c.contacts;
  }
  // The loop ends on the case of 40 contacts, scrolled to the end; the checks below use that
  // state.
  EXPECT_GT(app->ready_scroll, 0);
  // Scrolled to the end, the last row is the one at the bottom.
  EXPECT_NE(run("n39"), nullptr);
  EXPECT_EQ(run("n0"), nullptr);
}

TEST_F(ReadyScreen, APillHeightChangeOverHalfAPixelAsksForAnotherPass) {
  settle();
  const float measured = app->ready_view.pill_rows_height;
  ASSERT_GT(measured, 0.0f);
  struct Case {
    float off;
    bool again;
  };
  // Within half a pixel the stored height is kept, so tiny differences cannot cause endless
  // redraws. Beyond it the measured height is stored and one more pass is asked for. Each case
  // starts from measured again, so a kept offset does not carry over.
  for (const Case& c : {Case{0.4f, false}, Case{-0.4f, false}, Case{0.6f, true}, Case{-0.6f, true}}) {
    app->ready_view.pill_rows_height = measured + c.off;
    frame();
    EXPECT_EQ(app->ready_view.relayout, c.again) << c.off;
    EXPECT_EQ(app->needs_redraw, c.again) << c.off;
    EXPECT_FLOAT_EQ(app->ready_view.pill_rows_height, c.again ? measured : measured + c.off) << c.off;
  }
}

TEST_F(ReadyScreen, NamesAreBoldWhenUnreadPressedOrHovered) {
  add_contact("Ann", 0, 0, 10);
  add_contact("Bob", 1, 0, 5);
  // Ann was added first and Bob second, so their ids are the base and the one after it.
  const HitId ann = app->blocks.contact_row_hit_base, bob = static_cast<HitId>(ann + 1);
  struct Case {
    const char* name;
    std::uint32_t ann_unread;
    // kNoHit stands for nothing pressed or nothing hovered.
    HitId pressed, hovered;
    std::uint16_t ann_weight, bob_weight;
  };
  const Case cases[] = {
      {"plain", 0, kNoHit, kNoHit, 500, 500},
      {"unread", 3, kNoHit, kNoHit, 700, 500},
      {"hovered", 0, kNoHit, ann, 700, 500},
      {"pressed", 0, ann, kNoHit, 700, 500},
      {"pressed wins over hover", 0, bob, ann, 500, 700},
  };
  for (const Case& c : cases) {
    // Conversation 0 is Ann's, because add_contact() adds contact and conversation together.
    app->conversations[0].unread = c.ann_unread;
    pressed = c.pressed;
    app->hovered_hit = c.hovered;
    frame();
    ASSERT_NE(run("Ann"), nullptr) << c.name;
    ASSERT_NE(run("Bob"), nullptr) << c.name;
    EXPECT_EQ(run("Ann")->weight, c.ann_weight) << c.name;
    EXPECT_EQ(run("Bob")->weight, c.bob_weight) << c.name;
    EXPECT_EQ(run("Ann")->colour, contact_name_colour(*app, app->contacts[0])) << c.name;
  }
}

TEST_F(ReadyScreen, NamesAreCutWrappedOnceAndPseudonymsWithoutOne) {
  resize(1280, 3000);  // tall enough for every line of the long name
  add_contact("", 1);
  add_contact("", 2);
  // The key is emptied after the conversation was built, so only the contact itself lacks what a
  // party id needs.
  add_contact("", 3).identity_key = {};  // no party id yet
  add_contact(std::string(2000, 'x'), 0);
  frame();
  // The long name is painted as several lines, each its own run, so the runs made of nothing but x
  // are added up: 2000 characters go in and 512 are drawn.
  std::size_t chars = 0;
  for (const auto& r : runs) {
    if (!r.text.empty() && r.text.find_first_not_of('x') == std::string::npos) chars += r.text.size();
  }
  EXPECT_EQ(chars, 512u);
  // Two friends without a name are listed by their own pseudonyms.
  EXPECT_NE(zemk::pseudonym_words(id_of(1)), zemk::pseudonym_words(id_of(2)));
  EXPECT_NE(run(zemk::pseudonym_words(id_of(1))), nullptr);
  EXPECT_NE(run(zemk::pseudonym_words(id_of(2))), nullptr);
  EXPECT_NE(run("Pending\u2026"), nullptr) << "only the contact without a party id";
  // The count must stand still over a second frame with the same names, which shows that wrapped
  // names are reused and not wrapped again.
  const std::size_t wraps = app->ready_view.names.wraps();
  frame();
  EXPECT_EQ(app->ready_view.names.wraps(), wraps);
}

TEST_F(ReadyScreen, SearchTextHidesRowsUnlessNewAtom) {
  add_contact("Ann", 0);
  add_contact("Bob", 1);
  app->add_button.emplace(app->hit_ids.next(), "+");
  frame();
  EXPECT_NE(run("search | add"), nullptr);
  EXPECT_EQ(run("+"), nullptr);
  // Typed in lower case and still finds Bob, so the match ignores case.
  app->search_box->insert_str("bo", renderer);
  frame();
  EXPECT_EQ(run("Ann"), nullptr);
  EXPECT_NE(run("Bob"), nullptr);
  EXPECT_EQ(run("search | add"), nullptr);
  EXPECT_NE(run("+"), nullptr);
  // The text "bo" is still in the box; in this mode it is not used to filter the list, so Ann
  // comes back.
  app->new_atom_mode = true;
  frame();
  EXPECT_NE(run("Ann"), nullptr);
}

TEST_F(ReadyScreen, AMalformedAvatarShowsTheNoiseDiscAndARewrittenOneIsShown) {
  types::Contact& c = add_contact("Ann", 0);
  settle();
  const ReadyMetrics m = metrics();
  // A point 1.5 radii right of the margin and halfway down the first row, where the contact's
  // picture is painted.
  const auto cx = static_cast<std::size_t>(static_cast<float>(m.margin) + 1.5f * m.radius);
  const auto cy = static_cast<std::size_t>(list_top() + static_cast<float>(m.row_unit) / 2);
  // Taken while the contact has no avatar at all; a malformed one must look just the same.
  const std::uint32_t noise = pixel(cx, cy);
  // One byte short of kAvatarBytes, so the picture has to be refused as a whole.
  app->contacts[0].avatar = base::Bytes(kAvatarBytes - 1, 0);
  frame();
  EXPECT_EQ(pixel(cx, cy), noise);
  app->contacts[0].avatar = base::Bytes(kAvatarBytes, 0);
  frame();
  // Kept to compare with the rewritten picture: the buffer's address and size stay the same there
  // and only its bytes differ.
  const std::uint32_t black = pixel(cx, cy);
  EXPECT_NE(black, noise);
  // A new picture written into the same buffer (as an avatar update copies
  // into it) is shown, not the one cached for that buffer.
  std::fill(app->contacts[0].avatar->begin(), app->contacts[0].avatar->end(), std::uint8_t{0xFF});
  frame();
  EXPECT_NE(pixel(cx, cy), black);
  (void)c;
}

TEST_F(ReadyScreen, TheFirstFrameHasTheScrollLimitOfItsPills) {
  for (std::uint32_t i = 0; i < 12; ++i) add_contact("n" + std::to_string(i), i);
  // Set before anything was drawn, so the limit has to come from pills measured within this same
  // frame.
  app->ready_scroll = 1'000'000;
  frame();
  const float pills = app->ready_view.pill_rows_height;
  ASSERT_GT(pills, 0.0f);
  const ReadyMetrics m = metrics();
  // Twelve contacts plus the two extra units give 14 row units.
  const auto total = static_cast<std::int64_t>(m.at_11) + std::lround(pills) + static_cast<std::int64_t>(14 * m.row_unit);
  EXPECT_EQ(app->ready_scroll_max, total - static_cast<std::int64_t>(viewport.height));
  EXPECT_EQ(app->ready_scroll, app->ready_scroll_max);
  // The last row sits on the window's bottom already.
  EXPECT_EQ(row_hit(11), static_cast<HitId>(app->blocks.contact_row_hit_base + 11));
  // The second frame the first one asked for changes nothing.
  frame();
  // The pills now have the height that is already stored, so no third pass is asked for.
  EXPECT_FALSE(app->ready_view.relayout);
  EXPECT_EQ(app->ready_scroll, total - static_cast<std::int64_t>(viewport.height));
}

TEST_F(ReadyScreen, NewAtomIsShownSelectedBesideTheFilter) {
  // A pixel of each pill's face, left of its label, where the row lays them out.
  const ReadyMetrics m = metrics();
  // The layout is rebuilt here by hand. Label size, start offset and width must match what the
  // screen uses, or the sampled points miss the pills.
  const float size = static_cast<float>(m.row_unit) / 2;
  std::vector<PillItem> items;
  for (const char* label : {"All", "Friends", "Atoms", "Molecules", "New atom"}) items.push_back({label});
  LayoutCursor cursor{static_cast<float>(m.margin), static_cast<float>(m.at_11) + 0.1f * static_cast<float>(m.row_unit),
                      static_cast<float>(m.inner)};
  const std::vector<LayoutRect> rects = pill_row_layout(renderer, cursor, size, items, "Oxanium");
  const auto face = [&](std::size_t i) {
    // A quarter of the pill's height in from its left edge and halfway down, so the pixel shows
    // the face and not the label.
    return pixel(static_cast<std::size_t>(rects[i].x + 0.25f * rects[i].h),
                 static_cast<std::size_t>(rects[i].y + 0.5f * rects[i].h));
  };
  settle();
  const std::uint32_t selected = face(0), resting = face(1);
  // If both states looked alike, the comparisons below would prove nothing.
  ASSERT_NE(selected, resting);
  EXPECT_EQ(face(4), resting);
  app->new_atom_mode = true;
  // Filter 3 is "Molecules". New atom is a flag of its own and not a filter value, so two pills
  // are selected at once.
  app->list_filter = 3;
  frame();
  EXPECT_EQ(face(4), selected) << "New atom";
  EXPECT_EQ(face(3), selected) << "Molecules";
  EXPECT_EQ(face(0), resting) << "All";
}

TEST_F(ReadyScreen, HeaderLinesStandUnderTheAvatar) {
  settle();
  const ReadyMetrics m = metrics();
  // The status line sits in the middle of this band and the title's size is 0.6 of it.
  const float band = static_cast<float>(m.at_8_5 - m.at_7);
  const float y = static_cast<float>(m.at_7 + m.at_8_5) / 2;
  app->status_notice = "Added ann";
  frame();
  ASSERT_NE(run("Added ann"), nullptr);
  EXPECT_FLOAT_EQ(run("Added ann")->y, y);
  EXPECT_EQ(run("Added ann")->colour, theme::kAccent);
  EXPECT_EQ(run("Added ann")->weight, 600);
  EXPECT_FLOAT_EQ(run("Added ann")->size, 0.6f * band);
  // The header status takes over the notice's place and its own colour is used unchanged. With a
  // band of 40 the notice moves up by 46 pixels.
  app->header_status = ColouredLine{"No such handle", 0xFF112233u};
  frame();
  ASSERT_NE(run("No such handle"), nullptr);
  EXPECT_FLOAT_EQ(run("No such handle")->y, y);
  EXPECT_EQ(run("No such handle")->colour, 0xFF112233u);
  EXPECT_EQ(run("No such handle")->weight, 500);
  // The title moves up above the status line.
  EXPECT_NEAR(run("Added ann")->y, y - 1.15f * band, 1e-3);
}

TEST_F(ReadyScreen, AnHourglassTakesThePlusWhileTheLookupRuns) {
  app->add_button.emplace(app->hit_ids.next(), "+");
  app->search_box->insert_str("ann", renderer);
  frame();
  ASSERT_NE(run("+"), nullptr);
  // Where the frame placed the button.
  const vimra::widgets::Button& b = *app->add_button;
  const auto cx = static_cast<std::size_t>(b.centre_x), cy = static_cast<std::size_t>(b.centre_y);
  // The shorter side sets the scale of the sampled points. Requiring more than 20 keeps them over
  // 8 pixels from the centre.
  const float side = std::min(b.width, b.height);
  ASSERT_GT(side, 20.0f);
  EXPECT_EQ(hit(cx, cy), b.id);
  app->add_friend_busy = true;
  frame();
  EXPECT_EQ(run("+"), nullptr);
  // While the lookup runs, a press at this point must not reach the button and start another one.
  EXPECT_NE(hit(cx, cy), b.id);
  // The strokes show in front of the box and turn: the waist and the top edge
  // upright, the top edge on the side after a quarter turn.
  app->search_box->replace_text("");
  app->add_friend_busy = false;
  frame();
  const std::uint32_t bare = pixel(cx, cy);
  const auto top_y = static_cast<std::size_t>(b.centre_y - 0.4f * side);
  const auto side_x = static_cast<std::size_t>(b.centre_x + 0.4f * side);
  const std::uint32_t bare_top = pixel(cx, top_y), bare_side = pixel(side_x, cy);
  app->add_friend_busy = true;
  frame();
  EXPECT_NE(pixel(cx, cy), bare);
  EXPECT_NE(pixel(cx, top_y), bare_top);
  // Upright, the hourglass leaves the point at the side untouched; that is what makes the turned
  // case below tell.
  EXPECT_EQ(pixel(side_x, cy), bare_side);
  // A quarter turn swaps the two points: the top is bare again and the side is covered.
  app->spinner_phase = std::numbers::pi_v<float> / 2;
  frame();
  EXPECT_EQ(pixel(cx, top_y), bare_top);
  EXPECT_NE(pixel(side_x, cy), bare_side);
}

TEST_F(ReadyScreen, ThePlusShowsInFrontOfTheBoxAndTakesThePress) {
  app->add_button.emplace(app->hit_ids.next(), "+");
  app->search_box->insert_str("@someone", renderer);
  frame();
  const vimra::widgets::Button& b = *app->add_button;
  const auto cx = static_cast<std::size_t>(b.centre_x);
  // Above the middle, away from the plus itself but still on the button's face.
  const auto top = static_cast<std::size_t>(b.centre_y - 0.3f * b.height);
  const std::uint32_t with_plus = pixel(cx, top);
  EXPECT_EQ(hit(cx, top), b.id);
  // With the button gone, the same pixel shows the box and the press falls through to it.
  app->add_button.reset();
  frame();
  EXPECT_NE(with_plus, pixel(cx, top)) << "the box's face hides the button";
  EXPECT_EQ(hit(cx, top), app->search_box->id);
}

TEST_F(ReadyScreen, APressedRowGlowsBesideItsNameAndAHoveredOneDoesNot) {
  add_contact("Ann", 0, 0, 10);
  settle();
  const HitId ann = app->blocks.contact_row_hit_base;
  // Uses EXPECT and an early return, because an ASSERT cannot be used in a lambda that returns a
  // value.
  const auto beside = [&] {
    const vimra::text::DrawnRun* r = run("Ann");
    EXPECT_NE(r, nullptr);
    if (r == nullptr) return 0u;
    // Measured at weight 700 in each state, so that the sample lies just past the bold name and
    // stays at the same distance whichever weight is drawn.
    const float width = renderer.measure("Ann", {"Oxanium", r->size, 0, 0, 1, 0, 700});
    return pixel(static_cast<std::size_t>(r->x + width + 3.0f), static_cast<std::size_t>(r->y));
  };
  frame();
  const std::uint32_t plain = beside();
  app->hovered_hit = ann;
  frame();
  EXPECT_EQ(beside(), plain) << "hovered: bold only";
  // Hover is cleared first, so the glow can only come from the press.
  app->hovered_hit = kNoHit;
  pressed = ann;
  frame();
  EXPECT_NE(beside(), plain) << "pressed: the glow";
  EXPECT_EQ(run("Ann")->weight, 700);
}

TEST_F(ReadyScreen, GroupsShowTheirTitleOrFoundingTitleAndAreFoundByIt) {
  add_group(0, 0, 5);
  add_group(1, 0, 4);
  add_group(2, 0, 3);
  // Group 0 has both titles, and the title record wins over the founding one. Group 1 has the
  // founding title alone.
  app->molecules[0].records.title = groups::TitleRecord{.t_title = "Climbing"};
  app->molecules[0].records.genesis = groups::GenesisRecord{.gen_title = "unused"};
  app->molecules[1].records.genesis = groups::GenesisRecord{.gen_title = "Ann, Bob"};
  frame();
  EXPECT_NE(run("Climbing"), nullptr);
  EXPECT_NE(run("Ann, Bob"), nullptr);
  EXPECT_EQ(run("unused"), nullptr);
  // The search goes by the title shown and ignores case: "climb" keeps "Climbing" and drops the
  // other group.
  app->search_box->insert_str("climb", renderer);
  frame();
  EXPECT_NE(run("Climbing"), nullptr);
  EXPECT_EQ(run("Ann, Bob"), nullptr);
}

}  // namespace
}  // namespace qorvat::ui
