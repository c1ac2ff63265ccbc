// TIFF and DNG files from outside: the walk of IFD0, Exif and GPS over the input
// as a file, the directory and tag readers, the Exif orientation of the input as
// an Exif block and as a directory in memory, and the input as XMP number rows
// and a hexadecimal hash. Nothing may read past the input or allocate more than
// it holds; what the walk keeps is never longer than the file.

#include "farnu/bytes_file.hpp"
#include "farnu/orientation.hpp"
#include "farnu/tests/tiff_builder.hpp"
#include "farnu/tiff_tags.hpp"
#include "farnu/tiff_walk.hpp"
#include "farnu/xmp_values.hpp"
#include "harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView bytes(data, size);
  const farnu::BytesFile file(bytes);
  if (auto walk = farnu::read_tiff_characterization(file)) {
    if (walk->icc_profile) {
      fuzz::check(walk->icc_profile->size() >= 5 && walk->icc_profile->size() <= size, "the ICC fits the file");
    }
    if (walk->xmp) fuzz::check(walk->xmp->size() <= size, "the XMP fits the file");
  }
  if (size >= 8) {
    const bool be = bytes[0] == 'M';
    const std::uint16_t wanted[] = {274, 700, 50936, 2, 4};
    if (auto entries = farnu::read_ifd_entries(file, farnu::tiff_u32(bytes.data() + 4, be), be, wanted)) {
      for (const auto& e : *entries) {
        if (auto b = farnu::read_tag_bytes(e, file, be)) fuzz::check(b->size() == e.count, "a value is its count");
        (void)farnu::read_tag_ascii(e, file, be);
        (void)farnu::read_gps_coordinate(e, file, be);
      }
    }
  }
  if (auto o = farnu::exif_orientation(bytes)) (void)farnu::orientation_view_transform(*o);
  if (size >= 8) {
    const bool le = bytes[0] == 'I';
    const std::uint64_t dir = farnu::tiff_u32(bytes.data() + 4, !le);
    farnu::EntryRange range{0, size / 12};
    std::size_t found = 0;
    while (farnu::find_exif_orientation(range, dir, bytes, le)) {
      fuzz::check(++found <= size / 12, "each entry is found once");
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  farnu::NumberRows rows{text, ';'};
  std::size_t row_count = 0;
  for (auto row = farnu::next_number_row(rows); row && *row; row = farnu::next_number_row(rows)) {
    fuzz::check(++row_count <= size + 1, "the rows end");
  }
  (void)farnu::parse_hex32(text);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using farnu::testing::TiffBuilder;
  std::vector<Seed> out;
  for (bool be : {false, true}) {
    TiffBuilder t(be);
    t.short1(TiffBuilder::ifd0, 274, 6);
    t.ascii(TiffBuilder::ifd0, 50936, "Profile");
    t.bytes(TiffBuilder::ifd0, 34675, 7, base::Bytes(40, 7));
    const std::string_view xmp = "<x dravimol:IdtTier=\"model\"/>";
    t.bytes(TiffBuilder::ifd0, 700, 7, base::Bytes(xmp.begin(), xmp.end()));
    t.add(TiffBuilder::ifd0, 50730, 10, 1, base::Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2});
    t.rationals(TiffBuilder::exif, 33434, 5, {{1, 250}});
    t.short1(TiffBuilder::exif, 34855, 400);
    t.ascii(TiffBuilder::exif, 36867, "2024:05:06 07:08:09");
    t.ascii(TiffBuilder::gps, 1, "S");
    t.rationals(TiffBuilder::gps, 2, 5, {{10, 1}, {30, 1}, {0, 1}});
    t.ascii(TiffBuilder::gps, 3, "W");
    t.rationals(TiffBuilder::gps, 4, 5, {{20, 1}, {15, 1}, {0, 0}});
    t.add(TiffBuilder::gps, 5, 1, 1, base::Bytes{1});
    t.rationals(TiffBuilder::gps, 6, 5, {{100, 2}});
    out.push_back({be ? "walk-be" : "walk-le", t.build()});
  }
  TiffBuilder huge(false);
  huge.add_raw(TiffBuilder::ifd0, 700, 7, 0xFFFFFFFFu, 8);
  out.push_back({"count-past-end", huge.build()});
  return out;
}

}  // namespace fuzz
