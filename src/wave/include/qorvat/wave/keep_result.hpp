#pragma once
// What the keep worker answers for each finished call recording: whose call it
// was, the call's time base, and the kept blob with its waveform summary, or that
// it was not kept.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qorvat::wave {

// A stored waveform summary blob.
struct KeptSummary {
  std::array<std::uint8_t, 32> hash{};
  std::uint64_t size = 0;
  friend bool operator==(const KeptSummary&, const KeptSummary&) = default;
};

struct KeepResult {
  std::array<std::uint8_t, 32> contact_key{};  // the friend's party key
  std::int64_t time_base = 0;                  // OrvenTime ticks; the rows use base + 1 to + 3
  std::array<std::uint8_t, 32> blob_hash{};
  std::uint64_t size = 0;
  bool kept = false;
  std::optional<std::string> text;  // only with a kept recording
  std::uint32_t seconds = 0;  // the recording's steps ÷ 100
  std::optional<KeptSummary> summary;  // only with a kept recording, when its summary was stored
  // The id of the call's spool record, released once the result is taken in
  // unless the spool was left for a later run to keep.
  std::array<std::uint8_t, 8> spool_id{};
  // The vault refused the recording: the spool file stays, and so must its
  // register entry, for the next start to keep it.
  bool spool_left = false;
};

// The keep worker's in-flight marker when no keep is running.
inline constexpr std::uint8_t kNoKeepPending = 255;

}  // namespace qorvat::wave
