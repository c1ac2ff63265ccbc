// Fleet chains from the service: the chain section decoded op by op, each op's
// value list read back to the same op, and the fold that judges the chain.

#include "harness.hpp"
#include "qxd/builder.hpp"
#include "qxd/first_section.hpp"
#include "qxd/header.hpp"
#include "zemk/fleet_fold.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/tests/fleet_chain_util.hpp"

// Bytes without a readable header or section end early. From there the chain is read by two routes
// that must agree, then written and read back, and finally folded.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const base::ByteView bytes(data, size);
  auto header = qxd::QxdHeader::parse(bytes);
  if (!header) return 0;
  auto section = qxd::QxdSection::parse_at(header->toc, bytes, header->header_length);
  if (!section) return 0;
  auto chain = zemk::decode_fleet_chain_section(*section);
  // Read in place, the same body gives the same ops or the same refusal.
  if (auto at = qxd::first_section_body(header->toc, bytes, header->header_length); at && *at) {
    auto in_place = zemk::decode_fleet_chain_body(bytes, **at);
    // The outcomes are compared first, because the next two lines take the value or the error of
    // in_place going by the outcome of chain alone.
    fuzz::check(in_place.has_value() == chain.has_value(), "the chain reads in place as from its section");
    if (chain) fuzz::check(*in_place == *chain, "the ops read in place are the section's");
    if (!chain) fuzz::check(in_place.error() == chain.error(), "the refusal in place is the section's");
  }
  // This return comes after the comparison in place, so that refusals are compared too.
  if (!chain) return 0;
  for (const zemk::FleetOp& op : *chain) {
    const auto values = zemk::fleet_op_values(op);
    auto again = zemk::decode_fleet_op(values);
    fuzz::check(again.has_value() && *again == op, "an op's value list reads back as the op");
    (void)zemk::fleet_op_hash(op);
  }
  // The ops were checked singly above; this checks the section as a whole, with their number and
  // order.
  auto written = zemk::decode_fleet_chain_section(zemk::fleet_chain_section(*chain));
  fuzz::check(written.has_value() && *written == *chain, "a chain section reads back as written");
  auto fold = zemk::fold_fleet_chain(*chain);
  auto members = zemk::fleet_chain_members(*chain);
  // Both calls must succeed or fail together before the line below may read the members of each.
  fuzz::check(fold.has_value() == members.has_value(), "the members come from the fold");
  if (fold) fuzz::check(fold->members == *members, "the members are the fold's");
  // A chain that decodes may still be refused by the fold. That is a valid result, and its error
  // is put through the text function.
  if (!fold) (void)zemk::debug_text(fold.error());
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  using namespace zemk::testing;
  using zemk::FleetOpKind;
  // The signers mix two key types, so the chain holds ops for both. Order counts: a device is
  // added before an op names it, and the unlock follows its lock.
  const zemk::DeviceSigner first = ed_device(1), second = falcon_device(2), third = ed_device(3);
  ChainBuilder chain;
  chain.genesis(first)
      .add(first, second, ed_falcon_bundle(second))
      .add(second, third)
      .simple(FleetOpKind::lock, first, key_of(third))
      .simple(FleetOpKind::unlock, first, key_of(third))
      .simple(FleetOpKind::remove, third, key_of(third));
  auto document = [](std::span<const zemk::FleetOp> ops) {
    qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
    b.add_section(zemk::fleet_chain_section(ops));
    return *std::move(b).build();
  };
  // The second seed is the same chain cut to its first op, the genesis.
  return {
      {"chain", document(chain.ops)},
      {"chain-genesis", document(std::span(chain.ops).first(1))},
  };
}

}  // namespace fuzz
