// The dropdown's behaviour as key and click scripts: opening, moving the
// cursor, choosing, closing, wrapping, and the fixed row ids.

#include "vimra/widgets/dropdown.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "text/text_fixture.hpp"

namespace vimra::widgets {
namespace {

using host::KeyEvent;
using host::NamedKey;

using text::testing::full_renderer;

// Scripted steps, built by key() and click() as closures, are replayed in order by run() on one
// Dropdown, so each step starts from the state the previous one left. After a step, its answer and
// the widget's state are compared with the row. changes is a running total over the script, while
// label_stale describes the one step. The list cursor is not part of a step, so tests that care
// about it stop between scripts and read it directly. Later tests call the widget without a script
// where they need ids, flags or a failing precondition.
struct Step {
  const char* what;
  std::function<std::uint8_t(Dropdown&)> act;
  std::uint8_t answer;
  std::size_t selected;
  bool open;
  std::uint32_t changes;
  bool label_stale;
};

// The key and the release flag are captured by value because the closure runs later, inside run(),
// after this call has returned. Every key is sent with no modifiers.
std::function<std::uint8_t(Dropdown&)> key(NamedKey k, bool released = false) {
  return [k, released](Dropdown& d) { return d.on_key(KeyEvent::named(k, released), 0, full_renderer()); };
}
std::function<std::uint8_t(Dropdown&)> click() {
  return [](Dropdown& d) { return d.on_click(0, 0, 0); };
}

// The script's text goes into each failure message, since all steps fail from the same source
// lines.
void run(Dropdown& d, const std::vector<Step>& script) {
  for (const Step& s : script) {
    // Cleared before the action so that a true value afterwards can come from this step alone.
    // change_count is not reset, so a row's number includes the steps before it.
    d.label_stale = false;
    EXPECT_EQ(s.act(d), s.answer) << s.what;
    EXPECT_EQ(d.selected(), s.selected) << s.what;
    EXPECT_EQ(d.is_open(), s.open) << s.what;
    EXPECT_EQ(d.change_count, s.changes) << s.what;
    EXPECT_EQ(d.label_stale, s.label_stale) << s.what;
  }
}

// The allocator is passed in by the test because the dropdown draws its own id and its row ids
// from it.
Dropdown three(host::HitIdAllocator& ids) { return Dropdown({"one", "two", "three"}, ids); }

TEST(Dropdown, TakesItsIdsInOrder) {
  host::HitIdAllocator ids;
  // With 9 ids reserved, the dropdown takes 10, its three rows take 11, 12 and 13, and the next
  // free id is 14. The rows must be consecutive and in option order for the arithmetic in the loop
  // to hold.
  ids.reserve(9);
  Dropdown d = three(ids);
  EXPECT_EQ(d.id, 10);
  ASSERT_EQ(d.rows().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d.rows()[i].hit_id, 11 + i);
    EXPECT_EQ(d.rows()[i].option, i);
    EXPECT_EQ(d.row_option(static_cast<host::HitId>(11 + i)), i);
  }
  // The dropdown's own id maps to no option, so a hit on the closed field cannot be mistaken for a
  // row.
  EXPECT_EQ(d.row_option(10), std::nullopt);
  EXPECT_EQ(d.row_option(0), std::nullopt);
  EXPECT_EQ(ids.next(), 14);
}

TEST(Dropdown, ClosedArrowsWrapBothWays) {
  host::HitIdAllocator ids;
  Dropdown d = three(ids);
  // set_selected moves the selection without counting a change: the first arrow below still brings
  // the count to 1. The selection then runs 1, 2, 0, 2, and the declined keys leave it and the
  // count alone.
  d.set_selected(1);
  run(d, {
             {"down to the third", key(NamedKey::arrow_down), host::kUsed, 2, false, 1, true},
             {"down wraps to the first", key(NamedKey::arrow_down), host::kUsed, 0, false, 2, true},
             {"up wraps to the third", key(NamedKey::arrow_up), host::kUsed, 2, false, 3, true},
             {"escape while closed", key(NamedKey::escape), host::kDeclined, 2, false, 3, false},
             {"left is not the dropdown's", key(NamedKey::arrow_left), host::kDeclined, 2, false, 3, false},
             {"a release", key(NamedKey::arrow_down, true), host::kDeclined, 2, false, 3, false},
         });
}

TEST(Dropdown, OpenListMovesOnlyTheCursor) {
  host::HitIdAllocator ids;
  Dropdown d = three(ids);
  run(d, {
             {"enter opens", key(NamedKey::enter), host::kUsed, 0, true, 0, false},
             {"down moves the cursor", key(NamedKey::arrow_down), host::kUsed, 0, true, 0, false},
             {"down again", key(NamedKey::arrow_down), host::kUsed, 0, true, 0, false},
         });
  // Opening put the cursor on the selected row 0, and two downs brought it to 2. The script is
  // split here because its rows show only the selection, which stays 0 until Enter.
  EXPECT_EQ(d.cursor(), 2u);
  EXPECT_TRUE(d.rows()[2].cursor);
  EXPECT_FALSE(d.rows()[0].cursor);
  run(d, {
             {"down wraps the cursor", key(NamedKey::arrow_down), host::kUsed, 0, true, 0, false},
             {"up wraps it back", key(NamedKey::arrow_up), host::kUsed, 0, true, 0, false},
             {"enter takes the cursor row", key(NamedKey::enter), host::kUsed, 2, false, 1, true},
         });
  // Closing clears the cursor and hover marks on the rows, so none is left over for the next
  // opening.
  for (const DropdownRow& row : d.rows()) EXPECT_FALSE(row.cursor || row.hover);
  EXPECT_TRUE(d.list_dirty);
}

TEST(Dropdown, EscapeClickAndReselect) {
  host::HitIdAllocator ids;
  Dropdown d = three(ids);
  // Escape drops the moved cursor: when the list is opened again, Enter takes row 0, not row 1
  // where the cursor had been. That last Enter raises the count to 1 although the option is
  // unchanged, and the label stays valid.
  run(d, {
             {"space opens", key(NamedKey::space), host::kUsed, 0, true, 0, false},
             {"down", key(NamedKey::arrow_down), host::kUsed, 0, true, 0, false},
             {"escape closes without change", key(NamedKey::escape), host::kUsed, 0, false, 0, false},
             {"a click opens", click(), host::kUsed, 0, true, 0, false},
             {"a click closes", click(), host::kUsed, 0, false, 0, false},
             {"enter opens", key(NamedKey::enter), host::kUsed, 0, true, 0, false},
             {"enter on the selected row counts without relabelling", key(NamedKey::enter), host::kUsed, 0, false,
              1, false},
         });
  // A row click reaches the application, which selects the row's option.
  d.on_click(0, 0, 0);
  d.label_stale = false;
  // select closes the open list as well as choosing. The count goes from 1 to 2 here, then to 3
  // for the same option below.
  d.select(*d.row_option(d.rows()[1].hit_id));
  EXPECT_EQ(d.selected(), 1u);
  EXPECT_FALSE(d.is_open());
  EXPECT_TRUE(d.label_stale);
  EXPECT_EQ(d.change_count, 2u);
  d.label_stale = false;
  d.select(1);  // the same option again
  EXPECT_EQ(d.change_count, 3u);
  EXPECT_FALSE(d.label_stale);
  d.select(99);  // clamped to the last option
  EXPECT_EQ(d.selected(), 2u);
}

TEST(Dropdown, DisabledDoesNotOpen) {
  host::HitIdAllocator ids;
  Dropdown d = three(ids);
  d.enabled = false;
  // A disabled dropdown still answers kUsed to Enter and to a click, so the answer alone does not
  // tell whether the list opened.
  EXPECT_EQ(d.on_key(KeyEvent::named(NamedKey::enter), 0, full_renderer()), host::kUsed);
  EXPECT_EQ(d.on_click(0, 0, 0), host::kUsed);
  EXPECT_FALSE(d.is_open());
  d.set_hovered(true);
  EXPECT_FALSE(d.hovered);
}

TEST(Dropdown, LosingFocusClosesTheList) {
  host::HitIdAllocator ids;
  Dropdown d = three(ids);
  d.set_focused(true);
  EXPECT_EQ(d.highlight_colour(), 0x0F121Bu);
  d.on_click(0, 0, 0);
  // Cleared after opening so that the later check sees the mark made by the close. Setting focus
  // again while focused must leave the list open.
  d.list_dirty = false;
  d.set_focused(true);
  EXPECT_TRUE(d.is_open());
  d.set_focused(false);
  EXPECT_FALSE(d.is_open());
  EXPECT_TRUE(d.list_dirty);
  EXPECT_EQ(d.change_count, 0u);
  // With focus gone, hovering gives a different colour, and with neither flag the colour is 0.
  d.set_hovered(true);
  EXPECT_EQ(d.highlight_colour(), 0xF2EFDFu);
  d.set_hovered(false);
  EXPECT_EQ(d.highlight_colour(), 0u);
}

TEST(Dropdown, SetOptionsKeepsTheCount) {
  host::HitIdAllocator ids;
  Dropdown d = three(ids);
  d.label_stale = false;
  d.set_options({"un", "deux", "trois"});
  EXPECT_EQ(d.options()[1], "deux");
  EXPECT_TRUE(d.label_stale);
  EXPECT_TRUE(d.list_dirty);
  // Two options for three rows end the process. The message is matched as a regular expression,
  // hence the escaped parentheses.
  EXPECT_DEATH(d.set_options({"un", "deux"}),
               "Dropdown::set_options must keep the option count \\(row hit-ids are fixed at construction\\)");
}

TEST(Dropdown, NeedsAnOption) {
  host::HitIdAllocator ids;
  // An empty option list is refused in the constructor, so a dropdown always has a row to select.
  EXPECT_DEATH(Dropdown({}, ids), "Dropdown needs at least one option");
}

}  // namespace
}  // namespace vimra::widgets
