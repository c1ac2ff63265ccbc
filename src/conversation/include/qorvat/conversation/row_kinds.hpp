#pragma once
// The reference kinds a row carries in `ref_kind`: what the row is to the
// row stamped `ref_ts`. 0 refers to no row.

#include <cstdint>

namespace qorvat::conversation {

inline constexpr std::uint8_t kReplyRef = 1;          // an answer to the row
inline constexpr std::uint8_t kEditRef = 2;           // replaces the row's text
inline constexpr std::uint8_t kReactionRef = 3;       // a reaction to the row
inline constexpr std::uint8_t kBridgeOutputRef = 4;   // a sibling shell's output
inline constexpr std::uint8_t kBridgeCommandRef = 6;  // a command to a sibling's shell
inline constexpr std::uint8_t kBridgeSignalRef = 7;   // a signal to a sibling's running command (never a row)
inline constexpr std::uint8_t kCallRecordRef = 8;     // belongs to a call record
inline constexpr std::uint8_t kPigeonRef = 10;        // a file carried to a sibling

}  // namespace qorvat::conversation
