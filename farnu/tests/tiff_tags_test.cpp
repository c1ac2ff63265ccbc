/*
 * Checks the reading of TIFF directories and tag values, the search for an orientation in a
 * directory held in memory, and the making of a profile entry from a camera matrix. TiffBuilder
 * lays out a small file, entry_of fetches one entry from it, and the value readers then interpret
 * that entry against the same bytes. The byte order given to the builder must also be given to the
 * readers, and most layouts are tried in both orders. Truncated, oversized and mistyped entries
 * must end in an error or an empty result.
 */
#include <gtest/gtest.h>

#include <array>

#include "farnu/bytes_file.hpp"
#include "farnu/camera_matrix.hpp"
#include "farnu/tiff_tags.hpp"
#include "tiff_builder.hpp"

namespace farnu {
namespace {

using testing::TiffBuilder;

// A file in memory that remembers the longest read asked of it.
class WatchedFile final : public qxd::PositionedFile {
 public:
  explicit WatchedFile(base::Bytes bytes) : bytes_(std::move(bytes)), inner_(bytes_) {}
  std::optional<std::uint64_t> size() const override { return inner_.size(); }
  std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset,
                                                      std::span<std::uint8_t> into) const override {
    // Records the length requested, not the length delivered, so even a read that fails leaves its
    // mark.
    longest = std::max<std::size_t>(longest, into.size());
    return inner_.read_at(offset, into);
  }
  // Mutable because read_at is const in the interface.
  mutable std::size_t longest = 0;

 private:
  // Members are initialized in the order declared, and inner_ is built from bytes_, so bytes_ must
  // stay first.
  base::Bytes bytes_;
  BytesFile inner_;
};

// IfdEntry of `tag` from IFD0 of a built file.
IfdEntry entry_of(const base::Bytes& file, bool be, std::uint16_t tag) {
  BytesFile f(file);
  // Bytes 4 to 7 of the header hold the offset of the first directory.
  const std::uint32_t ifd0 = tiff_u32(file.data() + 4, be);
  const std::uint16_t wanted[] = {tag};
  auto entries = read_ifd_entries(f, ifd0, be, wanted);
  EXPECT_TRUE(entries.has_value());
  EXPECT_EQ(entries->size(), 1u);
  // An empty entry is returned when the tag is not found, because front() on an empty list is
  // undefined.
  return entries->empty() ? IfdEntry{} : entries->front();
}

TEST(TiffTags, DirectoryKeepsWantedEntriesInFileOrder) {
  for (bool be : {false, true}) {
    SCOPED_TRACE(be ? "big-endian" : "little-endian");
    TiffBuilder t(be);
    t.short1(TiffBuilder::ifd0, 274, 6);
    t.ascii(TiffBuilder::ifd0, 271, "Maker");
    t.long1(TiffBuilder::ifd0, 256, 4000);
    t.short1(TiffBuilder::ifd0, 274, 3);
    const base::Bytes file = t.build();
    BytesFile f(file);
    const std::uint16_t wanted[] = {274, 256};
    auto entries = read_ifd_entries(f, 8, be, wanted);
    ASSERT_TRUE(entries.has_value());
    // Tag 271 is dropped, and both entries of tag 274 are kept in file order, not in the order of
    // the wanted list.
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].tag, 274);
    // The header takes 8 bytes and the entry count 2, so the first entry starts at 10. Entries are
    // 12 bytes each, which puts the third at 10 + 24.
    EXPECT_EQ((*entries)[0].entry_offset, 10u);
    EXPECT_EQ((*entries)[1].tag, 256);
    EXPECT_EQ((*entries)[1].offset(be), 4000u);
    EXPECT_EQ((*entries)[1].entry_offset, 10u + 24);
    EXPECT_EQ((*entries)[2].type, 3);
    EXPECT_EQ(tiff_u16((*entries)[2].value.data(), be), 3);
  }
}

TEST(TiffTags, UnreadableDirectoriesAreTheReadError) {
  TiffBuilder t(false);
  t.short1(TiffBuilder::ifd0, 274, 1);
  base::Bytes file = t.build();
  const std::uint16_t wanted[] = {274};
  BytesFile whole(file);
  auto past = read_ifd_entries(whole, 5000, false, wanted);
  ASSERT_FALSE(past.has_value());
  EXPECT_EQ(past.error(), "read at 5000: failed to fill whole buffer");
  // The 15 bytes are the header, the count and 5 bytes of the entry. The count can be read, so the
  // error names offset 10, where the entry begins.
  const base::Bytes cut(file.begin(), file.begin() + 15);  // the count says one entry of 12 bytes
  BytesFile short_file(cut);
  auto entries = read_ifd_entries(short_file, 8, false, wanted);
  ASSERT_FALSE(entries.has_value());
  EXPECT_EQ(entries.error(), "read at 10: failed to fill whole buffer");
  // A count of zero is a valid directory with nothing in it, not an error.
  const base::Bytes empty_dir = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
  BytesFile none(empty_dir);
  EXPECT_EQ(read_ifd_entries(none, 8, false, wanted)->size(), 0u);
}

TEST(TiffTags, TextValues) {
  for (bool be : {false, true}) {
    SCOPED_TRACE(be ? "big-endian" : "little-endian");
    TiffBuilder t(be);
    // Blanks at both ends and the closing zeros are removed from the text. At ten bytes the value
    // does not fit the 4-byte field and is stored after the directory.
    t.bytes(TiffBuilder::ifd0, 271, 2, base::Bytes{' ', ' ', 'N', 'i', 'k', 'o', 'n', ' ', 0, 0});
    t.bytes(TiffBuilder::ifd0, 272, 2, base::Bytes{'Z', '6', 0, 0});  // inline: never read at "offset" Z6
    t.bytes(TiffBuilder::ifd0, 273, 1, base::Bytes{'s', 'i', 'g', 0xFF, 0});
    t.add_raw(TiffBuilder::ifd0, 305, 2, 0, 8);
    t.bytes(TiffBuilder::ifd0, 306, 3, base::Bytes{'1', '2', '3', '4', '5', '6'});
    const base::Bytes file = t.build();
    BytesFile f(file);
    EXPECT_EQ(read_tag_ascii(entry_of(file, be, 271), f, be), "Nikon");
    EXPECT_EQ(read_tag_ascii(entry_of(file, be, 272), f, be), "Z6");
    EXPECT_EQ(read_tag_ascii(entry_of(file, be, 273), f, be), std::nullopt);  // BYTE is not ASCII
    // The text reader accepts the BYTE type that the ASCII reader refuses, and replaces the
    // invalid byte 0xFF with U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(read_tag_text(entry_of(file, be, 273), f, be), "sig\xEF\xBF\xBD");
    EXPECT_EQ(read_tag_ascii(entry_of(file, be, 305), f, be), std::nullopt);  // count 0
    EXPECT_EQ(read_tag_bytes(entry_of(file, be, 306), f, be), std::nullopt);  // SHORT
    EXPECT_EQ(read_tag_bytes(entry_of(file, be, 273), f, be), (base::Bytes{'s', 'i', 'g', 0xFF, 0}));
  }
}

TEST(TiffTags, ACountPastTheFileAllocatesNothing) {
  TiffBuilder t(true);
  t.add_raw(TiffBuilder::ifd0, 700, 7, 0xFFFFFFFFu, 8);
  const base::Bytes file = t.build();
  ASSERT_LT(file.size(), 100u);
  WatchedFile f(file);
  // entry_of opens its own view of the file, so the watched one sees only the reads made by
  // read_tag_bytes.
  const IfdEntry e = entry_of(file, true, 700);
  EXPECT_EQ(read_tag_bytes(e, f, true), std::nullopt);
  // Zero means the count was rejected before any read was tried, and so before a buffer of that
  // size was passed.
  EXPECT_EQ(f.longest, 0u);
}

TEST(TiffTags, GpsCoordinates) {
  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parts;
    double degrees;
  };
  // The parts are degrees, minutes and seconds: 35 + 30 / 60 = 35.5 and 35 + 36 / 3600 = 35.01. A
  // part of 0/0 counts as 0 instead of spoiling the sum.
  const Case cases[] = {
      {{{35, 1}, {30, 1}, {0, 0}}, 35.5},
      {{{35, 1}, {0, 0}, {36, 1}}, 35.01},
      {{{10, 1}, {30, 1}, {0, 1}}, 10.5},
      {{{0, 0}, {0, 0}, {0, 0}}, 0.0},
  };
  for (bool be : {false, true}) {
    for (const auto& c : cases) {
      TiffBuilder t(be);
      t.rationals(TiffBuilder::ifd0, 2, 5, c.parts);
      const base::Bytes file = t.build();
      BytesFile f(file);
      auto d = read_gps_coordinate(entry_of(file, be, 2), f, be);
      ASSERT_TRUE(d.has_value());
      EXPECT_NEAR(*d, c.degrees, 1e-12);
    }
  }
  TiffBuilder two(false);
  // A coordinate needs three rationals; two give no value.
  two.rationals(TiffBuilder::ifd0, 2, 5, {{1, 1}, {2, 1}});
  const base::Bytes file = two.build();
  BytesFile f(file);
  EXPECT_EQ(read_gps_coordinate(entry_of(file, false, 2), f, false), std::nullopt);
}

// An IFD held in memory whose entries are given as (tag, type, first SHORT).
base::Bytes directory_bytes(bool little, const std::vector<std::array<std::uint16_t, 3>>& entries,
                            std::size_t cut_last = 0) {
  TiffBuilder t(!little);
  for (const auto& e : entries) t.add(TiffBuilder::ifd0, e[0], e[1], 1, t.u16(e[2]));
  base::Bytes b = t.build();
  // Keeps the header, the count and the entries, and drops the link to the next directory. Each
  // value is two bytes and sits inside its entry, so nothing else is lost; cut_last then shortens
  // the last entry.
  b.resize(8 + 2 + 12 * entries.size() - cut_last);
  return b;
}

TEST(TiffTags, ExifOrientationInADirectoryInMemory) {
  for (bool little : {false, true}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    auto dir = directory_bytes(little, {{256, 3, 10}, {274, 4, 5}, {274, 3, 6}, {274, 3, 8}});
    EntryRange range{.next = 0, .end = 4};
    // Entry 0 has another tag and entry 1 has type 4 instead of SHORT, so the match is entry 2.
    // The range is moved to 3, just past it, and the next call resumes there and finds 8.
    EXPECT_EQ(find_exif_orientation(range, 8, dir, little), 6);
    EXPECT_EQ(range.next, 3u);
    EXPECT_EQ(find_exif_orientation(range, 8, dir, little), 8);
    EXPECT_EQ(find_exif_orientation(range, 8, dir, little), std::nullopt);

    // The last entry cut short still leaves the earlier one found; the cut one is skipped.
    auto cut = directory_bytes(little, {{274, 3, 3}, {274, 3, 7}}, 5);
    EntryRange two{.next = 0, .end = 2};
    EXPECT_EQ(find_exif_orientation(two, 8, cut, little), 3);
    EXPECT_EQ(find_exif_orientation(two, 8, cut, little), std::nullopt);

    // A range far past the bytes ends without reading.
    EntryRange huge{.next = 0, .end = SIZE_MAX};
    // The search must stop where the bytes end, not where the range does; counting up to SIZE_MAX
    // would practically not finish.
    EXPECT_EQ(find_exif_orientation(huge, 8, directory_bytes(little, {{1, 3, 1}}), little), std::nullopt);
  }
}

TEST(CameraMatrix, EntryTakesCameraValuesToTheWorkingSpace) {
  const Mat3 identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  auto e = profile_entry_from_camera_matrix(identity, 21, "dng:ColorMatrix1");
  ASSERT_TRUE(e.has_value());
  // The inverse of the identity is the identity, so the entry must equal kXyzToQxdRgb exactly,
  // without a tolerance.
  EXPECT_EQ(e->matrix, (qxd::Matrix3{kXyzToQxdRgb[0], kXyzToQxdRgb[1], kXyzToQxdRgb[2], kXyzToQxdRgb[3],
                                     kXyzToQxdRgb[4], kXyzToQxdRgb[5], kXyzToQxdRgb[6], kXyzToQxdRgb[7],
                                     kXyzToQxdRgb[8]}));
  EXPECT_EQ(e->source, "dng:ColorMatrix1");
  EXPECT_EQ(e->illuminant, 21);
  EXPECT_EQ(e->tier, qxd::ProfileTier::model);
  EXPECT_EQ(e->idt_class, qxd::IdtClass::absolute);
  EXPECT_EQ(e->transfer, qxd::TransferCurve::linear);

  // M · (entry⁻¹ applied) round trip: entry · M = kXyzToQxdRgb.
  const Mat3 m = {0.9f, 0.1f, -0.05f, -0.3f, 1.2f, 0.1f, 0.02f, -0.1f, 0.7f};
  auto f = profile_entry_from_camera_matrix(m, 17, "x");
  ASSERT_TRUE(f.has_value());
  Mat3 entry{};
  std::copy(f->matrix.begin(), f->matrix.end(), entry.begin());
  const Mat3 back = mat3_mul(entry, m);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(back[i], kXyzToQxdRgb[i], 1e-5);

  // A row of zeros makes the determinant 0, so there is no inverse. The diagonal of 1e-5 below has
  // one in theory, but its determinant is about 1e-15 and it is refused as well.
  EXPECT_EQ(profile_entry_from_camera_matrix({1, 2, 3, 0, 0, 0, 4, 5, 6}, 21, "zero row"), std::nullopt);
  EXPECT_EQ(profile_entry_from_camera_matrix({1e-5f, 0, 0, 0, 1e-5f, 0, 0, 0, 1e-5f}, 21, "tiny"), std::nullopt);
}

}  // namespace
}  // namespace farnu
