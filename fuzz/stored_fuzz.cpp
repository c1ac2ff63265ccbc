// Records of the application read back from the vault: a contact's stored state
// and a friendship's chains. The first byte picks the reader. What decodes is
// written again and reads back to the same bytes.

#include "base/clock.hpp"
#include "harness.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/types/contact_state.hpp"

namespace {

using namespace qorvat::types;

void contact(base::ByteView bytes) {
  Contact c;
  if (!decode_contact_state(c, bytes)) return;
  auto once = encode_contact_state(c);
  fuzz::check(once.has_value(), "a decoded contact is written", once ? "" : once.error().text);
  Contact again;
  fuzz::check(decode_contact_state(again, *once).has_value(), "a written contact reads back");
  auto twice = encode_contact_state(again);
  fuzz::check(twice.has_value() && *twice == *once, "a contact reads back as written");
}

void chains(base::ByteView bytes) {
  base::ManualClock clock;
  auto read = decode_friendship_chains(bytes, clock);
  if (!read) return;
  auto once = encode_friendship_chains(*read, clock);
  fuzz::check(once.has_value(), "decoded chains are written", once ? "" : once.error());
  auto again = decode_friendship_chains(*once, clock);
  fuzz::check(again.has_value(), "written chains read back", again ? "" : again.error());
  auto twice = encode_friendship_chains(*again, clock);
  fuzz::check(twice.has_value() && *twice == *once, "chains read back as written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const bool is_contact = in.byte() & 1;
  if (is_contact) {
    contact(in.rest());
  } else {
    chains(in.rest());
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  auto filled = [](std::uint8_t v) {
    Id32 a;
    a.fill(v);
    return a;
  };
  auto tagged = [](std::uint8_t reader, base::ByteView rest) {
    base::Bytes b{reader};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
  };
  Contact c;
  c.id = filled(1);
  c.identity_key = filled(2);
  c.trust_level = 3;
  c.friendship_id = filled(4);
  c.added = -5;
  c.roster_updated = 77;
  c.published_name = "Zo\xC3\xAB";
  base::ManualClock clock;
  FriendshipChains f = make_friendship_chains(filled(1), {filled(2), filled(3)}, filled(4), filled(5), {}, filled(6),
                                              filled(7));
  f.era_index = 3;
  f.rows_since_ratchet = 17;
  return {
      {"contact", tagged(1, *encode_contact_state(c))},
      {"chains", tagged(0, *encode_friendship_chains(f, clock))},
  };
}

}  // namespace fuzz
