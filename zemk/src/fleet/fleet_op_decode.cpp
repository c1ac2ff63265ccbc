#include <algorithm>
#include <array>
#include <optional>

#include "base/format.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/value_view.hpp"
#include "zemk/fleet_op.hpp"

namespace zemk {
namespace {

using qxd::Kind;
using qxd::ValueView;
using Fail = std::unexpected<std::string>;

// An unsigned byte value: u0, or u3 (a u value below 256 reads back as u3).
std::optional<std::uint8_t> byte_of(const ValueView& v) {
  auto b = qxd::read_byte(v);
  if (!b) return std::nullopt;
  return *b;
}

// Integer time forms as ticks; float forms read as 0.
std::optional<std::int64_t> time_of(const ValueView& v) {
  if (v.kind() != Kind::e) return std::nullopt;
  auto t = v.time();
  return t ? t->integer_ticks_or_zero() : std::nullopt;
}

// An unsigned number of the fixed widths (u0, u3 to u6).
std::optional<std::uint64_t> number_of(const ValueView& v) {
  if (v.kind() == Kind::u7) return std::nullopt;
  auto n = v.unsigned64();
  if (!n) return std::nullopt;
  return *n;
}

std::optional<base::ByteView> ge_of(const ValueView& v) {
  auto b = v.bytes(Kind::ge);
  if (!b) return std::nullopt;
  return *b;
}

std::expected<Key32, std::string> need32(const ValueView& v, Kind kind, const char* name, const char* shape) {
  auto k = v.bytes32(kind);
  if (!k) return Fail(base::format("fleet op: bad {} ({})", name, shape));
  Key32 out;
  std::copy(k->begin(), k->end(), out.begin());
  return out;
}

// Version 1: one Ed25519 consent as raw bytes (none when empty); version 2: an egg list.
std::expected<qxd::EggList, std::string> read_consent(std::uint8_t version, base::ByteView bytes) {
  if (version == 1) {
    if (bytes.empty()) return qxd::EggList{};
    return qxd::EggList{qxd::Egg{0, base::Bytes(bytes.begin(), bytes.end())}};
  }
  auto eggs = qxd::parse_egg_list(bytes);
  if (!eggs) return Fail("fleet op: consent " + eggs.error());
  return std::move(*eggs);
}

std::expected<KeyBundle, std::string> read_bundle(base::ByteView bytes) {
  auto bundle = parse_key_bundle(bytes);
  if (!bundle) return Fail("fleet op: " + bundle.error());
  return std::move(*bundle);
}

// The op's values read one at a time, with one held back for a look ahead: the
// decoder keeps no list of them.
class ValueStream {
 public:
  explicit ValueStream(qxd::ValueCursor values) : values_(values) { ahead_ = values_.next(); }
  // The next value, left in place; null after the last.
  const ValueView* peek() const { return ahead_ ? &*ahead_ : nullptr; }
  // The next value, taken; nothing after the last.
  std::optional<ValueView> take() {
    std::optional<ValueView> v = ahead_;
    if (v) ahead_ = values_.next();
    return v;
  }

 private:
  qxd::ValueCursor values_;
  std::optional<ValueView> ahead_;
};

// The values every op carries, after the version: hp, prev, kind, device, time, signer.
constexpr std::size_t kCommonValues = 6;

std::expected<FleetOp, std::string> decode_stream(ValueStream& in) {
  if (!in.peek()) return Fail("fleet op: no values");
  FleetOp op;
  if (in.peek()->kind() == Kind::hP) {
    op.version = 1;
  } else {
    auto v = byte_of(*in.take());
    if (!v) return Fail("fleet op: bad version type");
    if (*v != 1 && *v != 2) return Fail(base::format("fleet op: unknown version {}", *v));
    op.version = *v;
  }
  std::array<ValueView, kCommonValues> common;
  for (std::size_t n = 0; n < kCommonValues; ++n) {
    auto v = in.take();
    if (!v) return Fail(base::format("fleet op: need >=6 values, got {}", n));
    common[n] = *v;
  }

  auto hp = need32(common[0], Kind::hP, "hp", "hP32");
  if (!hp) return Fail(hp.error());
  op.hp = *hp;
  auto prev = need32(common[1], Kind::hb, "prev", "hb32");
  if (!prev) return Fail(prev.error());
  op.prev = *prev;
  auto kind = byte_of(common[2]);
  if (!kind) return Fail("fleet op: bad kind type");
  if (*kind >= kFleetOpKindCount) return Fail(base::format("bad kind {}", *kind));
  op.kind = static_cast<FleetOpKind>(*kind);
  auto device = need32(common[3], Kind::ke, "device", "ke32");
  if (!device) return Fail(device.error());
  op.device = *device;
  auto time = time_of(common[4]);
  if (!time) return Fail("fleet op: bad time");
  op.time = *time;
  auto signer = need32(common[5], Kind::ke, "signer", "ke32");
  if (!signer) return Fail(signer.error());
  op.signer = *signer;

  // Kind-specific values, then the egg pairs. An optional ge is taken only when
  // the next value is one.
  auto next_ge = [&]() -> std::optional<base::ByteView> {
    const ValueView* v = in.peek();
    auto b = v ? ge_of(*v) : std::nullopt;
    if (b) in.take();
    return b;
  };
  switch (op.kind) {
    case FleetOpKind::genesis: {
      auto v = in.take();
      if (!v) return Fail("fleet op: genesis missing identity pubkey");
      auto id = need32(*v, Kind::ke, "identity", "ke32");
      if (!id) return Fail(id.error());
      op.identity = *id;
      if (auto b = next_ge()) op.identity_binding.assign(b->begin(), b->end());
      break;
    }
    case FleetOpKind::add: {
      auto v = in.take();
      auto t = v ? time_of(*v) : std::nullopt;
      if (!t) return Fail("fleet op: add missing consent time");
      op.consent_time = *t;
      auto s = in.take();
      auto sig = s ? ge_of(*s) : std::nullopt;
      if (!sig) return Fail("fleet op: add missing consent sig");
      auto consent = read_consent(op.version, *sig);
      if (!consent) return Fail(consent.error());
      op.consent = std::move(*consent);
      if (auto b = next_ge()) {
        auto bundle = read_bundle(*b);
        if (!bundle) return Fail(bundle.error());
        op.bundle = std::move(*bundle);
      }
      break;
    }
    case FleetOpKind::remove: {
      const ValueView* v = in.peek();
      if (auto t = v ? time_of(*v) : std::nullopt) {
        in.take();
        op.consent_time = *t;
        auto s = in.take();
        auto sig = s ? ge_of(*s) : std::nullopt;
        if (!sig) return Fail("fleet op: consented remove missing consent sig");
        auto consent = read_consent(op.version, *sig);
        if (!consent) return Fail(consent.error());
        op.consent = std::move(*consent);
      }
      break;
    }
    case FleetOpKind::checkpoint: {
      auto v = in.take();
      if (!v) return Fail("fleet op: checkpoint missing k");
      auto k = number_of(*v);
      if (!k) return Fail("fleet op: bad k (u)");
      op.k = *k;
      v = in.take();
      if (!v) return Fail("fleet op: checkpoint missing commit");
      auto commit = need32(*v, Kind::hb, "commit", "hb32");
      if (!commit) return Fail(commit.error());
      op.commit = *commit;
      v = in.take();
      if (!v) return Fail("fleet op: checkpoint missing fanout epoch");
      auto epoch = number_of(*v);
      if (!epoch) return Fail("fleet op: bad fanout epoch (u)");
      op.fanout_epoch = *epoch;
      break;
    }
    case FleetOpKind::declare: {
      if (auto b = next_ge()) {
        auto bundle = read_bundle(*b);
        if (!bundle) return Fail(bundle.error());
        op.bundle = std::move(*bundle);
      }
      break;
    }
    case FleetOpKind::lock:
    case FleetOpKind::unlock:
      break;
  }

  // A single value left over at the end is ignored.
  while (in.peek()) {
    const ValueView first = *in.take();
    auto second = in.take();
    if (!second) break;
    auto scheme = byte_of(first);
    if (!scheme) return Fail("fleet egg: bad scheme");
    auto sig = ge_of(*second);
    if (!sig) return Fail("fleet egg: bad sig");
    op.eggs.push_back(qxd::Egg{*scheme, base::Bytes(sig->begin(), sig->end())});
  }
  return op;
}

}  // namespace

std::expected<FleetOp, std::string> decode_fleet_op(qxd::ValueCursor values) {
  ValueStream in(values);
  return decode_stream(in);
}

std::expected<FleetOp, std::string> decode_fleet_op(std::span<const qxd::QxdType> values) {
  // Written out and read back in place, by the one decoder.
  base::Bytes bytes;
  for (const qxd::QxdType& v : values) v.encode_into(bytes);
  return decode_fleet_op(qxd::ValueCursor(bytes, 0, bytes.size()));
}

}  // namespace zemk
