// Untrusted bytes as an image container: locating the newest generation and
// walking its chain back give a header or an error, never a crash, a read past
// the input or a scan that loops. A located header lies inside the input.

#include "harness.hpp"
#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/container/generations.hpp"
#include "qxd/tests/visual/generation_fixture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qxd::ByteSource source = qxd::ByteSource::memory({data, size});
  auto newest = qxd::locate_newest_generation(source);
  if (!newest) {
    (void)newest.error().display();
    return 0;
  }
  fuzz::check(newest->offset + newest->declared_length <= size, "the header lies inside the input");
  if (auto end = qxd::walk_generations(source, *newest); !end) (void)end.error().display();
  return 0;
}

namespace fuzz {

std::vector<Seed> seeds() {
  qxd::QxdBuilder b = qxd::QxdBuilder::without_creation_time();
  b.add_section_fields("visual", {{"tracks", qxd::QxdType::a("b0")}});
  base::Bytes doc = b.build().value();
  const std::uint64_t first_len = qxd::QxdHeader::parse(doc).value().header_length;
  base::Bytes chain = doc;
  const std::uint64_t start = chain.size();
  chain.insert(chain.end(), 12, 0xAA);
  const std::uint64_t at = chain.size();
  qxd::GenerationLabels l = qxd::testing::labels(1, start);
  l.prev = 0;
  l.prev_hash = primitives::blake3(base::ByteView(doc).subspan(0, first_len));
  const std::vector<qxd::CarriedEntry> entries = {
      qxd::CarriedEntry{"body1", start, 12, 1, std::nullopt, std::nullopt, std::nullopt, {}}};
  const base::Bytes h = qxd::testing::settled_generation_header(l, entries, at + 16);
  chain.insert(chain.end(), h.begin(), h.end());
  chain.insert(chain.end(), qxd::kTrailerMagic.begin(), qxd::kTrailerMagic.end());
  for (int i = 7; i >= 0; --i) chain.push_back(static_cast<std::uint8_t>(at >> (8 * i)));
  base::Bytes cut = chain;
  cut.resize(cut.size() - 5);
  return {{"first-document", doc}, {"one-generation", chain}, {"cut-trailer", cut}};
}

}  // namespace fuzz
