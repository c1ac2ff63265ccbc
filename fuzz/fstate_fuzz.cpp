// Fleet state documents from the service and from siblings: the tolerant decoder,
// and the merge of two versions. What decodes is written again and reads back to
// the same document; the merge does not depend on the order of its inputs.

#include "base/clock.hpp"
#include "fleet_state.hpp"
#include "harness.hpp"

namespace {

base::Bytes written(const zemk::FleetStateDocument& doc) {
  base::ManualClock clock;
  return zemk::build_fstate_document(doc, clock);
}

// The written form of what decodes from `bytes`, checked to be a fixed point.
std::optional<zemk::FleetStateDocument> decoded(base::ByteView bytes) {
  auto doc = zemk::decode_fstate_document(bytes);
  if (!doc) return std::nullopt;
  const base::Bytes once = written(*doc);
  auto again = zemk::decode_fstate_document(once);
  fuzz::check(again.has_value(), "a written fleet state reads back", again ? "" : again.error());
  fuzz::check(written(*again) == once, "a fleet state reads back as written");
  return *doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two documents: a 16-bit length, the first, then the second.
  fuzz::Input in(data, size);
  const base::ByteView first = in.take(in.u16());
  const base::ByteView second = in.rest();
  auto a = decoded(first);
  auto b = decoded(second);
  if (a && b) {
    fuzz::check(written(zemk::merge_fstate(*a, *b)) == written(zemk::merge_fstate(*b, *a)),
                "the merge does not depend on the order of its inputs");
  }
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  const base::Bytes a = written(sample_fleet_state(0));
  const base::Bytes b = written(sample_fleet_state(3));
  base::Bytes pair{static_cast<std::uint8_t>(a.size() >> 8), static_cast<std::uint8_t>(a.size())};
  pair.insert(pair.end(), a.begin(), a.end());
  pair.insert(pair.end(), b.begin(), b.end());
  base::ManualClock clock;
  const auto settings = sample_fleet_state(1);
  const base::Bytes only_settings = zemk::build_settings_document(settings.globals, settings.devices, clock);
  base::Bytes settings_pair{static_cast<std::uint8_t>(only_settings.size() >> 8),
                            static_cast<std::uint8_t>(only_settings.size())};
  settings_pair.insert(settings_pair.end(), only_settings.begin(), only_settings.end());
  settings_pair.insert(settings_pair.end(), a.begin(), a.end());
  return {{"two-states", pair}, {"settings-and-state", settings_pair}};
}

}  // namespace fuzz
