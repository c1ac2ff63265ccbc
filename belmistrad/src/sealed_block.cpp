#include "belmistrad/sealed_block.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/fatal.hpp"
#include "frame.hpp"
#include "primitives/blake3.hpp"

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

BlockWriter::BlockWriter(Block& out, std::string_view schema) : data_(out.data()) { begin(schema); }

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
  std::memcpy(data_, kMagic, sizeof kMagic);
  // The seal slot: an hp value of 32 zero bytes until sealed, then '>'.
  static constexpr std::uint8_t kSlotHead[4] = {'h', 'p', '3', 0x1F};
  std::memcpy(data_ + kSealAt, kSlotHead, sizeof kSlotHead);
  std::memset(data_ + kSealAt + sizeof kSlotHead, 0, kSealedFrom - 1 - kSealAt - sizeof kSlotHead);
  data_[kSealedFrom - 1] = '>';
  cursor_ = kSealedFrom;
  put_identifier(schema);
}

void BlockWriter::put(const base::Bytes& bytes) {
  std::memcpy(reserve(bytes.size()), bytes.data(), bytes.size());
}

std::uint8_t* BlockWriter::reserve(std::size_t n) {
  base::ensure(n <= kBlockSize - cursor_, "sealed block field does not fit");
  std::uint8_t* at = data_ + cursor_;
  cursor_ += n;
  return at;
}

void BlockWriter::put_ewe(std::uint64_t v) {
  // The narrowest width digit that holds v, then v big-endian.
  const std::size_t width = v < 0x100 ? 1 : v < 0x10000 ? 2 : (v >> 32) == 0 ? 4 : 8;
  std::uint8_t* at = reserve(1 + width);
  at[0] = static_cast<std::uint8_t>(width == 1 ? '3' : width == 2 ? '4' : width == 4 ? '5' : '6');
  for (std::size_t i = 0; i < width; ++i) at[1 + i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
}

void BlockWriter::put_identifier(std::string_view text) {
  *reserve(1) = 'd';
  put_ewe(text.size());
  std::memcpy(reserve(text.size()), text.data(), text.size());
}

BlockWriter& BlockWriter::field(std::string_view name, const qxd::QxdType& value) {
  put_identifier(name);
  put(encode_value(value));
  return *this;
}

BlockWriter& BlockWriter::field_unsigned(std::string_view name, std::uint64_t value) {
  put_identifier(name);
  *reserve(1) = 'u';
  put_ewe(value);
  return *this;
}

BlockWriter& BlockWriter::field_hash(std::string_view name, const Seal& value) {
  put_identifier(name);
  std::uint8_t* at = reserve(4 + value.size());
  at[0] = 'h';
  at[1] = 'p';
  at[2] = '3';
  at[3] = static_cast<std::uint8_t>(value.size() - 1);
  std::memcpy(at + 4, value.data(), value.size());
  return *this;
}

BlockWriter& BlockWriter::field_wrapped(std::string_view name, base::ByteView value) {
  put_identifier(name);
  std::uint8_t* at = reserve(2);
  at[0] = 'v';
  at[1] = 'r';
  put_ewe(8 * static_cast<std::uint64_t>(value.size()));
  if (!value.empty()) std::memcpy(reserve(value.size()), value.data(), value.size());
  return *this;
}

void BlockWriter::seal_in_place() {
  std::memset(data_ + cursor_, 0, kBlockSize - cursor_);
  const Seal s = primitives::blake3(base::ByteView(data_ + kSealedFrom, kBlockSize - kSealedFrom));
  std::memcpy(data_ + kSealAt + 4, s.data(), s.size());
}

Block BlockWriter::seal() {
  seal_in_place();
  Block out;
  std::memcpy(out.data(), data_, kBlockSize);
  return out;
}

bool is_blank(const Block& block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
}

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
  if (hash_after_marker(block, head->after) != head->seal) return std::nullopt;
  return head->seal;
}

void seal_of_blocks(std::span<const Block* const> blocks, std::span<std::optional<Seal>> out) {
  base::ensure(out.size() == blocks.size(), "seal_of_blocks: one result per block");
  // Frames of the usual shape are hashed together; others one by one.
  std::vector<base::ByteView> inputs;
  std::vector<std::size_t> which;
  std::vector<SealSlot> slots(blocks.size());
  inputs.reserve(blocks.size());
  which.reserve(blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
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
