#pragma once
// The waveform summary stored beside a kept recording: a Qxd document with one
// section "wave_env" (rate, spb, bins, pk, and env as a [4, bins] tensor of
// bytes). Stored summaries may come from a sibling: the reader checks every count
// against the bytes.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "qorvat/wave/wave_env.hpp"

namespace qorvat::wave {

// The document's bytes, or the document builder's error.
std::expected<base::Bytes, std::string> encode_wave_env(std::uint32_t shift, const std::array<std::uint64_t, 4>& pk,
                                                        std::uint64_t bins, base::ByteView env);

// The summary in a stored document whose header verifies, or none when anything
// is missing, misnamed or inconsistent.
std::optional<WaveEnv> parse_wave_env(base::ByteView document);

}  // namespace qorvat::wave
