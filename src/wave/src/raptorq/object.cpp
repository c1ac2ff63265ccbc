/*
 * Carries a whole object over many blocks: it picks the transfer parameters, cuts the object into
 * source blocks and sub-blocks, and puts it back together. Encoder and decoder derive the same
 * layout from the parameters through partition, source_symbols_of and sub_symbols, so a change to
 * one of these changes both sides. Parameters pass check_parameters before either side is built,
 * and the divisions and the unchecked results of the block factories depend on that. The decoder
 * releases its working memory block by block and hands out the object once, with the symbol that
 * completes the last block.
 */
#include "qorvat/wave/raptorq/object.hpp"

#include <algorithm>
#include <cstring>

#include "qorvat/wave/raptorq/tables.hpp"

namespace qorvat::wave::raptorq {
namespace {

// I items cut into J runs as even as can be: `large` runs of `large_size`
// first, then runs of `small_size`.
struct Partition {
  std::uint64_t large_size = 0;
  std::uint64_t small_size = 0;
  std::uint64_t large = 0;
  std::uint64_t small = 0;
};

// Ten items in three runs give one run of 4 and two runs of 3. When the division is exact, large
// is 0 and all runs use small_size. runs must not be zero.
Partition partition(std::uint64_t items, std::uint64_t runs) {
  Partition p;
  p.large_size = (items + runs - 1) / runs;
  p.small_size = items / runs;
  p.large = items - p.small_size * runs;
  p.small = runs - p.large;
  return p;
}

std::uint64_t total_symbols(const TransmissionParameters& params) {
  return (params.transfer_length + params.symbol_size - 1) / params.symbol_size;
}

// The largest supported block size whose sub-blocks of n fit `memory`; 0 when none does.
std::uint64_t largest_block(const ParameterRequest& request, std::uint64_t symbol_size, std::uint64_t n) {
  // Rounds the widest sub-symbol up to a multiple of the alignment: a symbol of 1024 bytes with
  // alignment 4 and n = 10 gives 26 units, or 104 bytes. With 10,400 bytes of decoder memory the
  // bound is then 100 symbols.
  const std::uint64_t sub_symbol = request.alignment * ((symbol_size + request.alignment * n - 1) / (request.alignment * n));
  const std::uint64_t bound = request.decoder_memory / sub_symbol;
  std::uint64_t best = 0;
  for (const SystematicIndex& row : systematic_indices()) {
    // Stopping at the first row that is too large relies on the table being sorted by rising K'.
    if (row.k_prime > bound) break;
    best = row.k_prime;
  }
  return best;
}

// Offsets and sizes of the sub-symbols within one symbol.
struct SubSymbol {
  std::size_t offset = 0;
  std::size_t size = 0;
};

std::vector<SubSymbol> sub_symbols(const TransmissionParameters& params) {
  // The split is made in alignment units, so each piece stays a multiple of the alignment. Ten
  // units of 4 bytes over three sub-blocks give sizes 16, 12 and 12 at offsets 0, 16 and 28.
  const Partition p = partition(params.symbol_size / params.alignment, params.sub_blocks);
  std::vector<SubSymbol> out;
  std::size_t offset = 0;
  for (std::uint64_t j = 0; j < params.sub_blocks; ++j) {
    const std::size_t size = (j < p.large ? p.large_size : p.small_size) * params.alignment;
    out.push_back({offset, size});
    offset += size;
  }
  return out;
}

// Bytes before source block `sbn` in the padded object.
std::size_t block_offset(const TransmissionParameters& params, std::uint32_t sbn) {
  const Partition p = partition(total_symbols(params), params.source_blocks);
  // Larger blocks come first, so beyond them the offset grows by small_size. Ten symbols in three
  // blocks start at symbols 0, 4 and 7.
  const std::uint64_t before = sbn <= p.large ? sbn * p.large_size : p.large * p.large_size + (sbn - p.large) * p.small_size;
  return before * params.symbol_size;
}

}  // namespace

std::expected<TransmissionParameters, ParameterError> derive_parameters(const ParameterRequest& request) {
  if (request.transfer_length == 0) return std::unexpected(ParameterError::empty_object);
  if (request.transfer_length > kMaxTransferLength) return std::unexpected(ParameterError::object_too_large);
  if (request.alignment == 0) return std::unexpected(ParameterError::bad_symbol_size);
  // Rounds the payload down to whole alignment units: 1203 with alignment 4 gives 1200. A payload
  // smaller than one unit gives 0 and is rejected below.
  const std::uint64_t t = request.max_payload / request.alignment * request.alignment;
  if (t == 0) return std::unexpected(ParameterError::bad_symbol_size);
  const std::uint64_t kt = (request.transfer_length + t - 1) / t;
  // A minimum of 0 counts as 1, which also keeps the next division away from zero.
  const std::uint64_t min_sub = std::max<std::uint64_t>(1, request.min_sub_symbol);
  const std::uint64_t n_max = std::max<std::uint64_t>(1, t / (min_sub * request.alignment));
  // The finest cut has the smallest sub-symbols and so allows the largest block within the
  // decoder's memory. That size fixes the fewest source blocks: 250 symbols at 101 per block need
  // 3 blocks, with at most 84 symbols each.
  const std::uint64_t finest = largest_block(request, t, n_max);
  if (finest == 0) return std::unexpected(ParameterError::memory_too_small);
  const std::uint64_t z = (kt + finest - 1) / finest;
  if (z > kMaxSourceBlocks) return std::unexpected(ParameterError::object_too_large);
  const std::uint64_t per_block = (kt + z - 1) / z;
  // Looks for the fewest sub-blocks that still fit. The search succeeds by n_max at the latest,
  // because per_block never exceeds finest.
  std::uint64_t n = 1;
  while (n < n_max && per_block > largest_block(request, t, n)) ++n;

  TransmissionParameters params;
  params.transfer_length = request.transfer_length;
  params.symbol_size = static_cast<std::uint16_t>(t);
  params.source_blocks = static_cast<std::uint16_t>(z);
  params.sub_blocks = static_cast<std::uint16_t>(n);
  params.alignment = request.alignment;
  return params;
}

std::expected<void, ParameterError> check_parameters(const TransmissionParameters& params) {
  if (params.transfer_length == 0) return std::unexpected(ParameterError::empty_object);
  if (params.transfer_length > kMaxTransferLength) return std::unexpected(ParameterError::object_too_large);
  // Must come before total_symbols, which divides by the symbol size.
  if (params.alignment == 0 || params.symbol_size == 0 || params.symbol_size % params.alignment != 0) {
    return std::unexpected(ParameterError::bad_symbol_size);
  }
  const std::uint64_t kt = total_symbols(params);
  // These limits give every source block at least one symbol and every sub-symbol at least one
  // alignment unit, and they keep the largest block within the supported size.
  if (params.source_blocks == 0 || params.source_blocks > kMaxSourceBlocks || params.source_blocks > kt ||
      params.sub_blocks == 0 || params.sub_blocks > params.symbol_size / params.alignment ||
      (kt + params.source_blocks - 1) / params.source_blocks > kMaxSourceSymbols) {
    return std::unexpected(ParameterError::inconsistent);
  }
  return {};
}

std::uint32_t source_symbols_of(const TransmissionParameters& params, std::uint32_t sbn) {
  const Partition p = partition(total_symbols(params), params.source_blocks);
  return static_cast<std::uint32_t>(sbn < p.large ? p.large_size : p.small_size);
}

std::expected<ObjectEncoder, ParameterError> ObjectEncoder::make(const TransmissionParameters& params,
                                                                 base::ByteView object) {
  if (auto ok = check_parameters(params); !ok) return std::unexpected(ok.error());
  if (object.size() != params.transfer_length) return std::unexpected(ParameterError::inconsistent);
  const std::size_t t = params.symbol_size;
  // Zeros fill up the last symbol; the decoder cuts them off again using transfer_length.
  base::Bytes padded(total_symbols(params) * t, 0);
  std::memcpy(padded.data(), object.data(), object.size());
  const std::vector<SubSymbol> subs = sub_symbols(params);

  ObjectEncoder encoder(params);
  base::Bytes gathered;
  for (std::uint32_t sbn = 0; sbn < params.source_blocks; ++sbn) {
    const std::uint32_t k = source_symbols_of(params, sbn);
    const std::uint8_t* block = padded.data() + block_offset(params, sbn);
    std::vector<BlockEncoder>& encoders = encoder.blocks_.emplace_back();
    for (const SubSymbol& sub : subs) {
      gathered.resize(std::size_t{k} * sub.size);
      for (std::uint32_t i = 0; i < k; ++i) {
        // Collects one sub-symbol from each symbol so that a sub-block is contiguous. With 40-byte
        // symbols and a sub-symbol of 12 bytes at offset 16, symbol 2 supplies block bytes 96 to
        // 107, which land at 24 to 35.
        std::memcpy(gathered.data() + std::size_t{i} * sub.size, block + std::size_t{i} * t + sub.offset, sub.size);
      }
      // The encoder keeps its own copy of the bytes, so gathered can be reused for the next
      // sub-block.
      encoders.push_back(*BlockEncoder::make(gathered, sub.size));
    }
  }
  return encoder;
}

std::uint32_t ObjectEncoder::source_symbols(std::uint32_t sbn) const { return source_symbols_of(params_, sbn); }

// Joins the sub-symbols of one id in the order in which sub_symbols cut them. out must hold a full
// symbol, and an sbn out of range throws from at().
void ObjectEncoder::write_symbol(std::uint32_t sbn, std::uint32_t esi, std::span<std::uint8_t> out) const {
  std::size_t offset = 0;
  for (const BlockEncoder& sub : blocks_.at(sbn)) {
    sub.write_symbol(esi, out.subspan(offset, sub.symbol_size()));
    offset += sub.symbol_size();
  }
}

base::Bytes ObjectEncoder::symbol(std::uint32_t sbn, std::uint32_t esi) const {
  base::Bytes out(params_.symbol_size);
  write_symbol(sbn, esi, out);
  return out;
}

std::expected<ObjectDecoder, ParameterError> ObjectDecoder::make(const TransmissionParameters& params) {
  if (auto ok = check_parameters(params); !ok) return std::unexpected(ok.error());
  ObjectDecoder decoder(params);
  decoder.blocks_.resize(params.source_blocks);
  return decoder;
}

std::expected<std::optional<base::Bytes>, PacketError> ObjectDecoder::add(std::uint32_t sbn, std::uint32_t esi,
                                                                          base::ByteView symbol) {
  if (sbn >= params_.source_blocks) return std::unexpected(PacketError::bad_block);
  if (symbol.size() != params_.symbol_size) return std::unexpected(PacketError::wrong_size);
  if (esi > kMaxEsi) return std::unexpected(PacketError::bad_esi);
  Block& block = blocks_[sbn];
  // Late symbols for a finished block are ignored without an error. This check also keeps the
  // emptied sub_blocks list below from being taken for a block that has not started.
  if (restored_ || block.restored) return std::nullopt;

  const std::vector<SubSymbol> subs = sub_symbols(params_);
  const std::uint32_t k = source_symbols_of(params_, sbn);
  // Decoders and the output buffer are created with a block's first symbol, so untouched blocks
  // cost little memory.
  if (block.sub_blocks.empty()) {
    for (const SubSymbol& sub : subs) block.sub_blocks.push_back(*BlockDecoder::make(k, sub.size));
    block.bytes.assign(std::size_t{k} * params_.symbol_size, 0);
  }
  // Every sub-block takes the same ids, so they become restorable together.
  bool complete = true;
  for (std::size_t j = 0; j < subs.size(); ++j) {
    auto out = block.sub_blocks[j].add(esi, symbol.subspan(subs[j].offset, subs[j].size));
    if (out && *out) {
      const base::Bytes& restored = **out;
      for (std::uint32_t i = 0; i < k; ++i) {
        // Reverses the encoder's gathering: each restored sub-symbol returns to its offset within
        // its full symbol.
        std::memcpy(block.bytes.data() + std::size_t{i} * params_.symbol_size + subs[j].offset,
                    restored.data() + std::size_t{i} * subs[j].size, subs[j].size);
      }
    }
    complete = complete && block.sub_blocks[j].restored();
  }
  if (!complete) return std::nullopt;
  block.restored = true;
  // Swapping with an empty vector releases the decoders' memory, which clear() would leave
  // allocated as capacity.
  std::vector<BlockDecoder>().swap(block.sub_blocks);
  if (++blocks_restored_ < params_.source_blocks) return std::nullopt;
  restored_ = true;
  return assemble();
}

// Empties the blocks as it goes, so it can run only once; restored_ is set before the call and
// turns later symbols away. Blocks are stored by sbn, so appending them in order reproduces the
// padded object.
base::Bytes ObjectDecoder::assemble() {
  base::Bytes object;
  object.reserve(total_symbols(params_) * params_.symbol_size);
  for (Block& block : blocks_) {
    object.insert(object.end(), block.bytes.begin(), block.bytes.end());
    base::Bytes().swap(block.bytes);
  }
  // Drops the zero padding of the last symbol.
  object.resize(params_.transfer_length);
  return object;
}

}  // namespace qorvat::wave::raptorq
