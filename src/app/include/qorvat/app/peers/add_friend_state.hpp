#pragma once
// What adding a friend keeps between the press and its answer: the off-grid
// handle hash with the hash it runs (the memory-hard one unless a test gives
// another).

#include <memory>

#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/app/peers/offgrid_hash.hpp"

namespace qorvat::app::peers {

struct AddFriendFields {
  network::HandleHasher offgrid_hash_fn;
  // Made by the first off-grid add.
  std::unique_ptr<OffGridHasher> offgrid_hash;
};

}  // namespace qorvat::app::peers
