// The viewer's files beside a source, under a test host that gives viewers a
// source path and a wake callback (the application gives neither): the JPEG
// export inline and threaded, the conversion into a document in place and by
// import, the sniffing of the source, the edits, and the refusals that keep
// what the user has (an existing JPEG or document is never replaced, a job
// whose thread cannot start clears the busy bar).

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "base/clock.hpp"
#include "base/testing/sandbox.hpp"
#include "farnu/convert_document.hpp"
#include "farnu/import.hpp"
#include "farnu/imported_view.hpp"
#include "qorvat/ui/qorvat_app/viewer_files.hpp"
#include "qxd/visual/graph_sections.hpp"
#include "qxd/visual/open.hpp"

namespace qorvat::ui {
namespace {

namespace fs = std::filesystem;

// The toasts' clock: their timer threads end at once.
base::ManualClock& toast_clock() {
  // Viewers keep the address of this clock, so it is static and outlasts every viewer and toast.
  static base::ManualClock clock;
  return clock;
}

// A 40 × 30 gradient with its source at `source`.
ImageViewer viewer_at(const fs::path& source) {
  // There is no wake callback or thread starter yet, so exports and conversions of this viewer run
  // inline until a test adds them.
  ImageViewer v;
  v.clock = &toast_clock();
  v.image_width = 40;
  v.image_height = 30;
  v.has_image = true;
  std::vector<std::int32_t> linear;
  for (std::uint32_t y = 0; y < 30; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      // Red, green and blue follow each other, row by row. The largest values are 1500 * 39 =
      // 58500 and 2000 * 29 = 58000, so no channel passes 65535.
      linear.insert(linear.end(), {static_cast<std::int32_t>(1500 * x), static_cast<std::int32_t>(2000 * y), 30000});
    }
  }
  v.linear_rgb = std::move(linear);
  // Builds the displayed image from linear_rgb, so the size and the pixels have to be set before
  // it.
  rebuild_view_image(v);
  v.source_path = source;
  return v;
}

std::string read_all(const fs::path& p) {
  // Binary mode keeps line ends as they are, since tests compare whole documents byte by byte.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the bytes can be read back as soon
// as this returns.
void write_bytes(const fs::path& p, std::string_view bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The events a host's wake callback heard, in order.
struct Recording {
  // Worker threads add events, hence the lock. The tests read the list without it, but after
  // joining the threads.
  std::mutex mu;
  std::vector<ViewerEvent> events;
  ViewerWake wake() {
    // The callback points back to this Recording, which must outlive the threads that call it.
    // Tests declare it before HeldThreads, whose destructor joins first.
    return std::make_shared<const std::function<void(const ViewerEvent&)>>([this](const ViewerEvent& e) {
      std::lock_guard lock(mu);
      events.push_back(e);
    });
  }
};

// Starts the viewer's threads and joins them when the test host says.
struct HeldThreads {
  std::vector<std::thread> threads;
  std::vector<std::string> names;
  std::function<bool(std::string, std::function<void()>)> starter() {
    return [this](std::string name, std::function<void()> body) {
      names.push_back(std::move(name));
      // The body starts running here; what is held back is the join, not the work.
      threads.emplace_back(std::move(body));
      return true;
    };
  }
  void join() {
    for (std::thread& t : threads) t.join();
    // Joined threads are removed because the destructor calls join again, and joining a thread
    // twice throws.
    threads.clear();
  }
  // Covers a test that returns early on a failed assertion: destroying a thread that was not
  // joined would end the whole program.
  ~HeldThreads() { join(); }
};

class ViewerFiles : public base::testing::SandboxTest {
 protected:
  // A JPEG of the gradient at `path`, written by the inline export of a raw source.
  fs::path photo(const std::string& stem) {
    // The stem has no extension and the viewer no wake, so the export runs inline and writes
    // stem.jpg. Each test needs a fresh stem, as a name already taken would get a number.
    ImageViewer v = viewer_at(root() / stem);
    ::testing::internal::CaptureStderr();
    export_view_jpeg(v);
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::exists(root() / (stem + ".jpg")));
    return root() / (stem + ".jpg");
  }
};

TEST_F(ViewerFiles, AnInlineExportWritesBesideTheSourceAndSaysSo) {
  const struct {
    const char* source;
    const char* written;
  } cases[] = {{"raw1", "raw1.jpg"}, {"a.dng", "a.jpg"}, {"a.dng", "a (1).jpg"}, {"a.jpg", "a (2).jpg"}};
  // The cases build on each other in one folder: a.dng gives a.jpg, the same source again finds
  // that taken and gives a (1).jpg, and a.jpg as the source gives a (2).jpg.
  for (const auto& c : cases) {
    ImageViewer v = viewer_at(root() / c.source);
    ::testing::internal::CaptureStderr();
    export_view_jpeg(v);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "farnu: wrote " + (root() / c.written).string() + "\n");
    EXPECT_FALSE(v.toast) << "the inline export writes no toast";
    EXPECT_FALSE(v.busy_text);
  }
  auto decoded = farnu::import_image_document(root() / "a.jpg");
  ASSERT_TRUE(decoded) << decoded.error();
  ASSERT_FALSE(decoded->document.planes.empty());
  EXPECT_EQ(decoded->document.planes.front().width, 40u) << "the view's size";
  EXPECT_EQ(decoded->document.planes.front().height, 30u);
  ImageViewer cropped = viewer_at(root() / "c.dng");
  // The crop holds edges, not a size: 30 - 10 = 20 wide and 25 - 5 = 20 high.
  cropped.crop = ViewerCrop{10, 5, 30, 25};
  ::testing::internal::CaptureStderr();
  export_view_jpeg(cropped);
  (void)::testing::internal::GetCapturedStderr();
  auto crop = farnu::import_image_document(root() / "c.jpg");
  ASSERT_TRUE(crop) << crop.error();
  EXPECT_EQ(crop->document.planes.front().width, 20u) << "the crop's size";
  EXPECT_EQ(crop->document.planes.front().height, 20u);
}

TEST_F(ViewerFiles, AnExportThatCannotRunSaysWhyOrLeavesItToTheHost) {
  ImageViewer empty;
  // It has a path but no pixels, so the refusal is about the image and not the source.
  empty.source_path = root() / "x.dng";
  ::testing::internal::CaptureStderr();
  export_view_jpeg(empty);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "farnu: JPEG export failed: no image loaded\n");
  ImageViewer busy = viewer_at(root() / "b.dng");
  // A set busy_text is what marks a job as running; the export looks at it before it touches the
  // disk.
  busy.busy_text = "Converting\u2026";
  export_view_jpeg(busy);
  EXPECT_FALSE(fs::exists(root() / "b.jpg")) << "nothing while a conversion runs";
  ImageViewer attachment = viewer_at(root() / "unused");
  // Without a source path there is no folder to write beside, so the viewer raises a flag for its
  // host.
  attachment.source_path.reset();
  export_view_jpeg(attachment);
  EXPECT_TRUE(attachment.save_requested) << "the host saves the attachment";
  ImageViewer nowhere = viewer_at(root() / "missing" / "n.dng");
  ::testing::internal::CaptureStderr();
  export_view_jpeg(nowhere);
  // The rest of the message depends on the system, so just the prefix is compared.
  EXPECT_TRUE(::testing::internal::GetCapturedStderr().starts_with("farnu: JPEG export failed: "));
}

TEST_F(ViewerFiles, AThreadedExportReportsProgressThenThePathThroughWake) {
  const fs::path jpeg = photo("shot");
  auto imported = farnu::import_image_document(jpeg);
  ASSERT_TRUE(imported) << imported.error();
  ImageViewer v = viewer_at(jpeg);
  v.document = std::make_shared<const qxd::VisualDocument>(farnu::document_with_view(std::move(*imported)));
  Recording heard;
  HeldThreads threads;
  // With both a wake callback and a thread starter the job leaves this thread and answers through
  // events.
  v.wake = heard.wake();
  v.start_thread = threads.starter();
  export_view_jpeg(v);
  ASSERT_EQ(threads.names, std::vector<std::string>{"farnu-export"});
  EXPECT_EQ(v.busy_text, "Exporting\u2026");
  EXPECT_EQ(v.busy_progress, 0.0f);
  // Refused even if the worker has already finished: the worker reports through wake and the
  // recorder does not pass events on to v, so busy_text is still set.
  export_view_jpeg(v);
  EXPECT_EQ(threads.names.size(), 1u) << "a second export while one runs does nothing";
  // All events are in the list once the worker is joined, and it can then be read without the
  // lock.
  threads.join();
  ASSERT_GE(heard.events.size(), 2u);
  const auto* last = std::get_if<ViewerExportFinished>(&heard.events.back());
  ASSERT_TRUE(last);
  ASSERT_TRUE(last->outcome) << last->outcome.error();
  EXPECT_EQ(*last->outcome, root() / "shot (1).jpg") << "the source JPEG is kept";
  EXPECT_TRUE(std::ranges::any_of(heard.events, [](const ViewerEvent& e) {
    const auto* p = std::get_if<ViewerProgressEvent>(&e);
    return p && p->fraction == 0.85f;
  }));
  // The viewer changes here, on the calling thread, when the host hands it the events; the
  // finished event clears the bar.
  for (const ViewerEvent& e : heard.events) take_viewer_event(v, e);
  EXPECT_FALSE(v.busy_text) << "the host clears the bar on the finished event";
}

TEST_F(ViewerFiles, AJobWhoseThreadCannotStartClearsTheBusyBarAndSaysSo) {
  const fs::path jpeg = photo("p");
  ImageViewer v = viewer_at(jpeg);
  Recording heard;
  v.wake = heard.wake();
  // A starter that answers false stands for a system that gives no thread; the job body is never
  // run.
  v.start_thread = [](std::string, std::function<void()>) { return false; };
  ::testing::internal::CaptureStderr();
  // An empty outcome means that no result is returned here. The failure goes to the log and the
  // toast instead.
  EXPECT_FALSE(convert_source_to_qxd(v));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "farnu: convert to QXD: no thread could be started\n");
  EXPECT_FALSE(v.busy_text);
  EXPECT_EQ(v.toast, "convert to QXD: no thread could be started");
  v.document = std::make_shared<const qxd::VisualDocument>();
  ::testing::internal::CaptureStderr();
  // The export sets the busy bar before it asks for a thread, so it has to take it back when there
  // is none.
  export_view_jpeg(v);
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(v.busy_text) << "so the next export or conversion is not refused";
}

TEST_F(ViewerFiles, SniffingTheSourceFile) {
  write_bytes(root() / "xl", std::string("\xFF\x0A", 2));
  write_bytes(root() / "two", std::string("\x01\x02", 2));
  write_bytes(root() / "none", "");
  fs::create_directories(root() / "folder");
  const struct {
    const char* name;
    // Two arbitrary bytes and an empty file both give 8, while a folder and an absent path, which
    // yield no bytes at all, give 255.
    std::uint8_t code;
  } cases[] = {{"xl", 2}, {"two", 8}, {"none", 8}, {"folder", 255}, {"absent", 255}};
  for (const auto& c : cases) EXPECT_EQ(sniff_image_file(root() / c.name), c.code) << c.name;
  EXPECT_EQ(sniff_image_file(photo("s")), 1) << "JPEG";
}

TEST(ViewerEdits, TheViewsEditsInTheirOrder) {
  ImageViewer v;
  EXPECT_TRUE(viewer_edits(v).empty());
  v.exposure = 0.00005f;
  // 0.00005 is treated as no exposure change, so a slider that is almost at zero adds no edit.
  EXPECT_TRUE(viewer_edits(v).empty()) << "too small to record";
  v.exposure = -0.5f;
  ASSERT_EQ(viewer_edits(v).size(), 1u);
  EXPECT_EQ(viewer_edits(v)[0], (farnu::ViewOp{"exposure", qxd::IdtClass::technical, {-0.5f}}));
  v.exposure = 0;
  // hdr is set before the crop, yet the crop comes first in the result: the order is fixed by
  // viewer_edits and not by the user's steps.
  v.hdr = true;
  v.crop = ViewerCrop{10, 20, 110, 220};
  // The crop's edges become an origin and a size: 110 - 10 = 100 and 220 - 20 = 200.
  const std::vector<farnu::ViewOp> expected = {{"crop", qxd::IdtClass::technical, {10, 20, 100, 200}},
                                               {"dr_curve", qxd::IdtClass::creative, {0, 1.5f, 0, -0.5f}}};
  EXPECT_EQ(viewer_edits(v), expected);
}

TEST_F(ViewerFiles, AConversionImportsBesideTheSourceAndNeverReplacesADocument) {
  const fs::path jpeg = photo("a");
  ImageViewer v = viewer_at(jpeg);
  v.rotation = 6;
  v.hdr = true;
  // The outcome has two layers: the outer one is empty when nothing is returned directly, the
  // inner one holds either the written path or an error text. Both are checked before the path is
  // read.
  const ConvertOutcome first = convert_source_to_qxd(v);
  ASSERT_TRUE(first && *first) << (first && !*first ? first->error() : "");
  EXPECT_EQ(**first, root() / "a.qxd");
  const std::string kept = read_all(root() / "a.qxd");
  // a.qxd now exists, so the same source is written under the next free number.
  const ConvertOutcome second = convert_source_to_qxd(v);
  ASSERT_TRUE(second && *second);
  EXPECT_EQ(**second, root() / "a (1).qxd");
  EXPECT_EQ(read_all(root() / "a.qxd"), kept) << "the earlier document is kept";
  auto doc = qxd::open_visual_file(root() / "a.qxd");
  ASSERT_TRUE(doc) << doc.error().display();
  const qxd::ViewGraph* graph = qxd::display_graph(*doc);
  ASSERT_TRUE(graph);
  const std::vector<qxd::ViewOp> ops = qxd::user_ops(*graph);
  // The import may put operations of its own between these, so just the first and the last are
  // pinned down: orientation leads and the user's edit ends the chain.
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops.front().name, "orientation");
  EXPECT_EQ(ops.front().params, std::vector<float>{6});
  EXPECT_EQ(ops.back().name, "dr_curve");
  // The plane records the rotation as well, in agreement with the graph's first operation.
  EXPECT_EQ(doc->planes.front().orientation, 6);
  ImageViewer report = viewer_at(jpeg);
  ::testing::internal::CaptureStderr();
  // Reporting is separate from converting, so any outcome can be given to a fresh viewer. The log
  // gets the full path, the toast just the file name.
  report_conversion(report, second);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "farnu: wrote " + (root() / "a (1).qxd").string() + "\n");
  EXPECT_EQ(report.toast, "Saved a (1).qxd");
}

TEST_F(ViewerFiles, AConversionInPlaceAppendsNumberedGenerations) {
  const fs::path jpeg = photo("b");
  ImageViewer from_jpeg = viewer_at(jpeg);
  ASSERT_TRUE(convert_source_to_qxd(from_jpeg).value());
  const fs::path doc_path = root() / "b.qxd";
  const std::uintmax_t size0 = fs::file_size(doc_path);
  // The source is now the document itself. Sniffing gives 0 for it, and the conversion then adds
  // to that file instead of importing into a new one.
  ImageViewer v = viewer_at(doc_path);
  ASSERT_EQ(sniff_image_file(doc_path), 0);
  const std::string before = read_all(doc_path);
  // The first round adds graph g1 and view v1, the second g2 and v2. Each time the default view
  // moves to the newest and the index lists that one alone.
  for (const char* n : {"1", "2"}) {
    const ConvertOutcome done = convert_source_to_qxd(v);
    ASSERT_TRUE(done && *done) << (done && !*done ? done->error() : "");
    EXPECT_EQ(**done, doc_path) << "in place";
    auto doc = qxd::open_visual_file(doc_path);
    ASSERT_TRUE(doc) << doc.error().display();
    EXPECT_EQ(doc->default_view, std::string("view.v") + n);
    ASSERT_EQ(doc->graphs.size(), 1u) << "earlier graphs leave the index";
    EXPECT_EQ(doc->graphs.front().name, std::string("g") + n);
    ASSERT_EQ(doc->views.size(), 1u);
    EXPECT_EQ(doc->views.front().name, std::string("v") + n);
    std::vector<std::string> nodes;
    for (const qxd::GraphNode& node : doc->graphs.front().nodes) nodes.push_back(node.op);
    EXPECT_EQ(nodes.front(), "plane");
    EXPECT_EQ(nodes.at(1), "black_white");
    EXPECT_TRUE(qxd::user_ops(doc->graphs.front()).empty()) << "orientation 1 and no edits: the chain alone";
  }
  EXPECT_GT(fs::file_size(doc_path), size0);
  // The old bytes must still be the start of the file: earlier generations drop out of the index
  // but are not overwritten.
  EXPECT_EQ(read_all(doc_path).substr(0, before.size()), before) << "only appended to";
  v.exposure = -0.5f;
  v.rotation = 3;
  // value() throws if no outcome came back, and the assertion then checks the inner result for an
  // error.
  ASSERT_TRUE(convert_source_to_qxd(v).value());
  auto doc = qxd::open_visual_file(doc_path);
  ASSERT_TRUE(doc);
  const std::vector<qxd::ViewOp> ops = qxd::user_ops(doc->graphs.front());
  // Exactly two: the rotation and the exposure set above, with nothing carried over from the
  // generations before.
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].name, "orientation");
  EXPECT_EQ(ops[0].params, std::vector<float>{3});
  EXPECT_EQ(ops[1].name, "exposure");
}

TEST_F(ViewerFiles, ConversionFailuresNameTheirPath) {
  const fs::path jpeg = photo("m");
  // Called directly with a target in a folder that does not exist, so the error must begin with
  // the target's path and not the source's.
  auto missing = farnu::convert_to_qxd_document(jpeg, root() / "no" / "such" / "m.qxd", 1, {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with((root() / "no" / "such" / "m.qxd").string() + ": ")) << missing.error();
  // This viewer has pixels in memory but no file on disk. The conversion still fails, because it
  // reads the source file and not the view.
  ImageViewer v = viewer_at(root() / "unreadable.dng");
  const ConvertOutcome failed = convert_source_to_qxd(v);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(*failed) << "a file that cannot be read fails in the import";
  ImageViewer report = viewer_at(jpeg);
  ::testing::internal::CaptureStderr();
  report_conversion(report, failed);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "farnu: convert to QXD failed: " + failed->error() + "\n");
  EXPECT_EQ(report.toast, "Convert failed: " + failed->error());
  ImageViewer attachment;
  // A missing source is answered directly with an error, unlike a busy viewer or a threaded job,
  // where the outcome is empty.
  const ConvertOutcome none = convert_source_to_qxd(attachment);
  ASSERT_TRUE(none && !*none);
  EXPECT_EQ(none->error(), "no source file to convert");
}

TEST_F(ViewerFiles, AThreadedConversionReportsThroughWake) {
  const fs::path jpeg = photo("t");
  ImageViewer v = viewer_at(jpeg);
  Recording heard;
  HeldThreads threads;
  v.wake = heard.wake();
  v.start_thread = threads.starter();
  EXPECT_FALSE(convert_source_to_qxd(v)) << "answered through wake";
  EXPECT_EQ(v.busy_text, "Converting\u2026");
  // Started and refused jobs both return an empty outcome, so the single thread name below is what
  // shows that the second call did nothing.
  EXPECT_FALSE(convert_source_to_qxd(v)) << "busy: nothing";
  ASSERT_EQ(threads.names, std::vector<std::string>{"farnu-convert"});
  threads.join();
  // A conversion sends one progress event and then its result, in that order, as both come from
  // the same thread.
  ASSERT_EQ(heard.events.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<ViewerProgressEvent>(heard.events[0]));
  EXPECT_EQ(std::get<ViewerProgressEvent>(heard.events[0]).fraction, 0.1f);
  const auto* done = std::get_if<ViewerConvertFinished>(&heard.events[1]);
  ASSERT_TRUE(done && done->outcome);
  EXPECT_EQ(*done->outcome, root() / "t.qxd");
}

}  // namespace
}  // namespace qorvat::ui
