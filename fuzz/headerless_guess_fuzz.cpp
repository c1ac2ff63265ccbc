// The headerless guess on any bytes (at most 256 KiB): every read stays inside the
// input, a guessed picture holds exactly its three planes of 16-bit samples within
// the input's pixels, a refusal is one of the guess's messages, and the same bytes
// give the same answer twice.

#include <bit>
#include <cmath>

#include "farnu/headerless.hpp"
#include "harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const base::ByteView bytes = in.take(std::size_t{256} << 10);
  auto doc = farnu::guess_headerless_layout(bytes);
  if (!doc) {
    const std::string& e = doc.error();
    fuzz::check(e.ends_with(" bytes: too few to guess a layout") || e.ends_with(" pixels: no width to vote on"),
                "a refusal is one of the guess's messages", e);
    fuzz::check(!farnu::guess_headerless_layout(bytes), "a refusal is refused again");
    return 0;
  }
  fuzz::check(doc->capture && doc->capture->make == "headerless", "the make is headerless");
  fuzz::check(doc->planes.size() == 1, "one plane");
  const auto& plane = doc->planes[0];
  const auto& tensor = std::get<qxd::BitPackedTensor>(plane.samples);
  fuzz::check(plane.width >= 1 && plane.height >= 1, "a picture of at least one pixel");
  fuzz::check(plane.width * plane.height <= bytes.size(), "no more pixels than the input's bytes");
  fuzz::check(tensor.bit_depth == 16 && tensor.shape == qxd::Shape64{3, plane.height, plane.width} &&
                  tensor.data.size() == 6 * plane.width * plane.height,
              "three planes of 16-bit samples");
  fuzz::check(plane.depth == 8 || plane.depth == 16 || plane.depth == 32, "the encoding's depth");
  auto again = farnu::guess_headerless_layout(bytes);
  fuzz::check(again && *again == *doc, "the same bytes give the same picture");
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  // A 2×2 mosaic of 16-bit little-endian samples, 64 × 32.
  base::Bytes mosaic;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int colour = (y % 2) * 2 + x % 2;
      const auto v = static_cast<std::uint16_t>(4000 + 3000 * colour + 500 * std::sin(0.4 * x) + 5 * y);
      mosaic.push_back(static_cast<std::uint8_t>(v));
      mosaic.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  }
  out.push_back({"mosaic16le", mosaic});
  base::Bytes grey;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 50; ++x) grey.push_back(static_cast<std::uint8_t>(100 + 60 * std::sin(0.25 * x) + y));
  }
  out.push_back({"grey8", grey});
  base::Bytes floats;
  for (int i = 0; i < 900; ++i) {
    const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(0.5 + 0.3 * std::sin(0.2 * (i % 30)) + 0.01 * (i / 30)));
    for (int k = 3; k >= 0; --k) floats.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
  }
  out.push_back({"float-be", floats});
  out.push_back({"flat", base::Bytes(500, 0x7F)});
  out.push_back({"twenty-one", base::Bytes{1, 9, 2, 8, 3, 7, 4, 6, 5, 5, 6, 4, 7, 3, 8, 2, 9, 1, 0, 0, 1}});
  return out;
}

}  // namespace fuzz
