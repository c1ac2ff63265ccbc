#pragma once
// Objects over the fountain code: an object of F bytes is cut into Z source
// blocks of symbols of T bytes (the last symbol padded with zeros), and each
// source block into N sub-blocks whose sub-symbols together make a symbol.
// An encoding packet names its source block (SBN) and its encoding symbol
// id (ESI) and carries T bytes. Sender and receiver derive the same
// parameters from the same inputs; the parameters are not sent.
//
// An encoder or a decoder belongs to one thread; the block schedules they
// share are made once per block size (see block.hpp).

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/wave/raptorq/block.hpp"

namespace qorvat::wave::raptorq {

inline constexpr std::uint64_t kMaxTransferLength = 946270874880ull;
inline constexpr std::uint32_t kMaxSourceBlocks = 256;

struct TransmissionParameters {
  std::uint64_t transfer_length = 0;  // F, bytes of the object
  std::uint16_t symbol_size = 0;      // T, bytes, a multiple of the alignment
  std::uint16_t source_blocks = 0;    // Z, 1 to 256
  std::uint16_t sub_blocks = 0;       // N, at least 1, at most T / Al
  std::uint8_t alignment = 0;         // Al, bytes

  bool operator==(const TransmissionParameters&) const = default;
};

enum class ParameterError {
  empty_object,      // F = 0
  object_too_large,  // F above kMaxTransferLength, or more than 256 source blocks needed
  bad_symbol_size,   // no symbol size fits the payload size and the alignment
  memory_too_small,  // the decoder memory does not hold the smallest block
  inconsistent,      // given parameters that no derivation produces safely
};

struct ParameterRequest {
  std::uint64_t transfer_length = 0;          // F
  std::uint16_t max_payload = 0;              // largest packet payload, bytes: the symbol size
  std::uint64_t decoder_memory = 10u << 20;   // working memory a decoder may use for one sub-block, bytes
  std::uint8_t alignment = 8;                 // Al
  std::uint8_t min_sub_symbol = 8;            // a sub-symbol is at least this many alignment units
};

// Z, N and T for an object: the symbol size is the payload size rounded
// down to the alignment, the source blocks as few as fit the decoder memory
// at the finest sub-blocking, then the sub-blocks as few as fit that.
std::expected<TransmissionParameters, ParameterError> derive_parameters(const ParameterRequest& request);

// Whether parameters taken from elsewhere are sound to code with.
std::expected<void, ParameterError> check_parameters(const TransmissionParameters& params);

// Source symbols of source block `sbn` (below Z).
std::uint32_t source_symbols_of(const TransmissionParameters& params, std::uint32_t sbn);

class ObjectEncoder {
 public:
  // `object` must hold exactly params.transfer_length bytes.
  static std::expected<ObjectEncoder, ParameterError> make(const TransmissionParameters& params, base::ByteView object);

  const TransmissionParameters& parameters() const { return params_; }
  std::uint32_t source_symbols(std::uint32_t sbn) const;

  // The T bytes of encoding symbol `esi` (at most kMaxEsi) of block `sbn` (below Z).
  void write_symbol(std::uint32_t sbn, std::uint32_t esi, std::span<std::uint8_t> out) const;
  base::Bytes symbol(std::uint32_t sbn, std::uint32_t esi) const;

 private:
  explicit ObjectEncoder(const TransmissionParameters& params) : params_(params) {}
  TransmissionParameters params_;
  std::vector<std::vector<BlockEncoder>> blocks_;  // per source block, one encoder per sub-block
};

enum class PacketError {
  bad_block,   // SBN at or above Z
  wrong_size,  // not T bytes
  bad_esi,     // ESI above kMaxEsi
};

class ObjectDecoder {
 public:
  static std::expected<ObjectDecoder, ParameterError> make(const TransmissionParameters& params);

  const TransmissionParameters& parameters() const { return params_; }

  // Takes one encoding packet. Returns the object (F bytes) on the call that
  // completes its last source block, nothing before or after; a packet seen
  // before changes nothing.
  std::expected<std::optional<base::Bytes>, PacketError> add(std::uint32_t sbn, std::uint32_t esi,
                                                             base::ByteView symbol);

  bool restored() const { return restored_; }

 private:
  explicit ObjectDecoder(const TransmissionParameters& params) : params_(params) {}
  struct Block {
    std::vector<BlockDecoder> sub_blocks;  // made on the block's first packet
    base::Bytes bytes;                     // the restored block, K * T bytes
    bool restored = false;
  };
  base::Bytes assemble();

  TransmissionParameters params_;
  std::vector<Block> blocks_;
  std::uint32_t blocks_restored_ = 0;
  bool restored_ = false;
};

}  // namespace qorvat::wave::raptorq
