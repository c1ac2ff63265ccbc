/*
 * Opens containers from bytes in memory, from a path and from a located generation, and checks
 * that the three agree on the document or on the error. Valid containers are built with the
 * fixture helpers or the visual writer, and the refused ones partly by hand from bare headers.
 * Later generations are laid over an earlier container, through DocumentAppender on a real file or
 * in memory through with_generation, and the longer container is opened again. Expected documents
 * are edited alongside the sections appended, so a section that was not rewritten has to come
 * through from the older generation.
 */
#include "qxd/visual/open.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "base/testing/sandbox.hpp"
#include "generation_fixture.hpp"
#include "open_fixture.hpp"
#include "qxd/container/document_appender.hpp"
#include "qxd/container/generations.hpp"
#include "qxd/visual/image_document.hpp"
#include "spectral_image/image_doc_fixture.hpp"
#include "visual_fixture.hpp"

namespace qxd {
namespace {

using testing::built_document;
using testing::NamedSections;
using testing::NamedValues;

// Sandbox-backed because opening by path needs real files; the containers opened by all ways are
// written under root().
class OpenVisual : public base::testing::SandboxTest {
 protected:
  // The three ways in, which must agree: bytes in memory, a file by path, and a
  // file whose newest generation the caller located.
  std::expected<VisualDocument, VisualDocumentError> open_all_ways(const base::Bytes& bytes, const std::string& what) {
    // The result from memory is the reference for the other two ways and is what the test gets
    // back.
    const auto in_memory = open_visual_document(bytes);
    // The counter gives a new file name per call, 0.qxd, 1.qxd and so on, since the table tests
    // call this several times within one fixture.
    const auto path = root() / (std::to_string(files_++) + ".qxd");
    testing::write_file(path, bytes);
    const auto from_file = open_visual_file(path);
    // The whole result is compared, not just success, so a refused document must give an equal
    // error from memory and from the file.
    EXPECT_EQ(in_memory, from_file) << what;
    testing::MemoryFile file(bytes);
    // A container whose newest generation cannot be located has no third way to try, so this
    // comparison is skipped; the one above has already covered its error.
    if (auto newest = locate_newest_generation(ByteSource::file(file))) {
      EXPECT_EQ(decode_visual_document(file, *newest), in_memory) << what;
    }
    return in_memory;
  }
  int files_ = 0;
};

base::Bytes first_document(const VisualDocument& doc) { return write_visual_sections(doc).value(); }

TEST_F(OpenVisual, AWrittenDocumentReadsBackWhole) {
  const VisualDocument doc = testing::full_document();
  const auto opened = open_all_ways(first_document(doc), "full");
  ASSERT_TRUE(opened) << opened.error().display();
  // Members are compared one by one before the whole document, so that a failure shows which
  // member differs; EXPECT lets the remaining comparisons run.
  EXPECT_EQ(opened->capture, doc.capture);
  EXPECT_EQ(opened->title, doc.title);
  EXPECT_EQ(opened->tracks, doc.tracks);
  EXPECT_EQ(opened->spans, doc.spans);
  EXPECT_EQ(opened->planes, doc.planes);
  EXPECT_EQ(opened->graphs, doc.graphs);
  EXPECT_EQ(opened->views, doc.views);
  EXPECT_EQ(opened->characterization, doc.characterization);
  EXPECT_EQ(opened->observer, doc.observer);
  EXPECT_EQ(opened->xmp, doc.xmp);
  EXPECT_EQ(opened->icc, doc.icc);
  EXPECT_EQ(opened->default_view, doc.default_view);
  EXPECT_EQ(opened->text, doc.text);
  EXPECT_EQ(opened->profile_name, doc.profile_name);
  EXPECT_EQ(opened->calibration_signature, doc.calibration_signature);
  EXPECT_EQ(opened->handle, doc.handle);
  EXPECT_EQ(opened->calibration_hash, doc.calibration_hash);
  EXPECT_EQ(opened->camera_id, doc.camera_id);
  EXPECT_EQ(opened->identity, doc.identity);
  // Comes last to catch a difference in anything the list above does not name.
  EXPECT_EQ(*opened, doc);
}

// Generation 0, then two generations built and appended to the file, then the
// file reopened: later sections replace earlier ones, and the chain walks back.
TEST_F(OpenVisual, GenerationsAppendedToAFileReplaceWhatTheyRewrite) {
  const VisualDocument doc0 = testing::full_document();
  // Kept until the end, because its size is what the walk back through the generations must arrive
  // at.
  const base::Bytes gen0 = first_document(doc0);
  const auto path = root() / "photo.qxd";
  testing::write_file(path, gen0);

  // The running expectation: it is edited before each append, and the sections to append are taken
  // from it, so it must describe the document as of the newest generation.
  VisualDocument want = doc0;
  // The two bytes C3 A9 are one accented letter in UTF-8, which makes the title non-ASCII and
  // decides the kind checked at the end of this test.
  want.title = "Caf\xC3\xA9";
  want.capture->make = "Other";
  want.planes[0].program = "edited";
  // A rewritten plane is read at the position of its later section and not where the one it
  // replaces stood. The rotation moves the first plane behind the others, so planes A, B, C become
  // B, C, A.
  std::rotate(want.planes.begin(), want.planes.begin() + 1, want.planes.end());  // the sensor plane goes last
  {
    // The block ends this appender's life before the file is opened again, so the second appender
    // has to find generation 1 in the file itself.
    auto appender = DocumentAppender::open(path);
    ASSERT_TRUE(appender) << appender.error().display();
    EXPECT_EQ(appender->container().generation, 0u);
    // Just the three sections touched by the edits above are handed over; the rest of the expected
    // document must still be read from generation 0.
    const auto first = appender->append(testing::request_of({testing::written_section(want, "visual"),
                                                             testing::written_section(want, "capture"),
                                                             testing::written_section(want, "plane.b0.s0.sensor")}));
    ASSERT_TRUE(first) << first.error().display();
    EXPECT_EQ(appender->container().generation, 1u);
  }
  // The bit depth changes through the rewritten view.main. The five lines of edits do not all come
  // from that section: the two texts, xmp and icc are expected to vanish because the request below
  // drops the section named foreign.
  want.views[0].bits = 16;
  want.profile_name.clear();
  want.calibration_signature.clear();
  want.xmp.reset();
  want.icc.reset();
  {
    auto appender = DocumentAppender::open(path);
    ASSERT_TRUE(appender) << appender.error().display();
    // The second argument lists sections to drop. Nothing replaces foreign, so what it held must
    // read as unset instead of falling back to the older generation.
    const auto second = appender->append(testing::request_of({testing::written_section(want, "view.main")}, {"foreign"}));
    ASSERT_TRUE(second) << second.error().display();
  }

  const auto from_file = open_visual_file(path);
  ASSERT_TRUE(from_file) << from_file.error().display();
  EXPECT_EQ(*from_file, want);
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of defining the bytes.
  const base::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(open_visual_document(bytes), from_file);

  const ByteSource source = ByteSource::memory(bytes);
  const auto newest = locate_newest_generation(source).value();
  // Two appends after generation 0 give generation 2, its header accounts for the file to the last
  // byte, and walking back ends at the length of the original container.
  EXPECT_EQ(label_u64(newest.header.toc, "gen"), 2u);
  EXPECT_EQ(newest.header.file_length, bytes.size());
  EXPECT_EQ(walk_generations(source, newest), gen0.size());

  // The accented title is written as coded text, which ASCII texts are not.
  for (const TocEntry& e : newest.header.toc) {
    if (e.name != "visual") continue;
    std::size_t pos = 0;
    // Entry offsets count from the start of the file, so the span is cut from all the bytes; the
    // parse position then starts at 0 within that span.
    const auto body = QxdSection::parse(base::ByteView(bytes).subspan(e.offset, e.size), pos).value();
    for (const QxdField& f : body.fields) {
      if (f.name == "title") {
        EXPECT_EQ(f.values.at(0).kind(), Kind::x);
      }
      if (f.name == "default_view") {
        EXPECT_EQ(f.values.at(0).kind(), Kind::a);
      }
    }
  }
}

// The fields the visual writer gives the section of that name.
NamedValues writer_fields(const VisualDocument& d, std::string_view section) {
  // A name that matches no section gives an empty list without a failure, so a misspelled name
  // shows up later as missing fields. Names are copied into strings because the sections are local
  // to this function.
  NamedValues out;
  const auto sections = visual_sections(d).value();
  for (const VisualSection& s : sections) {
    if (s.name != section) continue;
    for (const auto& [name, value] : s.fields) out.emplace_back(std::string(name), value);
  }
  return out;
}

NamedValues plane_fields(std::uint8_t sample) {
  VisualPlane p = testing::small_plane("b0", "s0", "sensor", 1);
  p.samples = WrappedBytes{'z', {sample}};
  VisualDocument d;
  d.planes = {p};
  return writer_fields(d, "plane.b0.s0.sensor");
}

// The smallest useful visual section: a title and no default view.
const NamedValues kVisualFields = {{"title", QxdType::a("T")}};

// A header of the given entries with nothing after it.
base::Bytes bare_header(std::vector<CarriedEntry> entries) {
  return testing::settled_generation_header(testing::labels(0, 0), entries);
}

// Each case pairs a container with a check on the opened document, since what has to hold differs
// from case to case.
TEST_F(OpenVisual, SectionsAreMergedByTheirNames) {
  struct Case {
    const char* name;
    base::Bytes bytes;
    std::function<void(const VisualDocument&)> check;
  };
  const Case cases[] = {
      {"a plane of the same identity again",
       built_document({{"visual", kVisualFields},
                       {"plane.b0.s0.sensor", plane_fields(1)},
                       {"plane.b0.s0.other", plane_fields(2)},
                       {"plane.b0.s0.sensor", plane_fields(3)}}),
       [](const VisualDocument& d) {
         // Three plane sections carry two identities. The sensor plane with sample 3 replaces the
         // one with sample 1 and takes the later position, which leaves other first and sensor
         // second.
         ASSERT_EQ(d.planes.size(), 2u);
         EXPECT_EQ(d.planes[0].name_c, "other");
         EXPECT_EQ(d.planes[1].name_c, "sensor");
         EXPECT_EQ(d.planes[1].samples, PlaneSamples(WrappedBytes{'z', {3}}));
       }},
      {"two captures",
       built_document({{"visual", kVisualFields},
                       {"capture", {{"make", QxdType::a("First")}}},
                       {"plane.b0.s0.sensor", plane_fields(1)},
                       {"capture", {{"make", QxdType::a("Second")}}}}),
       [](const VisualDocument& d) { EXPECT_EQ(d.capture->make, "Second"); }},
      {"names of the wrong length are ignored",
       built_document({{"visual", kVisualFields},
                       {"plane.b0.s0", plane_fields(1)},
                       {"view", {{"bits", QxdType::a("not a number")}}},
                       {"plane.b0.s0.sensor.extra", plane_fields(1)},
                       {"unknown", {{"x", QxdType::u(1)}}},
                       {"plane.b0.s0.sensor", plane_fields(1)}}),
       [](const VisualDocument& d) {
         // A plane name has four parts, so those with three and five are passed over, as is view
         // without a second part. The text stored as bits shows that such a section is not
         // decoded: reading it as a view would have to deal with a value that is no number.
         EXPECT_EQ(d.planes.size(), 1u);
         EXPECT_TRUE(d.views.empty());
       }},
      {"colour_profile reads as characterization",
       built_document({{"visual", kVisualFields},
                       {"colour_profile", writer_fields(testing::full_document(), "characterization")},
                       {"plane.b0.s0.sensor", plane_fields(1)}}),
       [](const VisualDocument& d) {
         // Asserted first because two absent values would also compare equal. The observer must
         // come from the same section, as nothing else in this container could supply it.
         ASSERT_TRUE(d.characterization);
         EXPECT_EQ(d.characterization, testing::full_document().characterization);
         EXPECT_EQ(d.observer, testing::full_document().observer);
       }},
      {"an empty visual section",
       built_document({{"visual", {}}, {"plane.b0.s0.sensor", plane_fields(1)}}),
       [](const VisualDocument& d) {
         // A visual section without fields still counts as present: its texts read as empty and
         // the document opens, where a container lacking the section is refused.
         EXPECT_EQ(d.title, "");
         EXPECT_EQ(d.default_view, "");
         EXPECT_EQ(d.planes.size(), 1u);
       }},
  };
  for (const Case& c : cases) {
    const auto opened = open_all_ways(c.bytes, c.name);
    // Stops the test before the check dereferences a failed result.
    ASSERT_TRUE(opened) << c.name << ": " << opened.error().display();
    c.check(*opened);
  }
}

// Errors are compared as whole values, so the kind of error and the details it carries must both
// match.
TEST_F(OpenVisual, Refusals) {
  struct Case {
    const char* name;
    base::Bytes bytes;
    VisualDocumentError want;
  };
  // The entry claims 50 bytes at offset 1,000,000, far behind the end of a container that is
  // nothing but a header; the error must repeat both numbers and the real length.
  const std::vector<CarriedEntry> far_entry = {
      CarriedEntry{"plane.b0.s0.sensor", 1'000'000, 50, 1, std::nullopt, std::nullopt, std::nullopt, {}}};
  const base::Bytes far = bare_header(far_entry);
  // The entry promises a body of 3 bytes, and the three bytes inserted behind the header do not
  // form a section.
  base::Bytes broken_body = bare_header({CarriedEntry{"visual", 0, 3, 1, std::nullopt, std::nullopt, std::nullopt, {}}});
  const std::uint64_t broken_at = broken_body.size();
  broken_body.insert(broken_body.end(), {'[', '(', ']'});
  std::size_t parsed_to = 0;
  // The expected text comes from running the parser on the same bytes, so the opener must pass the
  // parser's message on unchanged while its wording stays free to change.
  const std::string parse_fault = QxdSection::parse(base::ByteView(broken_body).subspan(broken_at), parsed_to).error();
  // Several cases also fix which refusal wins. An image section beside a plane is reported as such
  // although visual is missing too, and the invalid name is reported although that container has
  // no plane either.
  const Case cases[] = {
      {"an icon with a plane",
       built_document({{"image", {{"pixels", QxdType::v('a', {1, 2})}}}, {"plane.b0.s0.sensor", plane_fields(1)}}),
       VisualDocumentError::Message{std::string(kImageNotVisual)}},
      {"no entries at all", testing::hand_document({}, {}), VisualDocumentError::Missing{"visual"}},
      {"only labels", bare_header({}), VisualDocumentError::Missing{"visual"}},
      {"a label holding a key alone",
       bare_header({CarriedEntry{"plane.b0.s0.sensor", 0, 0, 0, std::nullopt, std::nullopt,
                                 QxdType::bytes(Kind::ke, base::Bytes(32, 1)), {}}}),
       VisualDocumentError::Missing{"visual"}},
      {"neither visual nor image", built_document({{"plane.b0.s0.sensor", plane_fields(1)}}),
       VisualDocumentError::Missing{"visual"}},
      {"visual without a plane", built_document({{"visual", kVisualFields}}), VisualDocumentError::Missing{"plane"}},
      {"an empty section of an invalid name", testing::hand_document({{"visual", 0, 0}, {"Bad..name", 0, 0}}, {}),
       VisualDocumentError::Message{"invalid section name 'Bad..name'"}},
      {"a section past the end", far,
       ContainerError(ContainerError::EntryOutOfRange{"plane.b0.s0.sensor", 1'000'000, 50, far.size()})},
      {"a body that does not parse", broken_body,
       ContainerError(ContainerError::Parse{parse_fault})},
  };
  for (const Case& c : cases) {
    const auto opened = open_all_ways(c.bytes, c.name);
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error(), c.want) << c.name << ": " << opened.error().display();
  }
  // Opened by path alone, since a file that does not exist has no bytes for the other ways. The
  // message is the path followed by the system's text.
  const auto missing = open_visual_file(root() / "absent.qxd");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), (root() / "absent.qxd").string() + ": No such file or directory");
}

// --- spectral image documents -------------------------------------------------

NamedValues spectral_fields() {
  // Eight samples fill one channel of 2 rows by 4 columns, matching the tensor shape {1, 2, 4}.
  // They are packed at 12 bits, whose largest value, 4095, is also the white level.
  const std::vector<std::uint16_t> samples = {1, 2, 3, 4, 5, 6, 7, 8};
  return {
      {"width", QxdType::u(4)},
      {"height", QxdType::u(2)},
      {"channel_count", QxdType::n(1)},
      {"black", testing::f32s({0.5f})},
      {"white", testing::f32s({4095.0f})},
      {"channel_names", QxdType::a("luma")},
      {"layout", QxdType::a("planar")},
      {"make", QxdType::a("Acme")},
      {"samples", QxdType::p(BitPackedTensor::from_u16_samples({1, 2, 4}, 12, samples))},
  };
}

NamedValues exposure_view(float stops) {
  // One operation with one parameter: the count of 1 assigns the single value in params to
  // exposure.
  return {{"space", QxdType::a("rec2020")},
          {"param_counts", testing::u32s({1})},
          {"ops", QxdType::a("exposure")},
          {"classes", QxdType::a("creative")},
          {"params", testing::f32s({stops})}};
}

base::Bytes spectral_document() {
  return built_document({{"spectral_image", spectral_fields()}, {"view_transform", exposure_view(0.5f)}});
}

TEST_F(OpenVisual, ASpectralImageOpensOnItsFirstGeneration) {
  const base::Bytes gen0 = spectral_document();
  const auto base = open_all_ways(gen0, "spectral");
  ASSERT_TRUE(base) << base.error().display();
  // The container holds no plane section, yet the opened document shows one plane under a regular
  // plane name. That name is what lets a later generation replace it.
  ASSERT_EQ(base->planes.size(), 1u);
  EXPECT_EQ(base->planes[0].section_name(), "plane.b0.s0.sensor");
  EXPECT_EQ(base->capture->make, "Acme");
  ASSERT_EQ(base->graphs.size(), 1u);
  // The graph starts at the spectral image and ends with the stored view transform, whose 0.5
  // stops appear as the last node's parameter.
  EXPECT_EQ(base->graphs[0].nodes.at(0).ref, "spectral_image");
  EXPECT_EQ(base->graphs[0].nodes.back().params, std::vector<float>{0.5f});

  // A later generation replaces the plane and repeats the view transform, which
  // the spectral base already holds.
  GenerationRequest r = testing::request_of({});
  QxdSection plane("plane.b0.s0.sensor");
  for (const auto& [name, value] : plane_fields(9)) plane.add_value(name, value);
  // The repeated transform carries 3.0 stops instead of 0.5, so the comparison of graphs below
  // would fail if the opener took it up.
  QxdSection view("view_transform");
  for (const auto& [name, value] : exposure_view(3.0f)) view.add_value(name, value);
  r.sections = {GenerationSection{plane, std::nullopt}, GenerationSection{view, std::nullopt}};
  const base::Bytes gen1 = testing::with_generation(gen0, r);
  const auto edited = open_all_ways(gen1, "spectral, appended");
  ASSERT_TRUE(edited) << edited.error().display();
  ASSERT_EQ(edited->planes.size(), 1u);
  EXPECT_EQ(edited->planes[0].samples, PlaneSamples(WrappedBytes{'z', {9}}));
  EXPECT_EQ(edited->graphs, base->graphs);

  // The chain back to the first generation is checked: a changed byte of the
  // first header (inside its hash slot, so it still reads) breaks it.
  base::Bytes flipped = gen1;
  // The slot is located in the first container but used on the longer one. This works because
  // appending leaves the earlier bytes in front, at unchanged offsets.
  const SlotLocation slot = QxdHeader::parse(gen0).value().slots.provenance;
  flipped[slot.offset] ^= 1;
  const auto broken = open_all_ways(flipped, "spectral, broken chain");
  ASSERT_FALSE(broken);
  // The same bytes opened before the flip, so the refusal comes from that single bit in the oldest
  // header, even though the newest generation is intact.
  EXPECT_EQ(broken.error(), VisualDocumentError(ContainerError(ContainerError::GenerationMismatch{0, 0})));
}

}  // namespace
}  // namespace qxd
