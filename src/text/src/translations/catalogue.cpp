// The entries every translated table shares: which values each key reads,
// how its numbers are written and which of the language's words it picks.

#include "catalogue.hpp"

#include <string>

#include "../ui_text_english_parts.hpp"
#include "qorvat/text/number_format.hpp"

namespace qorvat::text::translations {

namespace {

using Build = UiText (*)(const Table&, const UiTextKey&);

// Null means the language lists no order for the key; callers pass that on to fill.
const ArgOrder* order_of(const Table& t, std::uint16_t key) {
  for (const ArgOrder& o : t.words.orders) {
    if (o.key == key) return &o;
  }
  return nullptr;
}

// The key's template filled with `args`, given in the English order.
UiText filled(const Table& t, const UiTextKey& k, std::initializer_list<std::string_view> args) {
  // The span points into the braces written by the caller, which last until this call ends, so the
  // views must not be kept beyond it.
  const std::span<const std::string_view> list(args.begin(), args.size());
  return UiText(fill(t.texts[k.id()], list, order_of(t, k.id())));
}

// The template a language gives `key` for the count `n` in `by_count`, else
// the key's entry.
std::string_view template_for_count(const Table& t, std::uint16_t key, std::uint64_t n) {
  // An empty form falls through to the key's own entry, and the Many form does so as well, which
  // is why CountedTemplate needs only `one` and `few`.
  const PluralForm form = plural_form(t.words.plural, n);
  for (const CountedTemplate& c : t.words.by_count) {
    if (c.key != key) continue;
    const std::string_view chosen = form == PluralForm::One ? c.one : form == PluralForm::Few ? c.few : "";
    if (!chosen.empty()) return chosen;
  }
  return t.texts[key];
}

// The key's template filled with `args` in the English order, one of which is
// the word of the count `n`. A language that holds the noun in its templates
// picks the template by the count and leaves that word out.
UiText counted_filled(const Table& t, const UiTextKey& k, std::uint64_t n,
                      std::initializer_list<std::string_view> args) {
  const std::uint16_t id = k.id();
  // Languages that do not hold the noun take the ordinary path, with the count's word as a normal
  // argument.
  if (!holds_noun(t.words, id)) return filled(t, k, args);
  ArgOrder order{id, {}};
  if (const ArgOrder* own = order_of(t, id)) {
    // An order given by the language must already leave the word out; first_malformed_key checks
    // that.
    order = *own;
  } else {
    // Otherwise the English order is used with the word skipped. Key 99 has three arguments with
    // the word second, so the order is 1, 3; key 437 has it third, so the order is 1, 2. The
    // remaining slots stay zero.
    std::size_t at = 0;
    for (std::uint8_t a = 1; a <= args.size(); ++a) {
      if (a != count_word_arg(id)) order.order[at++] = a;
    }
  }
  const std::span<const std::string_view> list(args.begin(), args.size());
  return UiText(fill(template_for_count(t, id, n), list, &order));
}

bool elides(const Table& t, std::uint16_t key) {
  return std::ranges::find(t.words.de_elided, key) != t.words.de_elided.end();
}

// The key's name as the language shows it after "de": elided where the
// language does, else verbatim (and `storage` stays empty).
std::string_view name_after_de(const Table& t, std::uint16_t key, std::string_view name, std::string& storage) {
  // The result may point into `storage`, so the caller's string has to outlive each use of the
  // returned view.
  if (!elides(t, key)) return name;
  storage = french_de_elision(name);
  return storage;
}

std::string_view count_word(const Table& t, const Forms& forms, std::uint64_t n) {
  return forms.pick(plural_form(t.words.plural, n));
}

UiText fixed_entry(const Table& t, const UiTextKey& k) { return UiText::borrowed(t.texts[k.id()]); }

UiText english_entry(const Table&, const UiTextKey& k) { return ui_text_english(k); }

// A clear flag reads the key's entry and a set one its row in flag_set. With no row the text is
// empty; first_malformed_key reports a flag key whose row is missing or out of place.
UiText flag_entry(const Table& t, const UiTextKey& k) {
  if (!k.flag(0)) return UiText::borrowed(t.texts[k.id()]);
  for (const Entry& e : t.words.flag_set) {
    if (e.key == k.id()) return UiText::borrowed(e.text);
  }
  return "";
}

// Every value is a text, inserted verbatim in order.
UiText texts_entry(const Table& t, const UiTextKey& k) {
  std::array<std::string_view, UiTextKey::kMaxArgs> args{};
  // The cap keeps the loop inside `args` however many values the key carries.
  const std::size_t n = std::min(k.arg_count(), args.size());
  for (std::size_t i = 0; i < n; ++i) args[i] = k.text(i);
  // Declared outside the condition because args[0] may point into it until fill has run.
  std::string name;
  if (n > 0) args[0] = name_after_de(t, k.id(), args[0], name);
  return UiText(fill(t.texts[k.id()], std::span<const std::string_view>(args.data(), n), order_of(t, k.id())));
}

// first_malformed_key wants slot 15 of this list left empty.
UiText pages_entry(const Table& t, const UiTextKey& k) { return english::row(k.enumeration(0), t.words.pages); }
UiText panel_tabs_entry(const Table& t, const UiTextKey& k) {
  return english::row(k.enumeration(0), t.words.panel_tabs);
}
UiText molecule_tabs_entry(const Table& t, const UiTextKey& k) {
  return english::row(k.enumeration(0), t.words.molecule_tabs);
}
// Here it is slot 10 that first_malformed_key wants left empty.
UiText kinds_entry(const Table& t, const UiTextKey& k) {
  return english::row(k.enumeration(0), t.words.attachment_kinds);
}

UiText stage_entry(const Table& t, const UiTextKey& k) {
  // A stage past the end reads as the last one, so the list must not be empty.
  const std::size_t stage = std::min<std::size_t>(k.enumeration(0), t.words.stages.size() - 1);
  const std::string_view text = t.words.stages[stage];
  if (!stage_is_formatted(stage)) return UiText::borrowed(text);
  // Twelve is written in the display base: C in hex, 12 in decimal, the glyphs for 1 and 0 in
  // dozenal. Only stages 6 to 8 have a placeholder for it.
  const std::string exchanges = format_u32_in_base(12);
  const std::string_view args[] = {exchanges};
  return UiText(fill(text, args));
}

UiText sizes_entry(const Table& t, const UiTextKey& k) {
  return english::landmark(k.u32(0), kSizeMarks, t.words.sizes);
}
// Read as signed because the length marks run from -11 to 91, while the size marks start at 0.
UiText lengths_entry(const Table& t, const UiTextKey& k) {
  return english::landmark(k.i32(0), kLengthMarks, t.words.lengths);
}
UiText durations_entry(const Table& t, const UiTextKey& k) {
  return english::landmark(k.i64(0), kDurationMarks, t.words.durations);
}
UiText bit_sizes_entry(const Table& t, const UiTextKey& k) {
  return english::landmark(k.u64(0), kBitMarks, t.words.bit_sizes);
}

// A count and its word.
template <Forms Words::*F>
UiText counted_entry(const Table& t, const UiTextKey& k) {
  const std::uint64_t n = k.u64(0);
  const std::string count = format_count(n);
  // The word follows the raw n, not the text shown: in dozenal 8 is displayed as three doublings,
  // yet takes the word for 8.
  return counted_filled(t, k, n, {count, count_word(t, t.words.*F, n)});
}

// The key's entry filled with the count and the language's words after it.
UiText count_and_words(const Table& t, const UiTextKey& k, const CountWords& after, std::uint64_t n,
                       std::string_view count) {
  const PluralForm form = plural_form(t.words.plural, n);
  // Three arguments go in even when the language gives no second word; first_malformed_key then
  // asks for just two placeholders in the template.
  return filled(t, k, {count, after.first.pick(form), after.second.pick(form)});
}

// The count picks the whole template.
template <Forms Words::*F>
UiText chosen_entry(const Table& t, const UiTextKey& k) {
  const std::uint64_t n = k.u64(0);
  const std::string count = format_count(n);
  // Words after the count win over the chosen template. first_malformed_key skips the forms behind
  // F for such a language, so they may be left blank.
  if (const CountWords* after = count_words_of(t.words, k.id())) return count_and_words(t, k, *after, n, count);
  const std::string_view args[] = {count};
  return UiText(fill(count_word(t, t.words.*F, n), args));
}

// One count; a language may choose the template by it.
UiText count_entry(const Table& t, const UiTextKey& k) {
  const std::uint64_t n = k.u64(0);
  const std::string count = format_count(n);
  // For one key a language may give words after the count or templates chosen by it;
  // first_malformed_key reports a key with both.
  if (const CountWords* after = count_words_of(t.words, k.id())) return count_and_words(t, k, *after, n, count);
  const std::string_view args[] = {count};
  return UiText(fill(template_for_count(t, k.id(), n), args, order_of(t, k.id())));
}

UiText u32_entry(const Table& t, const UiTextKey& k) {
  const std::string n = format_u32_in_base(k.u32(0));
  return filled(t, k, {n});
}

// The constant is a template argument, so each value yields its own function that fits the plain
// pointer type Build, which has no room for extra data.
template <std::uint32_t C>
UiText constant_entry(const Table& t, const UiTextKey& k) {
  const std::string n = format_u32_in_base(C);
  return filled(t, k, {n});
}

UiText clock_offset_entry(const Table& t, const UiTextKey& k) {  // 88
  // The flag selects a word from the table, and the template decides where it stands beside the
  // text.
  return filled(t, k, {k.text(0), k.flag(1) ? t.words.clock_ahead : t.words.clock_behind});
}

UiText enrol_entry(const Table& t, const UiTextKey& k) {  // 99
  const std::uint64_t n = k.u64(0);
  const std::string count = format_count(n);
  // Stays empty when the key names no owner, so the whole phrase around the name disappears and
  // not just the name.
  std::string fleet;
  if (auto owner = k.optional_text(1)) {
    // Has to live until fill has run, because the view in `args` may point into it.
    std::string name;
    const std::string_view args[] = {name_after_de(t, k.id(), *owner, name)};
    fleet = fill(t.words.enrol_fleet, args);
  }
  return counted_filled(t, k, n, {count, count_word(t, t.words.attempts, n), fleet});
}

UiText last_wave_entry(const Table& t, const UiTextKey& k) {  // 167
  const std::string windows = format_u32_in_base(256);
  // The fixed 256 goes in as the third argument, which makes the key's third text the fourth. It
  // reads 100 in hex and as the digits 1, 9, 4 in dozenal.
  return filled(t, k, {k.text(0), k.text(1), windows, k.text(2)});
}

UiText attachment_line_entry(const Table& t, const UiTextKey& k) {  // 217
  // The first and last parts are wrapped in templates of their own only when they have text, so
  // any wording around them vanishes along with an empty part.
  std::string first, last;
  if (!k.text(0).empty()) {
    const std::string_view args[] = {k.text(0)};
    first = fill(t.words.attachment_first, args);
  }
  if (!k.text(3).empty()) {
    const std::string_view args[] = {k.text(3)};
    last = fill(t.words.attachment_last, args);
  }
  return filled(t, k, {first, k.text(1), k.text(2), last});
}

UiText message_counts_entry(const Table& t, const UiTextKey& k) {  // 239
  const std::uint64_t n = k.u64(0);
  const std::string all = format_count(n), sent = format_count(k.u64(1)), received = format_count(k.u64(2));
  // A filled sent.one marks a language that words all three counts. It passes six arguments
  // instead of four, each word agreeing with its own count, and first_malformed_key uses the same
  // test to expect two more placeholders. Such a language cannot hold the noun in its template, so
  // the plain `filled` is enough.
  if (!t.words.sent.one.empty()) {
    return filled(t, k, {all, count_word(t, t.words.messages, n), sent, count_word(t, t.words.sent, k.u64(1)),
                         received, count_word(t, t.words.received, k.u64(2))});
  }
  return counted_filled(t, k, n, {all, count_word(t, t.words.messages, n), sent, received});
}

UiText signatures_entry(const Table& t, const UiTextKey& k) {  // 319
  // These two counts are written by english::decimal, not by the display-base formatters that the
  // other entries use.
  const std::string declared = english::decimal(k.u64(1)), devices = english::decimal(k.u64(2));
  return filled(t, k, {k.text(0), declared, devices});
}

UiText revoke_entry(const Table& t, const UiTextKey& k) {  // 348
  std::string name;
  // A clear flag passes an empty text for the warning, so one template serves both cases. The name
  // is elided first, which is why can_elide admits this key.
  return filled(t, k, {name_after_de(t, k.id(), k.text(0), name),
                       k.flag(1) ? t.words.revoke_warning : std::string_view{}});
}

UiText record_entry(const Table& t, const UiTextKey& k) {  // 437
  const std::uint64_t n = k.u64(1);
  const std::string lines = format_count(n);
  // The word is the third argument here and the second in the other counted keys. count_word_arg
  // has to agree, or a language that holds the noun would lose the wrong argument.
  return counted_filled(t, k, n, {k.text(0), lines, count_word(t, t.words.lines, n)});
}

UiText records_entry(const Table& t, const UiTextKey& k) {  // 439
  const std::uint64_t n = k.u64(0);
  const std::string records = format_count(n);
  return counted_filled(t, k, n, {records, count_word(t, t.words.records, n), k.text(1)});
}

UiText log_share_entry(const Table& t, const UiTextKey& k) {  // 441
  // The bounds 24 and 48 are fixed but still follow the display base, reading 18 and 30 in hex.
  const std::string share = format_u32_in_base(k.u32(2)), from = format_u32_in_base(24),
                    to = format_u32_in_base(48);
  return filled(t, k, {k.text(0), k.text(1), share, from, to});
}

UiText recording_entry(const Table& t, const UiTextKey& k) {  // 551
  return filled(t, k, {k.text(0), k.flag(1) ? t.words.fetching : std::string_view{}});
}

UiText attachment_entry(const Table& t, const UiTextKey& k) {  // 553
  std::string name;
  if (!k.text(1).empty()) {
    const std::string_view args[] = {k.text(1)};
    name = fill(t.words.attachment_name, args);
  }
  // The flag works in reverse here: when set, it leaves out the tap_for_actions text.
  return filled(t, k, {k.text(0), name, k.text(2), k.flag(3) ? std::string_view{} : t.words.tap_for_actions});
}

UiText wave_line_entry(const Table& t, const UiTextKey& k) {  // 557
  const std::string windows = format_u32_in_base(256);
  // Unlike in key 167, the 256 comes fourth, after three texts, so the two templates number their
  // placeholders differently.
  return filled(t, k, {k.text(0), k.text(1), k.text(2), windows, k.text(3)});
}

UiText earlier_bytes_entry(const Table& t, const UiTextKey& k) {  // 578
  const std::string bytes = format_u64_in_base(k.u64(0));
  return filled(t, k, {bytes, k.text(1)});
}

UiText no_output_entry(const Table& t, const UiTextKey& k) {  // 580
  // Formatted as signed, so a negative status keeps its minus sign.
  const std::string status = format_i32_in_base(k.i32(0));
  return filled(t, k, {status});
}

UiText exit_entry(const Table& t, const UiTextKey& k) {  // 581
  const std::string status = format_i32_in_base(k.i32(1));
  return filled(t, k, {k.text(0), status});
}

UiText digit_words_entry(const Table& t, const UiTextKey& k) {  // 615
  // The key carries the fraction first and the whole second, while the template takes them the
  // other way round. Without a fraction the template is bypassed and the whole stands alone.
  const std::string_view whole = k.text(1);
  if (auto fraction = k.optional_text(0)) return filled(t, k, {whole, *fraction});
  return UiText(std::string(whole));
}

// The loop gives each key the builder of its kind, and the numbered lines after it replace some of
// them, so they must come second. A Formatted key left out below keeps texts_entry, which reads
// each value as text. Listed and Chosen keys start as null, so a new one needs a line here or
// answer would call a null pointer.
consteval std::array<Build, kUiTextKeyCount> make_builds() {
  std::array<Build, kUiTextKeyCount> b{};
  for (std::size_t k = 0; k < b.size(); ++k) {
    switch (kShapes[k].kind) {
      case Kind::Fixed: b[k] = fixed_entry; break;
      case Kind::English: b[k] = english_entry; break;
      case Kind::Flag: b[k] = flag_entry; break;
      case Kind::Formatted: b[k] = texts_entry; break;
      case Kind::Listed:
      case Kind::Chosen: b[k] = nullptr; break;
    }
  }
  b[17] = pages_entry;
  b[18] = panel_tabs_entry;
  b[262] = molecule_tabs_entry;
  b[218] = kinds_entry;
  b[174] = stage_entry;
  b[112] = sizes_entry;
  b[130] = lengths_entry;
  b[164] = durations_entry;
  b[166] = bit_sizes_entry;
  b[80] = counted_entry<&Words::peers>;
  b[88] = clock_offset_entry;
  b[89] = b[90] = b[91] = u32_entry;
  b[92] = chosen_entry<&Words::new_messages>;
  b[93] = count_entry;
  b[94] = chosen_entry<&Words::days>;
  b[95] = counted_entry<&Words::fleet_devices>;
  b[99] = enrol_entry;
  b[101] = constant_entry<english::kAttachmentLimitMb>;
  b[102] = b[103] = b[104] = b[105] = u32_entry;
  b[167] = last_wave_entry;
  b[217] = attachment_line_entry;
  b[239] = message_counts_entry;
  b[301] = b[304] = count_entry;
  b[319] = signatures_entry;
  b[348] = revoke_entry;
  b[428] = constant_entry<24>;
  b[437] = record_entry;
  b[439] = records_entry;
  b[441] = log_share_entry;
  b[551] = recording_entry;
  b[552] = u32_entry;
  b[553] = attachment_entry;
  b[557] = wave_line_entry;
  b[578] = earlier_bytes_entry;
  b[580] = no_output_entry;
  b[581] = exit_entry;
  b[615] = digit_words_entry;
  return b;
}

constexpr std::array<Build, kUiTextKeyCount> kBuilds = make_builds();

}  // namespace

// Checks the number first, since it indexes both the texts and kBuilds. A null entry alone does
// not send a key to English, because Listed and Chosen keys normally have none; the language must
// also list the key. Testing data() tells a missing entry from one that is deliberately an empty
// string.
UiText answer(const Table& table, const UiTextKey& key) {
  const std::uint16_t tag = key.id();
  if (tag >= kUiTextKeyCount) return "";
  // A key the language keeps in English with no entry of its own reads as English does.
  if (table.texts[tag].data() == nullptr && keeps_in_english(table.words, tag)) return ui_text_english(key);
  return kBuilds[tag](table, key);
}

}  // namespace qorvat::text::translations
