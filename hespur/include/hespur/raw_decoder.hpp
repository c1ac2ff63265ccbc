#pragma once
// The camera raw decoder seen by the reader: a decode of the whole file's bytes
// to integer samples, or only its description. `libraw_decoder()` is the one the
// program uses; tests and the fuzz harness put their own in its place.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "hespur/raw_image.hpp"

namespace hespur {

struct BlackRational {
  std::int64_t numerator = 0;
  std::int64_t denominator = 1;
};

struct DecodedRaw {
  std::uint64_t width = 0, height = 0;
  std::uint16_t components = 1;  // per pixel
  bool floating = false;         // the decoder produced float samples (none are kept)
  std::uint16_t cfa_cols = 0, cfa_rows = 0;
  std::vector<std::uint8_t> cfa_pattern;  // colour index per tile cell, row by row
  std::vector<BlackRational> blacks;
  std::vector<std::uint32_t> whites;
  std::optional<CropRect> crop;
  std::vector<std::uint16_t> samples;  // empty for a description
};

class RawDecoder {
 public:
  virtual ~RawDecoder() = default;
  // The name that begins the decoder's lines on standard error.
  virtual std::string_view name() const = 0;
  // The samples and description of the raw in `file`; the decoder's error text on failure.
  virtual std::expected<DecodedRaw, std::string> decode(base::ByteView file) const = 0;
  // The description alone, without unpacking any pixel data.
  virtual std::optional<DecodedRaw> describe(base::ByteView file) const = 0;
};

// libraw, through its buffer interface, refusing pictures over the size caps before
// it unpacks them.
const RawDecoder& libraw_decoder();

}  // namespace hespur
