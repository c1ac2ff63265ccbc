#include "qorvat/conversation/control_value.hpp"

#include <algorithm>

namespace qorvat::conversation {

ControlColumns control_columns_from(const ControlValue& v) {
  ControlColumns c;
  c.kind = static_cast<std::uint8_t>(v.tag + 1);
  switch (v.tag) {
    case 0: break;
    case 1: c.ts = static_cast<std::int64_t>(v.ts); break;
    case 2:
      c.sub = static_cast<std::uint8_t>(v.sub_kind + 1);
      c.id = base::Bytes(v.id.begin(), v.id.end());
      if (v.sub_kind <= 1) {
        c.nonce = v.nonce;
        c.dev = v.dev;
      }
      break;
    case 3:
      if (v.sub_kind <= 1) {
        c.sub = static_cast<std::uint8_t>(v.sub_kind + 1);
        c.num = v.num;
        c.nonce = v.nonce;
        c.tag = v.ctl_tag;
        if (v.sub_kind == 0) c.set = v.set;
      } else {
        c.sub = 3;
        c.tag = v.ctl_tag;
      }
      break;
    default: c.sub = static_cast<std::uint8_t>(v.sub_kind + 1); break;
  }
  return c;
}

std::optional<ControlValue> decode_control_value(const ControlColumns& c) {
  if (!c.kind) return std::nullopt;
  ControlValue v;
  const bool id16 = c.id && c.id->size() == 16;
  auto with_id = [&] { std::copy(c.id->begin(), c.id->end(), v.id.begin()); };
  switch (*c.kind) {
    case 1: v.tag = 0; return v;
    case 2:
      if (!c.ts) return std::nullopt;
      v.tag = 1;
      v.ts = static_cast<std::uint64_t>(*c.ts);
      return v;
    case 3:
      if (!id16) return std::nullopt;
      v.tag = 2;
      with_id();
      if (c.sub == 1 || c.sub == 2) {
        if (!c.nonce) return std::nullopt;
        v.sub_kind = static_cast<std::uint8_t>(c.sub - 1);
        v.nonce = *c.nonce;
        v.dev = c.dev;
        return v;
      }
      if (c.sub >= 3 && c.sub <= 7) {
        v.sub_kind = static_cast<std::uint8_t>(c.sub - 1);
        return v;
      }
      return std::nullopt;
    case 4:
      v.tag = 3;
      if (c.sub == 1 && c.num && c.nonce && c.tag && c.set) {
        v.sub_kind = 0;
        v.num = *c.num;
        v.nonce = *c.nonce;
        v.ctl_tag = *c.tag;
        v.set = *c.set;
        return v;
      }
      if (c.sub == 2 && c.num && c.nonce && c.tag) {
        v.sub_kind = 1;
        v.num = *c.num;
        v.nonce = *c.nonce;
        v.ctl_tag = *c.tag;
        return v;
      }
      if (c.sub == 3 && c.tag) {
        v.sub_kind = 2;
        v.ctl_tag = *c.tag;
        return v;
      }
      return std::nullopt;
    case 5:
      if (c.sub < 1 || c.sub > 4) return std::nullopt;
      v.tag = 4;
      v.sub_kind = static_cast<std::uint8_t>(c.sub - 1);
      return v;
    default: return std::nullopt;
  }
}

ControlValue molecule_frame_control(MoleculeFrameKind kind) {
  return ControlValue{.tag = 4, .sub_kind = static_cast<std::uint8_t>(kind)};
}

std::optional<MoleculeFrameKind> molecule_frame_kind(const ControlValue& control) {
  if (control.tag != 4 || control.sub_kind > 3) return std::nullopt;
  return static_cast<MoleculeFrameKind>(control.sub_kind);
}

}  // namespace qorvat::conversation
