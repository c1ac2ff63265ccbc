#pragma once
// The sealed block: a 4096-byte frame holding the magic, a seal slot, '>', a
// schema identifier and named fields, zero padded. The seal is the plain
// BLAKE3 hash of everything after the '>'.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "belmistrad/error.hpp"
#include "qxd/value.hpp"

namespace belmistrad {

inline constexpr std::uint8_t kMagic[4] = {0x52, 0xC3, 0x85, 0x3C};
// Magic (4), seal value (36), '>' (1).
inline constexpr std::size_t kSealedFrom = 41;

class BlockWriter {
 public:
  // A writer holding its own block, handed out by seal().
  static BlockWriter start(std::string_view schema);
  // A writer filling `out` in place (it must outlive the writer); seal_in_place()
  // finishes it. Saves the copy seal() makes of the whole block.
  BlockWriter(Block& out, std::string_view schema);

  BlockWriter(const BlockWriter& other);
  BlockWriter& operator=(const BlockWriter& other);

  // Appends the name as an identifier, then the value. A field that does not fit
  // is a broken invariant: every writer keeps within the block capacities.
  BlockWriter& field(std::string_view name, const qxd::QxdType& value);
  // The same bytes as field() with unsigned_value, hash_value and wrapped_value,
  // written straight into the block.
  BlockWriter& field_unsigned(std::string_view name, std::uint64_t value);
  BlockWriter& field_hash(std::string_view name, const Seal& value);
  BlockWriter& field_wrapped(std::string_view name, base::ByteView value);
  // Computes the seal into the seal slot and hands out the block.
  Block seal();
  // Computes the seal into the seal slot of the block being written.
  void seal_in_place();

  std::size_t cursor() const { return cursor_; }

 private:
  BlockWriter() = default;
  void begin(std::string_view schema);
  // The name, then what `value(qxd::SpanWriter&)` writes; a field that does not fit
  // is a broken invariant.
  template <class Value>
  BlockWriter& put_field(std::string_view name, Value&& value);
  bool owns() const { return data_ == own_.data(); }
  Block own_;  // the block when the writer holds its own
  std::uint8_t* data_ = own_.data();  // bytes from cursor_ on are set (to zero) when sealed
  std::size_t cursor_ = 0;
};

// The block's seal when its frame is whole and its seal matches; none otherwise.
// A block of zeros is not sealed.
std::optional<Seal> seal_of_block(const Block& block);
// seal_of_block of every block, out[i] for blocks[i]; the blocks are hashed side
// by side, several at once.
void seal_of_blocks(std::span<const Block* const> blocks, std::span<std::optional<Seal>> out);

bool is_blank(const Block& block);

// The seal slot's bytes of a block this process sealed with BlockWriter.
Seal written_seal(const Block& block);

// The values sealed blocks carry.
qxd::QxdType hash_value(const Seal& bytes);
qxd::QxdType unsigned_value(std::uint64_t v);
qxd::QxdType time_value(std::int64_t unix_seconds);
qxd::QxdType wrapped_value(base::ByteView bytes);

}  // namespace belmistrad
