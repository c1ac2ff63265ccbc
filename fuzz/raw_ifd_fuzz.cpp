// The raw reader's TIFF path on any bytes: the directory walk, the values at
// offsets and the direct strip read never read outside the input, never claim
// more than it holds, and a record that comes back keeps its sample count; a
// mosaic that comes back imports or is refused with its reason.

#include "harness.hpp"
#include "hespur/camera_raw.hpp"
#include "hespur/raw_import.hpp"
#include "hespur/tests/tiff_writer.hpp"

namespace {

// The decoder is libraw's affair, not this harness's: it always refuses.
class Refusing final : public hespur::RawDecoder {
 public:
  std::string_view name() const override { return "fuzz"; }
  std::expected<hespur::DecodedRaw, std::string> decode(base::ByteView) const override {
    return std::unexpected(std::string("refused"));
  }
  std::optional<hespur::DecodedRaw> describe(base::ByteView) const override { return std::nullopt; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  const base::ByteView rest = in.rest();
  if (mode & 1) {
    // One directory's entries alone, in either byte order.
    const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(rest.size() / 12, 0xFFFF));
    auto ifd = hespur::read_raw_ifd(count, rest, hespur::RawImage{}, mode & 2);
    fuzz::check(ifd.meta.cfa_pattern.size() <= 4, "an inline pattern holds at most four cells");
    return 0;
  }
  const hespur::MemorySource source(rest);
  const Refusing decoder;
  auto raw = hespur::read_tiff_raw(source, "input", decoder);
  if (raw) {
    std::uint64_t want = 0;
    const bool fits = !__builtin_mul_overflow(raw->width, raw->height, &want) &&
                      !__builtin_mul_overflow(want, raw->rgb ? 3 : 1, &want);
    fuzz::check(fits && raw->samples.size() == want, "the samples fill width × height");
    fuzz::check(raw->samples.size() <= std::uint64_t{rest.size()} * 8, "no more samples than the input's bits");
    if (!raw->rgb) {
      // What import makes of the mosaic: a refusal naming the tile or the count, or its plane.
      auto doc = hespur::raw_mosaic_document(*raw, nullptr);
      if (!doc) {
        fuzz::check(doc.error().starts_with("CFA tile ") || doc.error().starts_with("mosaic pixel count "),
                    "an import refusal names the tile or the count", doc.error());
      } else {
        const auto& tensor = std::get<qxd::BitPackedTensor>(doc->planes.at(0).samples);
        fuzz::check(tensor.shape == qxd::Shape64{raw->height, raw->width}, "the plane holds the mosaic");
        fuzz::check(doc->planes[0].channels.size() == doc->planes[0].black.size(), "a level per channel");
      }
    }
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using hespur::testing::TiffIfd;
  using hespur::testing::TiffWriter;
  auto with_mode = [](std::uint8_t mode, const base::Bytes& rest) {
    base::Bytes b{mode};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
  };
  std::vector<Seed> out;
  for (bool be : {false, true}) {
    hespur::testing::DngSpec spec;
    spec.big_endian = be;
    spec.samples.assign(spec.width * spec.height, 700);
    out.push_back({be ? "dng-be" : "dng-le", with_mode(0, hespur::testing::make_dng(spec))});
    const TiffWriter w(be);
    TiffIfd packed;
    packed.entries = {w.longs(256, {2}), w.longs(257, {1}), w.shorts(258, {12}), w.shorts(259, {1}),
                      w.shorts(262, {32803})};
    packed.strips.push_back({0xAB, 0xCD, 0xEF});
    out.push_back({be ? "packed12-be" : "packed12-le", with_mode(0, w.write(packed))});
  }
  const TiffWriter w(false);
  TiffIfd entries;
  entries.entries = {w.longs(254, {0}), w.shorts(33421, {2, 2}), w.bytes(33422, {0, 1, 1, 2})};
  auto file = w.write(entries);
  out.push_back({"entries", with_mode(1, base::Bytes(file.begin() + 10, file.end()))});
  return out;
}

}  // namespace fuzz
