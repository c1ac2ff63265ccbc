#pragma once
// The background check of a mirrored vault: the secondary file's copy of the
// committed state (the root record, the head spine, every live tract block
// and the furrows of large values) checked a few blocks at a time against
// what the state names: the seal a pointer carries, the record the vault
// holds, or the key and chunk index of the leaf. Only a copy that is the named
// block is written over the other file; a copy that merely seals is never a
// source. What neither file holds is counted.

#include <cstdint>

#include "belmistrad/vault.hpp"

namespace belmistrad {

struct MirrorCheckStep {
  std::uint64_t checked = 0;     // blocks compared
  std::uint64_t repaired = 0;    // copies written again from the other file
  std::uint64_t unrepaired = 0;  // blocks whole on neither file
  bool done = false;             // every block of the lap has been compared
};

class MirrorCheck {
 public:
  // Compares up to `budget` blocks of the vault's committed state, going on
  // where the last step stopped; call it only with nothing pending. A vault
  // without both files has nothing to check. A failing read or write of the
  // secondary degrades the mirror; a failing primary read is returned.
  VaultResult<MirrorCheckStep> step(Vault& vault, std::uint64_t budget);
  bool done() const { return done_; }

 private:
  bool meta_done_ = false;
  std::uint64_t next_ = 0;  // tract position the next step starts from
  bool done_ = false;
};

}  // namespace belmistrad
