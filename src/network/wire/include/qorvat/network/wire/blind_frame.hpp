#pragma once
// Blind deposits on the wire: a device leaves a small opaque blob with a friend's
// device ("blind_put"), the holder confirms it once it is on disk ("blind_ack"),
// and the depositor later asks for it ("blind_get") and is served it or told that
// none is held ("blind_srv"). Each frame is a signed peer frame with one section
// named after it: "tok" (hg, the conversation token), "rid" (hb, the request id),
// "found" (u, 0 or 1) and "blob" (a byte tensor) where the frame carries them.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qorvat/network/wire/envelope.hpp"
#include "qorvat/network/wire/frame_signer.hpp"

namespace qorvat::network::wire {

enum class BlindKind : std::uint8_t { BlindPut, BlindAck, BlindGet, BlindSrv };

// "blind_put", "blind_ack", "blind_get" or "blind_srv".
std::string_view blind_section_name(BlindKind kind);

struct BlindFrame {
  BlindKind kind = BlindKind::BlindPut;
  Key32 tok{};
  Key32 rid{};
  bool found = true;  // false only for a "found" that reads as the number 0
  base::Bytes blob;   // empty when the frame has none
  std::int64_t time = 0;  // the header's creation time
  Key32 sender{};         // the key that signed the frame

  friend bool operator==(const BlindFrame&, const BlindFrame&) = default;
};

// The frame's record, or nothing for any failure: a frame that does not verify,
// that no key signed, of another section, or without a valid "tok" or "rid".
std::optional<BlindFrame> parse_blind_frame(base::ByteView doc);

// The signed frame of `kind`: "found" only when a flag is given, "blob" only
// when a blob is given; the header carries the creation time (now, e6) and the
// signer's key.
std::expected<base::Bytes, std::string> build_blind_frame(BlindKind kind, const Key32& tok, const Key32& rid,
                                                          std::optional<base::ByteView> blob,
                                                          std::optional<bool> found, const FrameSigner& signer,
                                                          base::Clock& clock = base::system_clock());

}  // namespace qorvat::network::wire
