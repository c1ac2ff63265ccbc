/*
 * Exercises a spool file on disk: eight bytes of register length, the register document, then one
 * slot per piece of the transfer. Nothing records which slots have been written; that is read from
 * the slots themselves, where a fresh file holds zeros. The tests create a spool, fill some slots,
 * close it and open it again, which has to give the same register, layout and missing slots.
 * Others damage the length, the document or the file size and expect the spool to reopen as
 * nothing. The last test puts open spools into a table and checks the counts.
 */
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "base/testing/sandbox.hpp"
#include "qorvat/storage/spool.hpp"
#include "qxd/builder.hpp"

namespace qorvat::storage {
namespace {

namespace fs = std::filesystem;

Hash32 filled32(std::uint8_t v) {
  Hash32 h;
  h.fill(v);
  return h;
}

// Equal arguments give equal registers, which the reopening test relies on when it compares what
// was read with a new transfer().
SpoolRegister transfer(std::uint64_t size, std::uint32_t csz = 262'144, std::uint32_t ovh = 40) {
  return SpoolRegister{"photos.zip", filled32(0xAB), size, csz, ovh, filled32(0xF0)};
}

// Writes the slot in full, as a partly written one could still hold a zero window. For the same
// reason byte must not be zero if the slot is to count as filled.
void fill_slot(int fd, const SpoolLayout& layout, std::size_t i, std::uint8_t byte = 0x5A) {
  base::Bytes bytes(layout.sizes[i], byte);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(layout.offsets[i])),
            static_cast<ssize_t>(bytes.size()));
}

class Spool : public base::testing::SandboxTest {
 protected:
  fs::path path() const { return root() / "runtime" / "t.spool"; }

  // Decoding has three outcomes: a spool, nothing, or an error. An error fails the test here, so
  // EXPECT_FALSE(reopen()) means that there was no spool and no error either.
  std::optional<OpenSpool> reopen() {
    auto r = decode_spool_register(path());
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? std::move(*r) : std::nullopt;
  }
  void write_register(base::ByteView doc, std::uint64_t slots_bytes) {
    base::UniqueFd fd(::open(path().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600));
    std::uint8_t l[8];
    base::store_u64_le(l, doc.size());
    ASSERT_EQ(::pwrite(fd.get(), l, 8, 0), 8);
    ASSERT_EQ(::pwrite(fd.get(), doc.data(), doc.size(), 8), static_cast<ssize_t>(doc.size()));
    // Extends the file with zeros, so the slots exist but are unfilled. slots_bytes has to match
    // the sizes in the register, or the file reopens as nothing.
    ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(8 + doc.size() + slots_bytes)), 0);
  }
};

TEST_F(Spool, SlotsFollowTheRegisterSizedForPieceAndOverhead) {
  auto made = encode_spool_register(path(), transfer(600'000));
  ASSERT_TRUE(made) << made.error();
  // 600,000 bytes are two pieces of 262,144 and a rest of 75,712; each slot adds the 40 bytes of
  // overhead.
  EXPECT_EQ(made->layout.sizes, (std::vector<std::uint64_t>{262'184, 262'184, 75'752}));
  base::UniqueFd fd(::open(path().c_str(), O_RDONLY));
  std::uint8_t l[8];
  ASSERT_EQ(::pread(fd.get(), l, 8, 0), 8);
  // Taken from the length stored in the file, as a check on the layout that does not use the
  // layout's own numbers.
  const std::uint64_t base = 8 + base::load_u64_le(l);
  EXPECT_EQ(made->layout.base, base);
  EXPECT_EQ(made->layout.offsets, (std::vector<std::uint64_t>{base, base + 262'184, base + 2 * 262'184}));
  EXPECT_EQ(fs::file_size(path()), made->layout.end);
  EXPECT_EQ(made->layout.end, base + 600'000 + 3 * 40);
}

TEST_F(Spool, ASlotUnderOneWindowIsRefusedBeforeTheFileIsTouched) {
  // With no overhead the last slot would have 31 bytes, one less than the 32-byte window its fill
  // is read from.
  auto made = encode_spool_register(path(), transfer(262'144 + 31, 262'144, 0));
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "spool slot under one window");
  EXPECT_FALSE(fs::exists(path()));
}

TEST_F(Spool, FillIsReadFromThirtyTwoByteWindows) {
  struct Case {
    const char* what;
    std::size_t len;
    std::vector<std::pair<std::size_t, std::size_t>> zeros;  // [from, to) set to zero
    bool filled;
  };
  // A slot is filled if no window is all zero. Windows start at multiples of 32, and a last one
  // covers the final 32 bytes, overlapping the one before if need be. For 40 bytes they are [0,
  // 32) and [8, 40): zeros in [8, 40) empty the second, while zeros in [8, 32) leave both with
  // other bytes. Zeros in [16, 48) of 96 bytes are 32 in a row but fill no window.
  const Case cases[] = {
      {"no zero window", 96, {}, true},
      {"zeros straddling two windows", 96, {{16, 48}}, true},
      {"one aligned zero window", 96, {{32, 64}}, false},
      {"all zero", 64, {{0, 64}}, false},
      {"40 bytes, zero tail under a full first window", 40, {{8, 40}}, false},
      {"40 bytes, zero bytes only inside the tail's overlap", 40, {{8, 32}}, true},
      {"33 bytes, last byte alone not zero", 33, {{1, 32}}, true},
  };
  for (const auto& c : cases) {
    base::Bytes slot(c.len, 0x11);
    for (auto [from, to] : c.zeros) std::fill(slot.begin() + from, slot.begin() + to, 0);
    EXPECT_EQ(slot_is_filled(slot), c.filled) << c.what;
  }
}

TEST_F(Spool, AReopenedSpoolReportsTheSameMissingSlots) {
  {
    // Six slots; the last holds 10 + 40 bytes, so the short slot is covered as well.
    auto made = encode_spool_register(path(), transfer(5 * 262'144 + 10));
    ASSERT_TRUE(made) << made.error();
    fill_slot(made->file.get(), made->layout, 0);
    fill_slot(made->file.get(), made->layout, 3);
    fill_slot(made->file.get(), made->layout, 5);
    auto missing = missing_spool_slots(made->file.get(), made->layout);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, (std::vector<bool>{false, true, true, false, true, false}));
  }  // the program ends
  auto again = reopen();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->reg, transfer(5 * 262'144 + 10));
  // The layout is not trusted to memory: base and the register's fields alone must lead back to
  // the same slots.
  EXPECT_EQ(spool_layout(again->layout.base, spool_slot_lengths(again->reg.size, 262'144, 40)), again->layout);
  auto missing = missing_spool_slots(again->file.get(), again->layout);
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, (std::vector<bool>{false, true, true, false, true, false}));
}

TEST_F(Spool, WhatDoesNotMatchItsLayoutReopensAsNothing) {
  auto made = encode_spool_register(path(), transfer(600'000));
  ASSERT_TRUE(made);
  const auto end = made->layout.end;
  // Closes the file before it is resized by path and reopened.
  made->file.reset();
  for (std::uint64_t size : {end + 1, end - 1}) {
    fs::resize_file(path(), size);
    EXPECT_FALSE(reopen()) << size;
  }
  // Back at the right size it opens again, so the failed attempts have left the file in place.
  fs::resize_file(path(), end);
  EXPECT_TRUE(reopen());

  // Creating a spool for an empty transfer succeeds, but with no slots there is nothing to reopen.
  ASSERT_TRUE(encode_spool_register(path(), transfer(0)));  // no slots
  EXPECT_FALSE(reopen());
  fs::remove(path());
  EXPECT_FALSE(reopen());  // absent

  fs::create_directory(path());  // not a file at all: a real error
  // Calls the decoder directly, because reopen() would turn the expected error into a test
  // failure.
  EXPECT_FALSE(decode_spool_register(path()));
}

TEST_F(Spool, DamagedRegistersReopenAsNothing) {
  auto made = encode_spool_register(path(), transfer(1000));
  ASSERT_TRUE(made);
  made->file.reset();
  // Overwrites bytes in place and keeps the file's size, so the size check cannot be what refuses
  // these files.
  auto patch = [&](std::uint64_t offset, base::Bytes bytes) {
    base::UniqueFd fd(::open(path().c_str(), O_RDWR));
    ASSERT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
  };
  // The two lengths just outside the accepted range: no document at all, and one byte over the
  // maximum.
  base::Bytes zero_length(8, 0), huge(8, 0);
  base::store_u64_le(huge.data(), kMaxSpoolRegister + 1);
  // Byte 20 of the file is byte 12 of the document, after the eight length bytes.
  patch(20, {0xFF});  // inside the document: the hashes fail
  EXPECT_FALSE(reopen());
  // Writes a good file again, so that the next failure comes from the length and not from the
  // damaged document.
  ASSERT_TRUE(encode_spool_register(path(), transfer(1000)));
  patch(0, zero_length);
  EXPECT_FALSE(reopen());
  patch(0, huge);
  EXPECT_FALSE(reopen());
  // Too short to hold even the eight bytes of the length.
  fs::resize_file(path(), 7);
  EXPECT_FALSE(reopen());
}

TEST_F(Spool, RegisterFieldsAreReadByTheirOwnRules) {
  const base::Bytes hash(32, 0xAB);
  auto doc_with = [&](std::vector<std::pair<std::string_view, qxd::QxdType>> fields) {
    qxd::QxdBuilder b;
    b.add_section_fields("spool", std::move(fields));
    return b.build().value();
  };
  using qxd::Kind;
  using qxd::QxdType;
  // Version 7 and no sender: still a spool.
  auto doc = doc_with({{"version", QxdType::u3(7)}, {"name", QxdType::x("n")}, {"hash", QxdType::bytes(Kind::hb, hash)},
                       {"size", QxdType::u(100)}, {"csz", QxdType::u(64)}, {"ovh", QxdType::u(8)}});
  // 100 bytes in pieces of 64 give 64 and 36, and each slot adds 8: 72 + 44 = 116 bytes after the
  // register.
  write_register(doc, (64 + 8) + (36 + 8));
  auto open = reopen();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->reg.name, "n");
  EXPECT_FALSE(open->reg.from);
  EXPECT_EQ(open->layout.sizes, (std::vector<std::uint64_t>{72, 44}));

  // The slot bytes stay at the 116 that fit the good document. A csz of 2^32 is one more than a
  // 32-bit number can hold.
  const std::vector<std::pair<const char*, std::vector<std::pair<std::string_view, QxdType>>>> broken = {
      {"no hash", {{"name", QxdType::x("n")}, {"size", QxdType::u(100)}, {"csz", QxdType::u(64)}, {"ovh", QxdType::u(8)}}},
      {"no name", {{"hash", QxdType::bytes(Kind::hb, hash)}, {"size", QxdType::u(100)}, {"csz", QxdType::u(64)}, {"ovh", QxdType::u(8)}}},
      {"csz of 2^32", {{"name", QxdType::x("n")}, {"hash", QxdType::bytes(Kind::hb, hash)}, {"size", QxdType::u(100)}, {"csz", QxdType::u(1ull << 32)}, {"ovh", QxdType::u(8)}}},
      {"no ovh", {{"name", QxdType::x("n")}, {"hash", QxdType::bytes(Kind::hb, hash)}, {"size", QxdType::u(100)}, {"csz", QxdType::u(64)}}},
  };
  for (const auto& [what, fields] : broken) {
    write_register(doc_with(fields), (64 + 8) + (36 + 8));
    EXPECT_FALSE(reopen()) << what;
  }
}

TEST_F(Spool, TrackingCountsFilledSlotsAndReplacesTheEntry) {
  auto made = encode_spool_register(path(), transfer(3 * 262'144));
  ASSERT_TRUE(made);
  fill_slot(made->file.get(), made->layout, 1);
  base::ManualClock clock;
  SpoolTable table;
  const Hash32 key = filled32(0xAB);
  auto counts = track_open_spool(table, key, transfer(3 * 262'144), made->layout, std::move(made->file), path(),
                                 filled32(1), filled32(2), clock);
  // One of three slots was written above. The total comes from the layout, the filled count from
  // reading the file, which the table now owns.
  EXPECT_EQ(counts.filled, 1u);
  EXPECT_EQ(counts.total, 3u);
  EXPECT_TRUE(counts.any_filled);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at(key).opened, clock.monotonic_now());
  EXPECT_EQ(table.at(key).filled, 1u);
  EXPECT_FALSE(table.at(key).flag);

  // Creating the spool again at the same path starts over: the slot filled before is empty again.
  // The same key then replaces the table's entry instead of adding a second.
  auto fresh = encode_spool_register(path(), transfer(3 * 262'144));
  ASSERT_TRUE(fresh);
  counts = track_open_spool(table, key, transfer(3 * 262'144), fresh->layout, std::move(fresh->file), path(),
                            filled32(3), filled32(4), clock);
  EXPECT_EQ(counts.filled, 0u);
  EXPECT_FALSE(counts.any_filled);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at(key).first, filled32(3));

  // A file that cannot be read counts as having nothing filled.
  counts = track_open_spool(table, key, transfer(3 * 262'144), fresh->layout, base::UniqueFd(), path(),
                            filled32(3), filled32(4), clock);
  EXPECT_EQ(counts.filled, 0u);
  EXPECT_EQ(counts.total, 3u);
}

}  // namespace
}  // namespace qorvat::storage
