/*
 * Writes and reads the binary fanout frame: magic, version, revision, fingerprint, publisher, a
 * length-prefixed epoch bundle, then a counted list of wraps, with integers big-endian. The
 * encoder and decoder must keep the same field order, as nothing but position identifies a field.
 * Decoding judges shape only; whether publisher, revision and bundle are acceptable is decided
 * later by open_fanout.
 */
#include <algorithm>

#include "zemk/fanout.hpp"

namespace zemk {
namespace {

constexpr std::array<std::uint8_t, 3> kMagic = {'Q', 'F', 'O'};
constexpr std::string_view kTruncated = "fanout: truncated";

// The caller must pass at least 32 bytes; the decoder does so by handing over only successful
// 32-byte takes.
Key32 key_at(base::ByteView b) {
  Key32 k;
  std::copy_n(b.begin(), 32, k.begin());
  return k;
}

}  // namespace

base::Bytes encode_fanout_frame(std::uint64_t revision, const Key32& fingerprint, const Key32& publisher,
                                std::span<const SchemeEntry> epoch_bundle, std::span<const FanoutWrap> wraps) {
  const base::Bytes bundle = encode_sig_list_u16(epoch_bundle);
  base::ByteWriter w;
  w.bytes(kMagic).u8(kFanoutVersion).u64_be(revision).bytes(fingerprint).bytes(publisher);
  w.u16_be(static_cast<std::uint16_t>(bundle.size())).bytes(bundle);
  w.u32_be(static_cast<std::uint32_t>(wraps.size()));
  for (const FanoutWrap& wrap : wraps) {
    // A wrap has 68 bytes around its sealed part (32 + 32 + 4), so one with 48 sealed bytes takes
    // 116.
    w.bytes(wrap.ephemeral).bytes(wrap.check).u32_be(static_cast<std::uint32_t>(wrap.sealed.size())).bytes(wrap.sealed);
  }
  return w.take();
}

std::expected<Fanout, std::string> decode_fanout_frame(base::ByteView frame) {
  auto fail = [](std::string_view text) { return std::unexpected(std::string(text)); };
  // The magic comparison below reads three bytes, so shorter input must leave first.
  if (frame.size() <= 2) return fail(kTruncated);
  if (!std::equal(kMagic.begin(), kMagic.end(), frame.begin())) return fail("fanout: bad magic");
  if (frame.size() == 3) return fail(kTruncated);
  if (frame[3] != kFanoutVersion) return fail("fanout: version mismatch");
  // Magic, version, revision and fingerprint end at 4 + 8 + 32 = 44, which is why the next two
  // reads are dereferenced unchecked. From the publisher on, each read is tested.
  if (frame.size() < 44) return fail(kTruncated);

  base::ByteReader r(frame);
  (void)r.skip(4);
  const std::uint64_t revision = *r.u64_be();
  const Key32 fingerprint = key_at(*r.take(32));
  auto publisher = r.take(32);
  if (!publisher) return fail(kTruncated);
  auto bundle_length = r.u16_be();
  if (!bundle_length) return fail(kTruncated);
  auto bundle_bytes = r.take(*bundle_length);
  if (!bundle_bytes) return fail(kTruncated);
  auto bundle = parse_key_bundle(*bundle_bytes);
  if (!bundle) return std::unexpected("fanout: epoch bundle: " + bundle.error());
  Fanout out{revision, fingerprint, key_at(*publisher), std::move(*bundle), {}};

  auto count = r.u32_be();
  if (!count) return fail(kTruncated);
  // The count comes from the frame itself, so it is bounded before it sizes the reservation.
  if (*count > kMaxFanoutWraps) return fail("fanout: implausible wrap count");
  out.wraps.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    FanoutWrap wrap;
    auto ephemeral = r.take(32);
    if (!ephemeral) return fail(kTruncated);
    auto check = r.take(32);
    if (!check) return fail(kTruncated);
    auto sealed_length = r.u32_be();
    if (!sealed_length) return fail(kTruncated);
    auto sealed = r.take(*sealed_length);
    if (!sealed) return fail(kTruncated);
    wrap.ephemeral = key_at(*ephemeral);
    wrap.check = key_at(*check);
    wrap.sealed.assign(sealed->begin(), sealed->end());
    out.wraps.push_back(std::move(wrap));
  }
  return out;
}

}  // namespace zemk
