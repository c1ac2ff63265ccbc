#pragma once
// A conversation's stored rows and its stored state. The rows live in the byte
// table named by the conversation's token, one record per row under a 16-byte
// row key (the row time big-endian, then eight bytes of its payload hash) or,
// in older tables, an integer key (the row time). The state is the 13-byte
// "conv_state" entry of the token, or, before that form, the unread and
// history fields of the stored contact record of a given id.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "base/bytes.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "yelb/device_vault.hpp"
#include "yelb/error.hpp"

namespace qorvat::storage {

// Replaces the conversation's rows by the stored ones in key order (time, then
// the key's last eight bytes; an integer key k sorts as (k, zeros)) and marks it
// hydrated. Keys that are text or bytes of another length are ignored, records
// that do not decode into a row are skipped. Rows of the older stored form
// (content beginning with the old prefix) are not loaded: their records and
// catalog entries are deleted in one commit before the conversation counts as
// hydrated. Empty rows that share time and direction with a file row are left
// out (in memory only). Every loaded outgoing row raises the message stamp past
// its time. Errors are Vault errors "store: {}" or "corrupt: {}": before any
// row is read the conversation is untouched; a failed row read or clean-up
// leaves the rows read so far and the conversation not hydrated.
std::expected<void, yelb::YelbError> load_conversation_rows(conversation::Conversation& conversation,
                                                            const std::shared_ptr<yelb::DeviceVault>& vault);

// The compact state: unread (u32 LE), history oldest (i64 LE), flags (bit 1 the
// window is set, bit 0 complete).
inline constexpr std::size_t kConvStateBytes = 13;
base::Bytes encode_conv_state(const conversation::Conversation& conversation);

// Writes the compact state under "conv_state" of the conversation's token.
std::expected<void, yelb::YelbError> store_conv_state(const conversation::Conversation& conversation,
                                                     yelb::DeviceVault& vault);

// Sets the unread count and history window from "conv_state" of the token when
// it holds exactly 13 bytes (flags without bit 1 leave the window as it is);
// otherwise from the contact record under "state" of `older_id`; otherwise
// unread 0 and no window. Never fails: every failure falls to the next source.
void load_conv_state(conversation::Conversation& conversation, std::span<const std::uint8_t, 32> older_id,
                     yelb::DeviceVault& vault);

}  // namespace qorvat::storage
