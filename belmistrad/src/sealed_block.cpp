#include "belmistrad/sealed_block.hpp"

#include <algorithm>
#include <cstring>

#include "base/fatal.hpp"
#include "frame.hpp"
#include "primitives/blake3.hpp"

namespace belmistrad {
namespace {

constexpr std::size_t kSealAt = 4;
constexpr std::size_t kSealValueSize = 36;  // 'h' 'p' '3' 0x1F and 32 bytes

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
  std::memcpy(w.buffer_.data(), kMagic, sizeof kMagic);
  w.cursor_ = kSealAt;
  w.put(encode_value(hash_value(Seal{})));
  w.put(base::Bytes{'>'});
  w.put(encode_value(qxd::QxdType::d(std::string(schema))));
  return w;
}

void BlockWriter::put(const base::Bytes& bytes) {
  base::ensure(bytes.size() <= kBlockSize - cursor_, "sealed block field does not fit");
  std::memcpy(buffer_.data() + cursor_, bytes.data(), bytes.size());
  cursor_ += bytes.size();
}

BlockWriter& BlockWriter::field(std::string_view name, const qxd::QxdType& value) {
  base::Bytes bytes = encode_value(qxd::QxdType::d(std::string(name)));
  append_value(bytes, value);
  put(bytes);
  return *this;
}

Block BlockWriter::seal() {
  Seal s = hash_after_marker(buffer_, kSealedFrom);
  base::Bytes slot = encode_value(hash_value(s));
  base::ensure(slot.size() == kSealValueSize, "seal value is not 36 bytes");
  std::memcpy(buffer_.data() + kSealAt, slot.data(), slot.size());
  return buffer_;
}

bool is_blank(const Block& block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
}

Seal written_seal(const Block& block) {
  Seal s;
  std::memcpy(s.data(), block.data() + kSealAt + 4, s.size());
  return s;
}

std::optional<Seal> seal_of_block(const Block& block) {
  auto head = read_seal_slot(block);
  if (!head) return std::nullopt;
  if (hash_after_marker(block, head->after) != head->seal) return std::nullopt;
  return head->seal;
}

}  // namespace belmistrad
