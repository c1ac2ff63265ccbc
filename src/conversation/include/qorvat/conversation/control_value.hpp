#pragma once
// ControlValue: the typed control value a conversation row may carry instead of
// a message body. A tag 0 to 4 and, for tags 2 to 4, a sub-kind; which payload
// parts a value carries depends on both:
//   tag 1: ts
//   tag 2: id; sub-kinds 0 and 1 also nonce and an optional dev
//   tag 3: ctl_tag; sub-kinds 0 and 1 also num and nonce; sub-kind 0 also set
//   tags 0 and 4: nothing

#include <array>
#include <cstdint>
#include <optional>

#include "base/bytes.hpp"

namespace qorvat::conversation {

using Id32 = std::array<std::uint8_t, 32>;

struct ControlValue {
  std::uint8_t tag = 0;
  std::uint8_t sub_kind = 0;
  std::uint64_t ts = 0;
  std::array<std::uint8_t, 16> id{};
  Id32 nonce{};
  std::optional<Id32> dev;
  std::uint64_t num = 0;
  std::uint32_t ctl_tag = 0;
  std::uint8_t set = 0;

  friend bool operator==(const ControlValue&, const ControlValue&) = default;
};

// The flat control fields as a stored row or a message package holds them: the
// kind (tag + 1), the sub-kind as written (0 for kinds 1 and 2, else 1-based)
// and the parts, each absent when missing or not accepted.
struct ControlColumns {
  std::optional<std::uint8_t> kind;
  std::uint8_t sub = 0;
  std::optional<std::int64_t> ts;
  std::optional<base::Bytes> id;
  std::optional<Id32> nonce;
  std::optional<Id32> dev;
  std::optional<std::uint64_t> num;
  std::optional<std::uint32_t> tag;
  std::optional<std::uint8_t> set;
  friend bool operator==(const ControlColumns&, const ControlColumns&) = default;
};

// The fields of a control value: kind 1 (probe); 2 with ts (delete marker); 3
// with the 16-byte id, and for sub-kinds 1 and 2 the nonce and the device when
// held (call signal); 4 Init with num, nonce, tag, set, Resp with num, nonce,
// tag, Nudge with tag (era step); 5 (group control).
ControlColumns control_columns_from(const ControlValue& value);

// The inverse: none for a kind or sub-kind out of range or a missing part (a
// call id must be 16 bytes).
std::optional<ControlValue> decode_control_value(const ControlColumns& c);

// The kinds of molecule frame, carried as the control's sub-kind under tag 4.
enum class MoleculeFrameKind : std::uint8_t { Offer = 0, Join = 1, Wrap = 2, Records = 3 };

// The package control that marks a molecule frame of `kind`.
ControlValue molecule_frame_control(MoleculeFrameKind kind);
// The frame kind a control marks; none for any other control.
std::optional<MoleculeFrameKind> molecule_frame_kind(const ControlValue& control);

}  // namespace qorvat::conversation
