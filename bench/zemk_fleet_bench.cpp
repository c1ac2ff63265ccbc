// Fleet chains: folding (which re-verifies every signature) and op decoding.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "qxd/builder.hpp"
#include "qxd/field_cursor.hpp"
#include "qxd/first_section.hpp"
#include "qxd/header.hpp"

#include "zemk/device_keys.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/fleet_sign.hpp"

namespace {

using zemk::FleetOp;
using zemk::FleetOpKind;
using zemk::Key32;

// Builds signed op chains and times two things on them: folding a whole chain, and decoding ops
// back from their encoded form. chain_of makes the input, linking each op after the first to the
// hash of the one before it, and runs ahead of the timed loops so that signing is not measured.
// The decoding benchmarks come in pairs over the same data, one reading in place and one going
// through built values, so their times can be compared.
Key32 filled(std::uint8_t v) {
  Key32 k;
  k.fill(v);
  return k;
}

// A genesis (Ed25519 only: no bundle is known for its device yet), then (with
// `declare`) the founder's bundle, then checkpoints up to `length` ops, every op
// after the genesis signed with `schemes`.
std::vector<FleetOp> chain_of(const zemk::DeviceSigner& d, std::size_t length, bool declare, std::uint16_t schemes) {
  const Key32 hp = filled(0x11), me = d.ed25519_public_key();
  std::vector<FleetOp> ops;
  // Hashes whichever op is last at the moment of the call, so it must be called afresh for each
  // new op; an empty chain yields the all-zero key, the same value the genesis is given.
  auto prev = [&] { return ops.empty() ? Key32{} : zemk::fleet_op_hash(ops.back()); };
  ops.push_back(zemk::sign_fleet_op(d, hp, Key32{}, FleetOpKind::genesis, me, 1, me, filled(0x77), std::nullopt,
                                    std::nullopt, std::nullopt, 1));
  if (declare) {
    ops.push_back(zemk::sign_fleet_op(d, hp, prev(), FleetOpKind::declare, me, 2, me, Key32{}, std::nullopt,
                                      std::nullopt, d.key_bundle(), schemes));
  }
  // Fills up to length whatever came before: for 20 with a declare op, k runs from 1 to 18; for
  // 1,000 without one, from 1 to 999. A length below the ops already present adds nothing and
  // removes nothing.
  for (std::uint64_t k = 1; ops.size() < length; ++k) {
    ops.push_back(zemk::sign_fleet_op(d, hp, prev(), FleetOpKind::checkpoint, me, 3, me, Key32{}, std::nullopt,
                                      zemk::FleetCheckpoint{filled(9), k, 0}, std::nullopt, schemes));
  }
  return ops;
}

void BM_FoldThreeEggChain(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count, and the chain needs signing only once.
  static const auto chain = chain_of(
      zemk::DeviceSigner::full(zemk::derive_device_keys(base::Bytes(32, 0x5a))), 20, true, 7);
  for (auto _ : state) {
    auto fold = zemk::fold_fleet_chain(chain);
    // A fold that fails, or whose floor is not the 7 the later ops were signed with, ends the run
    // with an error instead of a time.
    if (!fold || fold->floor != 7) state.SkipWithError("chain does not fold");
    benchmark::DoNotOptimize(fold);
  }
  state.SetLabel("20 ops, Ed25519 + Falcon-512 + SPHINCS+");
}
BENCHMARK(BM_FoldThreeEggChain)->Unit(benchmark::kMillisecond);

void BM_FoldEd25519Chain(benchmark::State& state) {
  static const auto chain = chain_of(
      zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(3))), 1000, false, 1);
  for (auto _ : state) {
    auto fold = zemk::fold_fleet_chain(chain);
    if (!fold) state.SkipWithError("chain does not fold");
    benchmark::DoNotOptimize(fold);
  }
  state.SetLabel("1,000 ops");
}
BENCHMARK(BM_FoldEd25519Chain)->Unit(benchmark::kMillisecond);

// One op read where its field lies.
void BM_DecodeFleetOp(benchmark::State& state) {
  const auto signer = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(3)));
  base::Bytes field;
  // With length 2 and no declare op, back() is the one checkpoint after the genesis; it is encoded
  // once, before the timing starts.
  qxd::QxdField{"op", zemk::fleet_op_values(chain_of(signer, 2, false, 1).back())}.encode_into(field);
  std::size_t pos = 0;
  // The view's values lie in field, so field must stay alive and unchanged while the loop decodes
  // from it.
  const auto view = qxd::read_field_view(field, pos).value();
  for (auto _ : state) {
    auto op = zemk::decode_fleet_op(view.values);
    benchmark::DoNotOptimize(op);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeFleetOp);

// The same op from values in memory (written out, then read as above).
void BM_DecodeFleetOpFromValues(benchmark::State& state) {
  const auto signer = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(3)));
  const auto values = zemk::fleet_op_values(chain_of(signer, 2, false, 1).back());
  for (auto _ : state) {
    auto op = zemk::decode_fleet_op(values);
    benchmark::DoNotOptimize(op);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeFleetOpFromValues);

// A 20-op chain as the service sends it, read back into ops by `read`.
template <class Read>
void decode_chain20(benchmark::State& state, Read read) {
  const auto signer = zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(3)));
  qxd::QxdBuilder b;
  b.add_section(zemk::fleet_chain_section(chain_of(signer, 20, false, 1)));
  const base::Bytes doc = b.build().value();
  for (auto _ : state) {
    // Header parsing is inside the timed loop, so both variants pay for it and differ only in what
    // read does.
    auto header = qxd::QxdHeader::parse(doc);
    auto ops = read(doc, *header);
    if (!ops || ops->size() != 20) state.SkipWithError("chain does not decode");
    benchmark::DoNotOptimize(ops);
  }
  // Counts the whole document, header included, for each iteration, which lets the library report
  // bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// Read where it lies.
void BM_DecodeFleetChain20(benchmark::State& state) {
  decode_chain20(state, [](const base::Bytes& doc, const qxd::QxdHeader& header) {
    auto at = qxd::first_section_body(header.toc, doc, header.header_length);
    return zemk::decode_fleet_chain_body(doc, **at);
  });
}
BENCHMARK(BM_DecodeFleetChain20);

// The same chain through a parsed section (the values made, then read again).
void BM_DecodeFleetChain20FromSection(benchmark::State& state) {
  decode_chain20(state, [](const base::Bytes& doc, const qxd::QxdHeader& header) {
    auto section = qxd::QxdSection::parse_at(header.toc, doc, header.header_length);
    return zemk::decode_fleet_chain_section(*section);
  });
}
BENCHMARK(BM_DecodeFleetChain20FromSection);

}  // namespace
