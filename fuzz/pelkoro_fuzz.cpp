// Byte-table records read back from the vault: rows, write-ahead records, the
// catalog and the superroot. Nothing stops the process, and whatever decodes is
// written again by the store's own writers; what they wrote decodes and is written
// again unchanged (text is normalized once by the writer, so the first writing
// may change text that was not in normal form).

#include <string>

#include "harness.hpp"
#include "pelkoro/record.hpp"
#include "pelkoro/wal.hpp"

namespace {

using namespace pelkoro;

void check_row(base::ByteView bytes) {
  auto row = decode_row_record(bytes);
  if (!row) return;
  auto once = decode_row_record(encode_row_record(*row));
  fuzz::check(once.has_value(), "a written row reads back");
  auto twice = decode_row_record(encode_row_record(*once));
  fuzz::check(twice.has_value() && *twice == *once, "a written row is written and read back the same");
}

void check_wal(base::ByteView bytes) {
  auto record = decode_wal_record(bytes);
  if (!record) return;
  auto once = decode_wal_record(encode_wal_record(7, record->ops, record->superroot));
  fuzz::check(once.has_value(), "a written write-ahead record reads back");
  auto twice = decode_wal_record(encode_wal_record(7, once->ops, once->superroot));
  fuzz::check(twice.has_value() && twice->ops == once->ops && twice->superroot == once->superroot,
              "a written write-ahead record is written and read back the same");
}

void check_catalog(base::ByteView bytes) {
  auto keys = decode_catalog(bytes);
  if (!keys) return;
  auto once = decode_catalog(encode_catalog(*keys));
  fuzz::check(once.has_value(), "a written catalog reads back");
  auto twice = decode_catalog(encode_catalog(*once));
  fuzz::check(twice.has_value() && *twice == *once, "a written catalog is written and read back the same");
}

void check_superroot(base::ByteView bytes) {
  auto seq = decode_superroot(bytes);
  if (!seq) return;
  auto again = decode_superroot(encode_superroot(*seq));
  fuzz::check(again.has_value() && *again == *seq, "a decoded superroot is written and read back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView bytes(data, size);
  check_row(bytes);
  check_wal(bytes);
  check_catalog(bytes);
  check_superroot(bytes);
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  const Row row{{"name", std::string("ada")},
                {"count", std::uint64_t{70000}},
                {"blob", base::Bytes{1, 2, 3}},
                {"at", RowTime{123456789}}};
  Address address{};
  address.fill(0x5A);
  const std::vector<WalOp> ops{{std::string("rows/t/1"), base::Bytes{4, 5}},
                               {address, std::nullopt},
                               {std::string("catalog/t"), base::Bytes{}}};
  // Reproducer: a stored row whose field name the writer refuses (a control byte).
  qxd::QxdSection odd{"row"};
  odd.fields.push_back(qxd::QxdField{"a\x01", {qxd::QxdType::u3(1)}});
  qxd::QxdBuilder odd_builder;
  odd_builder.add_section(std::move(odd));
  return {
      {"repro-row-field-name-control-byte", *std::move(odd_builder).build()},
      {"row", encode_row_record(row)},
      {"row-empty", encode_row_record({})},
      {"wal", encode_wal_record(3, ops, encode_superroot(3))},
      {"catalog", encode_catalog({std::uint64_t{1}, std::string("k"), base::Bytes{9, 9}})},
      {"superroot", encode_superroot(42)},
  };
}

}  // namespace fuzz
