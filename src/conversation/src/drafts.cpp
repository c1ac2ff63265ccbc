/*
 * Turns a list of drafts into one document and back, and keeps that document in the device vault
 * under a single key. Each draft becomes a "draft" section followed by one "draft_link" section
 * per link, tied to the draft by the conversation token. Decoding skips a malformed section but
 * fails as a whole when the header or the section table cannot be read. Storing an empty list
 * deletes the entry and loading an absent entry gives an empty list, so the two agree.
 */
#include "qorvat/conversation/drafts.hpp"

#include <algorithm>
#include <limits>

#include "logging/log.hpp"
#include "qxd/builder.hpp"
#include "qxd/conversions.hpp"
#include "qxd/header.hpp"
#include "qxd/verified.hpp"
#include "yelb/contexts.hpp"
#include "yelb/named_lists.hpp"

namespace qorvat::conversation {
namespace {

using qxd::Kind;
using qxd::QxdType;

constexpr std::string_view kDraftsName = "drafts";

// Null covers both a missing field and a field without values, so callers test one case. The
// pointer leads into the section and must not outlive it.
const QxdType* first_value(const qxd::QxdSection& s, std::string_view name) {
  const qxd::QxdField* f = qxd::field(s.fields, name);
  return f != nullptr && !f->values.empty() ? &f->values.front() : nullptr;
}

std::optional<Id32> conv_of(const qxd::QxdSection& s) {
  const QxdType* v = first_value(s, "conv");
  if (v == nullptr) return std::nullopt;
  return qxd::bytes32_of(*v, Kind::hb);
}

// Null when the value is absent or not of kind x. An empty text is still a valid result, so an
// empty draft text does not drop the draft.
const std::string* text_of(const qxd::QxdSection& s, std::string_view name) {
  const QxdType* v = first_value(s, name);
  if (v == nullptr || v->kind() != Kind::x) return nullptr;
  return v->text_payload();
}

// A time as integer ticks, a signed integer bit for bit, or an unsigned one below 2^63.
std::optional<std::uint64_t> reference_of(const qxd::QxdSection& s, std::string_view name) {
  const QxdType* v = first_value(s, name);
  if (v == nullptr) return std::nullopt;
  switch (v->kind()) {
    case Kind::e: {
      const auto* t = v->get_if<qxd::OrvenTime>();
      if (t == nullptr) return std::nullopt;
      auto ticks = t->e6_ticks();
      if (!ticks) return std::nullopt;
      // The cast keeps the bit pattern: -1 tick becomes 2^64-1, and time_value casts it back to -1
      // on the next encode.
      return static_cast<std::uint64_t>(*ticks);
    }
    case Kind::i: case Kind::i3: case Kind::i4: case Kind::i5: case Kind::i6: {
      auto i = v->as_i64();
      if (!i) return std::nullopt;
      return static_cast<std::uint64_t>(*i);
    }
    case Kind::u: case Kind::u0: case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6: {
      auto u = v->as_u64();
      // A value from 2^63 up would turn into a negative time when time_value casts it to a signed
      // integer, so it is refused here.
      if (!u || *u >= (std::uint64_t{1} << 63)) return std::nullopt;
      return u;
    }
    default: return std::nullopt;
  }
}

// An unsigned integer of any width, a boolean included.
std::optional<std::uint64_t> unsigned_of(const qxd::QxdSection& s, std::string_view name) {
  const QxdType* v = first_value(s, name);
  if (v == nullptr) return std::nullopt;
  switch (v->kind()) {
    case Kind::u: case Kind::u0: case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6: return v->as_u64();
    default: return std::nullopt;
  }
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", stored as C3 A9,
// counts as one. Link bounds are checked in these units, not in bytes.
std::uint64_t char_count(std::string_view text) {
  return static_cast<std::uint64_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

QxdType hash_value(const Id32& id) { return QxdType::bytes(Kind::hb, base::Bytes(id.begin(), id.end())); }

QxdType time_value(std::uint64_t ticks) { return QxdType::e(qxd::OrvenTime::e6(static_cast<std::int64_t>(ticks))); }

}  // namespace

std::expected<base::Bytes, std::string> encode_drafts_document(const std::vector<Draft>& drafts, base::Clock& clock) {
  qxd::QxdBuilder builder(clock);
  for (const Draft& d : drafts) {
    qxd::QxdSection draft("draft");
    draft.fields.push_back({"conv", {hash_value(d.token)}});
    draft.fields.push_back({"text", {QxdType::x(d.text)}});
    // An unset reference writes no field, which reference_of reads back as an empty optional.
    if (d.reply_to) draft.fields.push_back({"reply_to", {time_value(*d.reply_to)}});
    if (d.edit_of) draft.fields.push_back({"edit_of", {time_value(*d.edit_of)}});
    if (d.react_to) draft.fields.push_back({"react_to", {time_value(*d.react_to)}});
    builder.add_section(std::move(draft));
    for (const DraftLink& l : d.links) {
      qxd::QxdSection link("draft_link");
      link.fields.push_back({"conv", {hash_value(d.token)}});
      link.fields.push_back({"start", {QxdType::u(l.start)}});
      link.fields.push_back({"end", {QxdType::u(l.end)}});
      link.fields.push_back({"dest", {QxdType::x(l.dest)}});
      builder.add_section(std::move(link));
    }
  }
  return builder.build();
}

std::expected<std::vector<Draft>, yelb::YelbError> decode_drafts_document(base::ByteView doc) {
  auto header = qxd::parse_verified_header(doc);
  if (!header) return std::unexpected(yelb::YelbError::parse("drafts failed verified read: " + header.error()));
  auto sections = qxd::parse_toc_sections(header->toc, doc, header->header_length);
  if (!sections) return std::unexpected(yelb::YelbError::parse("drafts sections: " + sections.error()));

  std::vector<Draft> drafts;
  // The first pass gathers the drafts alone, so a link section finds its owner in the second pass
  // wherever it stands in the document.
  for (const qxd::QxdSection& s : *sections) {
    if (s.name != "draft") continue;
    auto conv = conv_of(s);
    const std::string* text = text_of(s, "text");
    // Token and text are both required. A reference that cannot be read only leaves its own member
    // empty and keeps the draft.
    if (!conv || text == nullptr) continue;
    drafts.push_back(Draft{*conv, reference_of(s, "reply_to"), reference_of(s, "edit_of"),
                           reference_of(s, "react_to"), *text, {}});
  }
  for (const qxd::QxdSection& s : *sections) {
    if (s.name != "draft_link") continue;
    auto conv = conv_of(s);
    auto start = unsigned_of(s, "start");
    auto end = unsigned_of(s, "end");
    const std::string* dest = text_of(s, "dest");
    if (!conv || !start || !end || dest == nullptr) continue;
    // The first draft with the token gets the link, so tokens have to be unique in the list for
    // links to return to their own draft.
    auto owner = std::ranges::find(drafts, *conv, &Draft::token);
    if (owner == drafts.end()) continue;
    // The span is half open, not empty, and counted in characters. For "héllo", five characters in
    // six bytes, an end of 5 passes and an end of 6 is dropped.
    if (!(*start < *end && *end <= char_count(owner->text))) continue;
    owner->links.push_back(DraftLink{*dest, *start, *end});
  }
  return drafts;
}

yelb::EntryKey drafts_entry_key(const yelb::DeviceVault& vault) { return yelb::identity_list_key(vault, kDraftsName); }

std::expected<void, yelb::YelbError> store_drafts(yelb::DeviceVault& vault, const std::vector<Draft>& drafts,
                                                  base::Clock& clock) {
  const yelb::EntryKey key = drafts_entry_key(vault);
  std::expected<void, yelb::YelbError> done;
  if (drafts.empty()) {
    done = vault.delete_entry(key);
  } else if (auto doc = encode_drafts_document(drafts, clock)) {
    done = vault.put(key, *doc);
  } else {
    done = std::unexpected(yelb::YelbError::parse(doc.error()));
  }
  // All three branches meet here, so a failed delete, put or encode is logged once and still
  // handed to the caller.
  if (!done) {
    logging::log_record(logging::Level::info,
                        "STORAGE: drafts write failed ({} draft(s) stay in RAM, the next edge retries): {}",
                        {logging::LogValue::of_unsigned(drafts.size()),
                         logging::LogValue::of_text(yelb::yelb_error_fmt(done.error()))});
  }
  return done;
}

std::expected<std::vector<Draft>, yelb::YelbError> load_drafts(yelb::DeviceVault& vault) {
  auto stored = vault.get(drafts_entry_key(vault));
  if (!stored) return std::unexpected(std::move(stored.error()));
  // The outer result says whether the read worked, the inner optional whether an entry exists.
  if (!*stored) return std::vector<Draft>{};
  return decode_drafts_document(**stored);
}

}  // namespace qorvat::conversation
