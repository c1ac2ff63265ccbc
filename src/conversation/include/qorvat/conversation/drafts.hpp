#pragma once
// Drafts: the unsent compose text of each conversation, with the link marks
// laid over it and the rows it answers, edits or reacts to. All drafts are
// stored together as one unsigned Qxd document under the vault entry "drafts"
// of the identity seed: per draft a section "draft", then a section
// "draft_link" per link. An empty list is stored by deleting the entry.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::conversation {

// A link mark over characters [start, end) of the draft's text; `dest` is the
// link as typed.
struct DraftLink {
  std::string dest;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const DraftLink&, const DraftLink&) = default;
};

struct Draft {
  Id32 token{};  // the conversation's token
  std::optional<std::uint64_t> reply_to;
  std::optional<std::uint64_t> edit_of;
  std::optional<std::uint64_t> react_to;
  std::string text;
  std::vector<DraftLink> links;
  friend bool operator==(const Draft&, const Draft&) = default;
};

// The document of the drafts, created at `clock`'s time; an error text when it
// cannot be built.
std::expected<base::Bytes, std::string> encode_drafts_document(const std::vector<Draft>& drafts, base::Clock& clock);

// Reads a drafts document: the header is verified, sections without a usable
// "conv" or "text" and links that name no draft or do not fit its text (in
// characters) are dropped. Errors are of kind Parse.
std::expected<std::vector<Draft>, yelb::YelbError> decode_drafts_document(base::ByteView doc);

// The vault entry of the drafts under the vault's identity seed (a broken
// invariant before the vault has one).
yelb::EntryKey drafts_entry_key(const yelb::DeviceVault& vault);

// Stores `drafts` (deletes the entry when there are none); a failure is logged
// "STORAGE: drafts write failed ..." with the count kept in memory and returned.
std::expected<void, yelb::YelbError> store_drafts(yelb::DeviceVault& vault, const std::vector<Draft>& drafts,
                                                  base::Clock& clock = base::system_clock());

// The stored drafts; an empty list when there is no entry.
std::expected<std::vector<Draft>, yelb::YelbError> load_drafts(yelb::DeviceVault& vault);

}  // namespace qorvat::conversation
