/*
 * Builds sealed blocks field by field and checks them against the BLAKE3 hash stored near their
 * start. A writer lays down the magic, an empty seal slot and the schema, then each field call
 * appends at the cursor; sealing comes last, since it hashes everything after the slot. Checking
 * goes the other way: the slot is located first, then the bytes after it are hashed and compared,
 * for one block or for a batch.
 */
#include "belmistrad/sealed_block.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/fatal.hpp"
#include "frame.hpp"
#include "primitives/blake3.hpp"
#include "qxd/span_writer.hpp"

namespace belmistrad {
namespace {

constexpr std::size_t kSealAt = 4;

Seal hash_after_marker(const Block& block, std::size_t from) {
  return primitives::blake3(base::ByteView(block).subspan(from));
}

}  // namespace

qxd::QxdType hash_value(const Seal& bytes) {
  return qxd::QxdType::bytes(qxd::Kind::hp, base::Bytes(bytes.begin(), bytes.end()));
}

qxd::QxdType unsigned_value(std::uint64_t v) { return qxd::QxdType::u(v); }

qxd::QxdType time_value(std::int64_t unix_seconds) {
  return qxd::QxdType::e(qxd::OrvenTime::e6(unix_seconds));
}

qxd::QxdType wrapped_value(base::ByteView bytes) {
  return qxd::QxdType::v('r', base::Bytes(bytes.begin(), bytes.end()));
}

BlockWriter BlockWriter::start(std::string_view schema) {
  BlockWriter w;
  w.begin(schema);
  return w;
}

// Writes straight into the caller's block, which therefore has to outlive the writer.
BlockWriter::BlockWriter(Block& out, std::string_view schema) : data_(out.data()) { begin(schema); }

// A copy of an owning writer must point at its own buffer, or its fields would land in the
// source's. A copy of a writer over a caller's block shares that block but keeps a separate
// cursor.
BlockWriter::BlockWriter(const BlockWriter& other)
    : own_(other.own_), data_(other.owns() ? own_.data() : other.data_), cursor_(other.cursor_) {}

BlockWriter& BlockWriter::operator=(const BlockWriter& other) {
  if (this != &other) {
    own_ = other.own_;
    data_ = other.owns() ? own_.data() : other.data_;
    cursor_ = other.cursor_;
  }
  return *this;
}

void BlockWriter::begin(std::string_view schema) {
  static constexpr Seal kUnsealed{};
  // The seal slot: an hp value of 32 zero bytes until sealed, then '>'.
  qxd::SpanWriter w(std::span<std::uint8_t>(data_, kBlockSize));
  w.raw(kMagic).byte_array(qxd::Kind::hp, kUnsealed).byte('>').identifier(schema);
  base::ensure(w.fits(), "sealed block field does not fit");
  cursor_ = w.position();
}

template <class Value>
BlockWriter& BlockWriter::put_field(std::string_view name, Value&& value) {
  qxd::SpanWriter w(std::span<std::uint8_t>(data_, kBlockSize), cursor_);
  w.identifier(name);
  value(w);
  // The cursor moves only after this check, so it never stands past the end of the block, which
  // the zero fill in seal_in_place relies on.
  base::ensure(w.fits(), "sealed block field does not fit");
  cursor_ = w.position();
  return *this;
}

BlockWriter& BlockWriter::field(std::string_view name, const qxd::QxdType& value) {
  return put_field(name, [&](qxd::SpanWriter& w) { w.value(value); });
}

BlockWriter& BlockWriter::field_unsigned(std::string_view name, std::uint64_t value) {
  return put_field(name, [&](qxd::SpanWriter& w) { w.unsigned_value(value); });
}

BlockWriter& BlockWriter::field_hash(std::string_view name, const Seal& value) {
  return put_field(name, [&](qxd::SpanWriter& w) { w.byte_array(qxd::Kind::hp, value); });
}

BlockWriter& BlockWriter::field_wrapped(std::string_view name, base::ByteView value) {
  return put_field(name, [&](qxd::SpanWriter& w) { w.wrapped('r', value); });
}

void BlockWriter::seal_in_place() {
  // The hash runs to the end of the block, so the bytes after the last field must be fixed.
  // Without the fill, encoding the same record twice could give two seals, and spine_hash and
  // rotate_band encode again to learn a seal.
  std::memset(data_ + cursor_, 0, kBlockSize - cursor_);
  const Seal s = primitives::blake3(base::ByteView(data_ + kSealedFrom, kBlockSize - kSealedFrom));
  // The hash bytes start at 4 + 4 = 8, behind the slot's four head bytes. They lie outside the
  // hashed range, so storing them doesn't change the hash.
  std::memcpy(data_ + kSealAt + 4, s.data(), s.size());
}

Block BlockWriter::seal() {
  seal_in_place();
  Block out;
  std::memcpy(out.data(), data_, kBlockSize);
  return out;
}

bool is_blank(const Block& block) {
  // Zero first byte, and every byte equal to the one before it.
  return block[0] == 0 && std::memcmp(block.data(), block.data() + 1, kBlockSize - 1) == 0;
}

// Copies the seal bytes without checking them, so it suits a block that was just sealed here;
// seal_of_block is the one that verifies.
Seal written_seal(const Block& block) {
  Seal s;
  std::memcpy(s.data(), block.data() + kSealAt + 4, s.size());
  return s;
}

namespace {

// The seal slot: the form every writer leaves read in place, any other through
// the value reader.
std::optional<SealSlot> seal_slot(const Block& block) {
  static constexpr std::uint8_t kHead[4] = {'h', 'p', '3', 0x1F};
  if (std::memcmp(block.data(), kMagic, sizeof kMagic) == 0 &&
      std::memcmp(block.data() + kSealAt, kHead, sizeof kHead) == 0 &&
      block[kSealedFrom - 1] == '>') {
    SealSlot slot;
    std::memcpy(slot.seal.data(), block.data() + kSealAt + sizeof kHead, slot.seal.size());
    slot.after = kSealedFrom;
    return slot;
  }
  auto head = read_seal_slot(block);
  if (!head) return std::nullopt;
  return *head;
}

}  // namespace

std::optional<Seal> seal_of_block(const Block& block) {
  auto head = seal_slot(block);
  if (!head) return std::nullopt;
  // The zero fill is hashed too, so a changed byte behind the last field also breaks the seal.
  if (hash_after_marker(block, head->after) != head->seal) return std::nullopt;
  return head->seal;
}

void seal_of_blocks(std::span<const Block* const> blocks, std::span<std::optional<Seal>> out) {
  base::ensure(out.size() == blocks.size(), "seal_of_blocks: one result per block");
  // Frames of the usual shape are hashed together; others one by one.
  std::vector<base::ByteView> inputs;
  // Maps a batch entry back to its block: if the middle one of three blocks has no usual slot,
  // which is {0, 2} and digest 1 belongs to block 2.
  std::vector<std::size_t> which;
  std::vector<SealSlot> slots(blocks.size());
  inputs.reserve(blocks.size());
  which.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // The caller's entry may hold an earlier result; cleared here, it stays empty unless the seal
    // proves right.
    out[i].reset();
    auto head = seal_slot(*blocks[i]);
    if (!head) continue;
    slots[i] = *head;
    if (head->after == kSealedFrom) {
      inputs.push_back(base::ByteView(*blocks[i]).subspan(kSealedFrom));
      which.push_back(i);
    } else if (hash_after_marker(*blocks[i], head->after) == head->seal) {
      out[i] = head->seal;
    }
  }
  std::vector<primitives::Blake3Digest> digests(inputs.size());
  primitives::blake3_many(inputs, digests);
  for (std::size_t j = 0; j < which.size(); ++j) {
    if (digests[j] == slots[which[j]].seal) out[which[j]] = digests[j];
  }
}

}  // namespace belmistrad
