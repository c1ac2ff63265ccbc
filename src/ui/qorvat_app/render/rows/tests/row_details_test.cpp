// The active row's block worked out before it is drawn: the details text, the
// action chips with their ids, the quick reactions that fit, the recent
// reactions read from the settings and merged over devices, and the group
// caption and bond offer notes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/bytes.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/render/panels/molecule_line.hpp"
#include "qorvat/ui/qorvat_app/render/rows/recent_reactions.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_details.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"

namespace qorvat::ui {
namespace {

using conversation::MessageRow;
using vimra::host::kNoHit;

// One second in the ticks that row timestamps count. Ages in the tests are built as kNow plus
// multiples of it, so the expected texts do not depend on how fine a tick is.
constexpr std::int64_t kDetailSecond = qxd::OrvenTime::ticks_per_second;
// A fixed present, handed to the code through DetailsFacts::now, so that no expected age depends
// on the real clock.
constexpr std::int64_t kNow = 1'000'000 * kDetailSecond;

// An outgoing row stamped at kNow. The delivery flags keep their defaults, which is why a fresh
// row reads "sending" until a test sets replicated or delivered.
MessageRow mine(std::string text) {
  MessageRow r;
  r.content = std::move(text);
  r.timestamp = kNow;
  r.is_outgoing = true;
  return r;
}

// The details' first line.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(RowDetails, TheStateWordFollowsDelivery) {
  // Ages and counts are written in a display base that is set outside the call, not passed to it.
  // The expected digits hold only in base 10, so it is set before the first text is made.
  text::set_display_base(10);
  MessageRow r = mine("hello");
  DetailsFacts facts{.now = kNow};
  EXPECT_EQ(first_line(details_text(r, facts)), "sent \u00B7 0s ago \u00B7 sending");
  r.replicated = true;
  EXPECT_EQ(first_line(details_text(r, facts)), "sent \u00B7 0s ago \u00B7 replicated");
  // replicated stays set here, so the expected word shows that delivered outranks it.
  r.delivered = true;
  facts.now = kNow + 3 * 60 * kDetailSecond;
  EXPECT_EQ(first_line(details_text(r, facts)), "sent \u00B7 3m ago \u00B7 delivered");
  // Both delivery flags are still set, yet a received row ends after its age: the state word
  // belongs to outgoing rows.
  r.is_outgoing = false;
  EXPECT_EQ(first_line(details_text(r, facts)), "received \u00B7 3m ago");
}

TEST(RowDetails, EditsShowTheirHistoryOnlyWhenAskedAndCutLongVersions) {
  text::set_display_base(10);
  // One character more than the 120 that are kept, the shortest text that gets cut.
  const MessageRow r = mine(std::string(121, 'x'));
  // Pairs of edit time and new text, oldest first. The row's own content plays the first text,
  // written at kNow.
  const std::vector<std::pair<std::int64_t, std::string>> edits = {{kNow + kDetailSecond, "second"},
                                                                   {kNow + 2 * kDetailSecond, "third"}};
  // Ten seconds after the first text, so that text reads "10s ago" and the edit made one second
  // later reads "9s ago". The differing ages show that each version keeps its own time.
  DetailsFacts facts{.now = kNow + 10 * kDetailSecond, .edited = true};
  const std::string plain = details_text(r, facts);
  EXPECT_NE(plain.find(" \u00B7 edited"), std::string::npos);
  // The edited flag alone adds only the mark; history lines come from facts.earlier, which is
  // still empty.
  EXPECT_EQ(plain.find("was \u00B7"), std::string::npos);

  // Each version is paired with the time it was written, not the time it was replaced: the 121
  // characters with kNow, "second" with kNow plus one second.
  facts.earlier = earlier_versions(r, edits);
  ASSERT_EQ(facts.earlier.size(), 2u) << "the first text and the superseded edit, not the newest";
  const std::string with_history = details_text(r, facts);
  // The prefix on one side and the ellipsis on the other pin the cut at exactly 120 characters.
  EXPECT_NE(with_history.find("\nwas \u00B7 10s ago: " + std::string(120, 'x') + "\u2026"), std::string::npos);
  EXPECT_NE(with_history.find("\nwas \u00B7 9s ago: second"), std::string::npos);
  EXPECT_EQ(with_history.find("third"), std::string::npos);
}

TEST(RowDetails, AttachmentsAndReactions) {
  text::set_display_base(10);
  MessageRow r = mine("");
  r.file = conversation::RowFile{.file_role = 0, .file_size = 2048, .file_name = "cat.png"};
  r.attachment = conversation::RowAttachment{.attach_kind = 1, .attach_w = 640, .attach_h = 480};
  r.star = 1;
  // edited is set on purpose although the row is an attachment, so the absence of the mark below
  // proves that it is left out rather than merely unset.
  DetailsFacts facts{.now = kNow, .edited = true, .blob_delivered = true, .blob_state = 1};
  // A reaction is a text with its time. An empty text stands for one that was taken back, and it
  // must leave no "you" part behind.
  facts.their_reaction = TimedText{"\u2764", kNow};
  facts.my_reaction = TimedText{"", kNow};  // withdrawn
  const std::string text = details_text(r, facts);
  // The check stops before the size, so how 2048 bytes are written is not fixed here, only that
  // something follows the kind.
  EXPECT_TRUE(text.starts_with("cat.png \u00B7 picture \u00B7 ")) << text;
  EXPECT_NE(text.find(" \u00B7 640\u00D7480 \u00B7 sent"), std::string::npos) << text;
  // One search string covers star, blob state and reaction together, so it fixes their order as
  // well as their presence. A blob_state of 1 is what yields "on this device".
  EXPECT_NE(text.find(" \u00B7 \u2605 \u00B7 blob delivered \u00B7 on this device \u00B7 they \u2764"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("edited"), std::string::npos) << "an attachment row shows no edits";
  EXPECT_EQ(text.find(" \u00B7 you"), std::string::npos);
}

// One row with its facts and the chips expected for it, compared as a whole list: a chip that
// moves, disappears or changes its id fails the case. Colours are outside this comparison.
struct ChipCase {
  const char* name;
  MessageRow row;
  ChipFacts facts;
  std::vector<std::pair<std::string, vimra::host::HitId>> chips;  // label and id offset (kNoHit: inert)
};

TEST(RowDetails, ChipsPerRowKindWithTheirIds) {
  // The largest offset used is 12, giving 112, so the copy id of 300 cannot be mistaken for a chip
  // id counted from the base.
  constexpr vimra::host::HitId base = 100, copy = 300;
  const auto a = [](vimra::host::HitId i) { return static_cast<vimra::host::HitId>(base + i); };
  MessageRow call;
  // wave_out is all that makes this row a call; it has no text and no file.
  call.wave_out = 4;
  MessageRow picture = mine("");
  // With delivery done, the picture's case expects no "resend", unlike the undelivered text row.
  picture.delivered = true;
  picture.file = conversation::RowFile{.file_name = "p.png"};
  picture.attachment = conversation::RowAttachment{.attach_kind = 1};
  MessageRow theirs;
  // This row has text beside its file, but its cases expect no "copy" chip, even with copied_flash
  // set.
  theirs.content = "hey";
  theirs.file = conversation::RowFile{.file_name = "doc.pdf"};
  MessageRow sent = mine("yo");
  // Labels change with state while ids stay: "fetch" and "save" are both offset 4, and "delete",
  // "deleting…" and "discard" are all offset 3. Whoever handles offset 4 therefore cannot tell
  // from the id which of the two labels was shown.
  const std::vector<ChipCase> cases = {
      {"own message not delivered", sent, {}, {{"reply", a(0)}, {"edit", a(1)}, {"copy", copy}, {"resend", a(2)},
                                               {"\u2605", a(10)}, {"delete", a(3)}}},
      {"call without an address", call, {}, {{"no direct path", kNoHit}, {"Beam back", kNoHit}, {"\u2605", a(10)},
                                             {"discard", a(3)}}},
      {"call with a kept recording here", call,
       ChipFacts{.has_companion = true, .companion_here = true, .companion_exportable = true, .direct_path = true},
       {{"\u25B6\uFE0E play", a(11)}, {"Wave back", a(6)}, {"Beam back", kNoHit}, {"export", a(7)},
        {"replicate", a(8)}, {"\u2605", a(10)}, {"discard", a(3)}}},
      {"own picture", picture, ChipFacts{.blob_state = 1}, {{"reply", a(0)}, {"save", a(4)}, {"\u2605", a(10)},
                                                            {"delete", a(3)}}},
      {"their file elsewhere, copied, deleting", theirs, ChipFacts{.copied_flash = true, .deleting = true},
       {{"reply", a(0)}, {"fetch", a(4)}, {"\u2605", a(10)}, {"deleting\u2026", a(3)}}},
      {"their file here", theirs, ChipFacts{.blob_state = 1},
       {{"reply", a(0)}, {"save", a(4)}, {"loft", a(12)}, {"\u2605", a(10)}, {"delete", a(3)}}},
  };
  for (const ChipCase& c : cases) {
    std::vector<std::pair<std::string, vimra::host::HitId>> got;
    for (const ActionChip& chip : action_chips(c.row, c.facts, {base, copy})) got.emplace_back(chip.label, chip.id);
    EXPECT_EQ(got, c.chips) << c.name;
  }
  // A call without any facts starts with the inert "no direct path" chip, so the first entry is
  // one whose colour is dimmed.
  const std::vector<ActionChip> inert = action_chips(call, {}, {base, copy});
  // The top byte is the opacity, and the division drops the remainder: an opaque 255 would become
  // 63.
  EXPECT_EQ(inert[0].colour >> 24, (theme::kMuted >> 24) / 4) << "inert chips are a quarter as opaque";
}

TEST(RowDetails, FewerQuickReactionsFitANarrowWindow) {
  const std::vector<float> widths(9, 30.0f);
  // All nine need 9 × 35 + 20 = 335, far below 1000, so the count stops at the number of widths
  // given.
  EXPECT_EQ(quick_reactions_fitting(widths, 20, 5, 0, 1000), 9u);
  // Each chip takes 30 and a gap of 5; the "+" needs 20 after the last gap.
  EXPECT_EQ(quick_reactions_fitting(widths, 20, 5, 10, 10 + 3 * 35 + 20), 3u);
  // The space is 124, one short of the 3 × 35 + 20 = 125 that three chips need. Two need only 90.
  EXPECT_EQ(quick_reactions_fitting(widths, 20, 5, 10, 10 + 3 * 35 + 19), 2u);
  // Not even the "+" fits into 10, and the answer is zero rather than a wrapped count.
  EXPECT_EQ(quick_reactions_fitting(widths, 20, 5, 0, 10), 0u);
}

TEST(RowDetails, ChipFacesLightenTheColour) {
  // Each colour channel moves towards white while the opacity stays. A channel at 0 rises to 0xD9
  // = 217, about 85% of the way, and one at 255 has nowhere to go.
  EXPECT_EQ(chip_face(0xFFFF0000u), 0xFFFFD9D9u);
  // The second face goes about 70% of the way, 0 to 0xB3 = 179, and the half opacity of 0x80 is
  // kept.
  EXPECT_EQ(chip_second_face(0x80000000u), 0x80B3B3B3u);
}

// Encodes one named field holding a flat run of values. The name is a parameter so that tests can
// also build fields the reader has to pass over.
base::Bytes recent_field(std::string name, std::vector<qxd::QxdType> values) {
  return qxd::QxdField{std::move(name), std::move(values)}.encode();
}

TEST(RecentReactions, ParsesTextAndUseTimePairs) {
  using P = std::vector<std::pair<std::string, std::uint64_t>>;
  using qxd::QxdType;
  // Wraps a tick count as a time value, which must read back as the same number a plain integer
  // would give.
  const auto time = [](std::int64_t t) { return QxdType::e(qxd::OrvenTime::e6(t)); };
  struct Case {
    const char* name;
    base::Bytes bytes;
    P pairs;
  };
  // A text waits for the number that follows it. In the stray case the leading 1 has no text
  // before it and is dropped, "a" is replaced by "b" before any number comes, and only "b" with 2
  // remains. Bytes that do not decode give an empty list, not an error.
  const std::vector<Case> cases = {
      {"integers", recent_field("recent", {QxdType::d("a"), QxdType::o(5), QxdType::d("b"), QxdType::o(7)}),
       {{"a", 5}, {"b", 7}}},
      {"time values", recent_field("recent", {QxdType::d("a"), time(42)}), {{"a", 42}}},
      {"emoji", recent_field("recent", {QxdType::text(qxd::Kind::x, "\u2764"), QxdType::o(3)}), {{"\u2764", 3}}},
      {"stray values skipped", recent_field("recent", {QxdType::o(1), QxdType::d("a"), QxdType::d("b"), QxdType::o(2)}),
       {{"b", 2}}},
      {"another name", recent_field("recents", {QxdType::d("a"), QxdType::o(5)}), {}},
      {"random bytes", base::Bytes(40, 0x5C), {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_recent_reactions(c.bytes), c.pairs) << c.name;
}

TEST(RecentReactions, MergeKeepsTheDefaultsFirstThenOthersByBytes) {
  const std::vector<std::vector<std::pair<std::string, std::uint64_t>>> lists = {
      {{"zz", 1}, {"\u2764", 2}, {"b", 3}},
      {{"bb", 4}, {"b", 5}, {"a", 6}},
  };
  // The heart is already among the defaults and "b" stands in both lists, yet each appears once in
  // the result.
  const std::vector<std::string> merged = merge_reaction_lists(lists);
  std::vector<std::string> expected = default_reactions();
  for (const char* s : {"a", "b", "bb", "zz"}) expected.emplace_back(s);
  EXPECT_EQ(merged, expected);
  EXPECT_EQ(merge_reaction_lists({}), default_reactions());
}

// The frame merges the stored fields read where they lie; every form of text
// and time reads as the parsed lists do, coded texts and defaults among them.
TEST(RecentReactions, StoredFieldsMergeAsTheirParsedLists) {
  using qxd::QxdType;
  // The same kinds of content in many encodings: several text forms, integers of different widths,
  // a boolean and time values. "late" has a float time and "stray" a signed number, so neither
  // text may appear, while "bb" with its boolean does.
  const std::vector<base::Bytes> stored = {
      recent_field("recent", {QxdType::d("zz"), QxdType::o(1), QxdType::x("\u2764"), QxdType::u(2),
                              QxdType::x("\U0001F680"), QxdType::e(qxd::OrvenTime::e6(9))}),
      recent_field("recent", {QxdType::a("b"), QxdType::u6(5), QxdType::d("late"), QxdType::e(qxd::OrvenTime::f6(1.5)),
                              QxdType::d("bb"), QxdType::u0(true), QxdType::d("stray"), QxdType::i6(4),
                              QxdType::x("\U0001F680"), QxdType::n(3)}),
      recent_field("other", {QxdType::d("never"), QxdType::o(1)}),
      base::Bytes(40, 0x5C),
      {},
  };
  std::vector<std::vector<std::pair<std::string, std::uint64_t>>> lists;
  std::vector<base::ByteView> views;
  for (const base::Bytes& b : stored) {
    lists.push_back(parse_recent_reactions(b));
    // The views refer to the bytes in stored, so that vector has to stay alive and unchanged until
    // the merge is done.
    views.emplace_back(b);
  }
  const std::vector<std::string> merged = merge_recent_reactions(views);
  EXPECT_EQ(merged, merge_reaction_lists(lists));
  std::vector<std::string> expected = default_reactions();
  // The rocket has the largest use time of the kept texts but comes last: its UTF-8 form begins
  // with 0xF0, above the ASCII letters. Use times do not decide the order.
  for (const char* s : {"b", "bb", "zz", "\U0001F680"}) expected.emplace_back(s);
  EXPECT_EQ(merged, expected) << "a float time, a signed one and unknown fields give nothing";
}

// The frame keeps the merged list while every stored list stays as it was.
TEST(RecentReactions, TheListIsMergedAgainOnlyWhenAStoredListChanges) {
  using qxd::QxdType;
  // Wraps an encoded list as the bytes value in which the settings hold it, so the cache reads it
  // through both layers.
  const auto list_of = [](std::vector<qxd::QxdType> values) {
    return QxdType::bytes(qxd::Kind::hR, recent_field("recent", std::move(values)));
  };
  storage::FleetSettings settings;
  ReactionListCache cache;
  // The first refresh reports a change even without a store, because the list is built then; a
  // caller can rely on that to lay out its chips.
  EXPECT_TRUE(cache.refresh(nullptr));
  EXPECT_EQ(cache.list(), default_reactions()) << "no store: the defaults";
  EXPECT_FALSE(cache.refresh(nullptr));
  EXPECT_FALSE(cache.refresh(&settings)) << "an empty store lists nothing either";

  // ASSERT rather than EXPECT: if the store refused a write, the refresh results below would mean
  // nothing.
  ASSERT_TRUE(settings.set("react.recent.aa", list_of({QxdType::d("zz"), QxdType::o(1)}), 1));
  ASSERT_TRUE(settings.set("react.recent.bb", list_of({QxdType::d("b"), QxdType::o(2)}), 1));
  EXPECT_TRUE(cache.refresh(&settings));
  std::vector<std::string> expected = default_reactions();
  for (const char* s : {"b", "zz"}) expected.emplace_back(s);
  EXPECT_EQ(cache.list(), expected);
  EXPECT_FALSE(cache.refresh(&settings)) << "nothing changed";

  // Replacing this list takes "b" out of the merge, since no other stored list names it.
  ASSERT_TRUE(settings.set("react.recent.bb", list_of({QxdType::d("c"), QxdType::o(3)}), 2));
  EXPECT_TRUE(cache.refresh(&settings)) << "a list changed its bytes";
  expected.back() = "zz";
  // "c" sorts before "zz" just as "b" did, so the expected list can be changed in place.
  expected[expected.size() - 2] = "c";
  EXPECT_EQ(cache.list(), expected);

  ASSERT_TRUE(settings.tombstone("react.recent.aa", 3));
  EXPECT_TRUE(cache.refresh(&settings)) << "a list went";
  expected = default_reactions();
  expected.emplace_back("c");
  EXPECT_EQ(cache.list(), expected);
  // The cached list must equal one read afresh from the same settings, or skipping merges would
  // show.
  EXPECT_EQ(cache.list(), reaction_list(settings));
}

// An id with all its bytes equal to b, so different numbers give different parties and groups.
types::Id32 party(std::uint8_t b) {
  types::Id32 id{};
  id.fill(b);
  return id;
}

TEST(MoleculeLine, StateByPhaseAndMemberCount) {
  text::set_display_base(10);
  groups::MoleculeRoster m;
  m.records.title = groups::TitleRecord{.t_title = "Hiking"};
  const types::Id32 own = party(1);
  const std::vector<types::Id32> alone = {own};
  const std::vector<types::Id32> three = {own, party(2), party(3)};
  const auto local = [](std::uint8_t phase) {
    groups::MoleculeLocal l;
    l.phase = phase;
    return l;
  };
  const groups::MoleculeLocal binding = local(0), stale = local(2), left = local(3);
  // The figures fit counting the members other than oneself and adding one: here 0 + 1, written as
  // "atom" instead of 1, and 2 + 1 = 3 on the next line. With no identity to leave out, the same
  // three give 3 + 1 = 4.
  EXPECT_EQ(molecule_line(m, alone, nullptr, own), "Hiking \u00B7 atom");
  EXPECT_EQ(molecule_line(m, three, nullptr, own), "Hiking \u00B7 3");
  EXPECT_EQ(molecule_line(m, three, nullptr, std::nullopt), "Hiking \u00B7 4") << "without an identity all count";
  // A local entry's phase takes the place of the count: 0 is binding, 2 catching up, 3 left. A
  // null pointer means no entry, and then the count is shown.
  EXPECT_EQ(molecule_line(m, three, &binding, own), "Hiking \u00B7 binding\u2026");
  EXPECT_EQ(molecule_line(m, three, &stale, own), "Hiking \u00B7 catching up\u2026");
  EXPECT_EQ(molecule_line(m, three, &left, own), "Hiking \u00B7 you left");
  m.records.title.reset();
  m.records.genesis = groups::GenesisRecord{.gen_title = "Trail"};
  EXPECT_EQ(molecule_line(m, alone, nullptr, own), "Trail \u00B7 atom") << "without a rename, the founding title";
}

TEST(BondOfferNotes, WaitingBoundOpenAndExpired) {
  text::set_display_base(10);
  const types::Id32 friend_id = party(7), group = party(9), other_group = party(10);
  const auto offer_row = [](std::int64_t time, bool mine) {
    MessageRow r;
    r.timestamp = time;
    r.is_outgoing = mine;
    r.control = conversation::ControlValue{.tag = 4};
    return r;
  };
  // Offers are matched to rows by time. The outgoing row at 20 and the incoming one at 30 have a
  // record below; those at 10 and 40 have none and exercise the fallbacks.
  const std::vector<MessageRow> rows = {offer_row(10, true), offer_row(20, true), offer_row(30, false),
                                        offer_row(40, false)};
  groups::MoleculeLocal local;
  // The record of the offer made to this friend at 20, which gives the second row its group.
  local.offered = {{friend_id, 20}};
  const std::vector<std::pair<types::Id32, groups::MoleculeLocal>> locals = {{group, local}};
  std::vector<groups::MoleculeRoster> molecules(1);
  molecules[0].molecule_id = group;
  molecules[0].records.title = groups::TitleRecord{.t_title = "Hiking"};
  std::vector<groups::BondOffer> offers(1);
  offers[0].group_id = other_group;
  offers[0].sponsor = friend_id;
  offers[0].row_osc = 30;
  BondOfferInputs in;
  in.name = "Ada";
  in.party = friend_id;
  in.molecules = molecules;
  in.locals = locals;
  in.offers = offers;
  in.is_bond_offer = [](const MessageRow& r) { return r.control && r.control->tag == 4; };
  in.snapshot = [](const groups::BondOffer& o) { return OfferSnapshot{o.group_id, "Climbing", 3}; };
  std::vector<types::Id32> members = {party(1)};
  // members is captured by reference, so adding the friend later changes the answer without
  // setting the callback again.
  in.members_of = [&](const types::Id32&) { return members; };

  std::vector<BondOfferNote> notes = bond_offer_notes(rows, in);
  ASSERT_EQ(notes.size(), 4u);
  // The two spaces before the dot are the empty group name.
  EXPECT_EQ(notes[0].text, "you offered Ada a bond into  \u00B7 waiting") << "no local entry: no group name";
  EXPECT_EQ(notes[1].text, "you offered Ada a bond into Hiking \u00B7 waiting");
  EXPECT_EQ(notes[2].text, "Ada offers you a bond into Climbing \u00B7 3");
  EXPECT_TRUE(notes[2].open);
  EXPECT_EQ(notes[2].molecule_id, other_group);
  EXPECT_EQ(notes[3].text, notes[2].text) << "the sponsor's first offer stands in for an unmatched row";

  // The friend's membership turns the note from "waiting" to "bound". The ended identity set next
  // affects only the incoming offer.
  members.push_back(friend_id);
  in.identity_ended = true;
  notes = bond_offer_notes(rows, in);
  EXPECT_EQ(notes[1].text, "you offered Ada a bond into Hiking \u00B7 bound");
  EXPECT_EQ(notes[2].text, "bond offer expired");
  EXPECT_FALSE(notes[2].open);

  // The change is seen without assigning in.offers again, so the inputs refer to this vector and
  // it must outlive them.
  offers[0].accepted = true;
  notes = bond_offer_notes(rows, in);
  EXPECT_EQ(notes[2].text, "bound into Climbing") << "accepted wins over an ended identity";

  // Bind pressed, the wrap not yet opened: the join waits; once the group is held, bound.
  groups::MoleculeLocal waiting;
  waiting.phase = 0;
  // accepted is still set, so "binding…" shows that a local entry in phase 0 comes before it.
  const std::vector<std::pair<types::Id32, groups::MoleculeLocal>> binding = {{group, local}, {other_group, waiting}};
  in.locals = binding;
  notes = bond_offer_notes(rows, in);
  EXPECT_EQ(notes[2].text, "binding\u2026");
  EXPECT_FALSE(notes[2].open);
  molecules.emplace_back().molecule_id = other_group;
  // Growing the vector may have moved its elements, so the input is set again before it is read.
  in.molecules = molecules;
  notes = bond_offer_notes(rows, in);
  EXPECT_EQ(notes[2].text, "bound into Climbing") << "the wrap opened: the group is held";
  in.locals = locals;

  in.offers = {};
  // Cleared so that the expiry below can only come from the missing offer.
  in.identity_ended = false;
  notes = bond_offer_notes(rows, in);
  EXPECT_EQ(notes[2].text, "bond offer expired") << "no parked offer";
}

}  // namespace
}  // namespace qorvat::ui
