// Untrusted bytes as an image document: opening gives a document or an error,
// never a crash, a read past the input, an end of the process on a name from the
// input or an allocation the input only claims. An opened document holds a plane.

#include "harness.hpp"
#include "qxd/builder.hpp"
#include "qxd/container/generation_writer.hpp"
#include "qxd/tests/visual/memory_file.hpp"
#include "qxd/tests/visual/visual_fixture.hpp"
#include "qxd/visual/open.hpp"
#include "qxd/visual/writer.hpp"

// Each input takes one of two paths: a refusal, whose error must still be able to describe itself,
// or a document whose planes are checked. The seeds below start the search from complete
// documents, from documents with a second generation appended, and from one with extra bytes at
// its end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto opened = qxd::open_visual_document({data, size});
  // The message is built and dropped, so the error's formatting runs on refused inputs too.
  if (!opened) {
    (void)opened.error().display();
    return 0;
  }
  fuzz::check(!opened->planes.empty(), "an opened document holds a plane");
  return 0;
}

namespace fuzz {

namespace {

// `doc` with one generation that writes `section` again.
base::Bytes with_rewritten(const base::Bytes& doc, std::string_view section) {
  // The new generation is written against the container opened from `doc`, and its bytes go after
  // `doc`, which stays unchanged as the front of the result.
  qxd::testing::MemoryFile file(doc);
  auto container = qxd::open_container(file);
  if (!container) fail("seed container", container.error().display());
  qxd::GenerationRequest r;
  r.tool = "fuzz";
  r.action = "seed";
  // The fields come from the full fixture document, not from `doc`, so a section that `doc` does
  // not have can be added too. A name the fixture lacks matches nothing and leaves the request
  // without sections.
  const auto sections = qxd::visual_sections(qxd::testing::full_document()).value();
  for (const qxd::VisualSection& s : sections) {
    if (s.name != section) continue;
    qxd::QxdSection out(s.name);
    for (const auto& [name, value] : s.fields) out.add_value(name, value);
    r.sections.push_back({std::move(out), std::nullopt});
  }
  auto built = qxd::write_visual_document(r, *container);
  if (!built) fail("seed generation", built.error().display());
  base::Bytes out = doc;
  out.insert(out.end(), built->bytes.begin(), built->bytes.end());
  return out;
}

}  // namespace

std::vector<Seed> seeds() {
  const base::Bytes visual = qxd::write_visual_sections(qxd::testing::full_document()).value();
  const base::Bytes appended = with_rewritten(visual, "capture");
  base::Bytes stale = appended;
  // Seven more bytes after a whole generation, so the file no longer ends where its last
  // generation does.
  stale.insert(stale.end(), {0x52, 0xC3, 0x85, 0x3C, 1, 2, 3});

  qxd::QxdBuilder spectral = qxd::QxdBuilder::without_creation_time();
  // Eight samples fill the shape {1, 2, 4}: one channel, two rows, four columns. All fit in 12
  // bits, whose largest value is the white level 4095.
  const std::vector<std::uint16_t> samples = {1, 2, 3, 4, 5, 6, 7, 8};
  spectral.add_section_fields(
      "spectral_image",
      {{"width", qxd::QxdType::u(4)},
       {"height", qxd::QxdType::u(2)},
       {"channel_count", qxd::QxdType::n(1)},
       {"black", qxd::QxdType::vector(std::vector<float>{0.0f})},
       {"white", qxd::QxdType::vector(std::vector<float>{4095.0f})},
       {"channel_names", qxd::QxdType::a("luma")},
       {"layout", qxd::QxdType::a("planar")},
       {"samples", qxd::QxdType::p(qxd::BitPackedTensor::from_u16_samples({1, 2, 4}, 12, samples))}});
  const base::Bytes spectral_doc = spectral.build().value();

  qxd::QxdBuilder icon = qxd::QxdBuilder::without_creation_time();
  icon.add_section_fields("image", {{"pixels", qxd::QxdType::v('a', {1, 2, 3})}});
  return {{"visual", visual},
          {"appended", appended},
          {"stale-tail", stale},
          {"spectral", spectral_doc},
          {"spectral-appended", with_rewritten(spectral_doc, "plane.b0.s0.sensor")},
          {"icon", icon.build().value()}};
}

}  // namespace fuzz
