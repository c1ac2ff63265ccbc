// Attachments through the program as init leaves it: a photograph dropped on a
// friend's conversation becomes a row with its name, size, source size and head
// (micro and AV1 preview) and decodes to its preview; files the limit refuses
// are refused from one stat; a camera raw's private copy lives only until the
// drain takes the result; a held head fills its rows; a file dropped on a
// sibling becomes its pigeon; a file the ended worker will not take is told
// of; the reader opens up to 4 MiB; and temporary files an earlier run left
// are swept at start.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../../../../../hespur/tests/tiff_writer.hpp"
#include "attach_fixture.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/attachments/attach_head.hpp"
#include "qorvat/attachments/preview_jobs.hpp"
#include "qorvat/avatar/av1_encode.hpp"
#include "qorvat/platform/runtime_dir.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/storage/blob_store.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/input/file_drop.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::testing {
namespace {

namespace fs = std::filesystem;
using types::AttachKind;

// Reads through a streambuf iterator, so whitespace and zero bytes are kept and the result can be
// hashed as the file's content. A file that cannot be opened yields empty bytes.
base::Bytes drop_sample_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return base::Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held; the stream closes on return, so the bytes can be read back or
// dropped as soon as the call ends.
void write_drop_sample(const fs::path& p, base::ByteView bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class AttachmentJobsProgram : public AttachTest {
 protected:
  void SetUp() override {
    AttachTest::SetUp();
    // The hook has to come before init, because init is where files left in the runtime directory
    // are swept; anything placed later would miss the sweep.
    before_init();
    app->init(ctx);
    sign_in();
    app->screen = ui::Screen::conversation();
  }
  virtual void before_init() {}

  static fs::path runtime() {
    auto dir = platform::runtime_dir();
    // A failure is recorded without ending the test; the fallback path then makes temps_in return
    // an empty list instead of reading an error value.
    EXPECT_TRUE(dir) << dir.error();
    return dir.value_or(fs::path("/nonexistent"));
  }
  // A photograph-like JPEG of `w` × `h` made by ImageMagick.
  fs::path jpeg(unsigned w, unsigned h, const std::string& name) {
    const fs::path out = root() / name;
    // Runs through the shell, so the path is quoted and `convert` has to be installed; a failed
    // command shows up as a non-zero status.
    const std::string command = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                                " gradient:red-blue -quality 85 '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << "ImageMagick makes the sample";
    return out;
  }
  // Drops `path` on the open conversation of `contact` and runs the jobs and drains.
  void drop_on(std::size_t contact, const fs::path& path) {
    // The drop goes to whichever conversation is open, so the wanted one is opened first. The
    // worker's jobs are done on return, but their results still wait for check_status_updates.
    open_conversation_of(contact);
    (void)ui::on_file_dropped(*app, path.string(), ctx);
    drain_worker();
  }
  // Looks only in the friend's conversation and returns null when no row carries the hash. The
  // pointer leads into the conversation's own rows, so take it after the drains that may add to
  // them.
  const conversation::MessageRow* row_with(const types::Id32& hash) {
    for (const auto& row : conversation_of(kFriend).rows) {
      if (row.file && row.file->file_hash == hash) return &row;
    }
    return nullptr;
  }
  // Matches the "attach-" prefix alone. The error code overload keeps a directory that cannot be
  // opened from throwing; it gives an empty list, the same answer as a directory without such
  // files.
  static std::vector<fs::path> temps_in(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      if (e.path().filename().string().starts_with("attach-")) out.push_back(e.path());
    }
    return out;
  }
};

TEST_F(AttachmentJobsProgram, ADroppedPhotographBecomesARowWithItsHeadAndPreview) {
  const fs::path path = jpeg(4000, 3000, "photo.jpg");
  const base::Bytes bytes = drop_sample_bytes(path);
  const types::Id32 hash = primitives::blake3(bytes);
  drop_on(kFriend, path);
  (void)ui::check_status_updates(*app);
  // Runs whatever the drain handed to the worker, so that the checks on the vault below do not
  // race with it.
  drain_worker();

  const conversation::MessageRow* row = row_with(hash);
  ASSERT_NE(row, nullptr) << "the drop became a row";
  EXPECT_EQ(row->file->file_name, "photo.jpg");
  EXPECT_EQ(row->file->file_size, bytes.size());
  ASSERT_TRUE(row->attachment);
  EXPECT_EQ(row->attachment->attach_kind, static_cast<std::uint8_t>(AttachKind::Image));
  EXPECT_EQ(row->attachment->attach_w, 4000u);
  EXPECT_EQ(row->attachment->attach_h, 3000u);
  // Two leading bytes give width and height, then come three bytes a pixel: 2 + 24 × 18 × 3 =
  // 1298. The 4:3 shape of 4000 × 3000 is kept, as 24 / 18 is also 4:3.
  EXPECT_EQ(row->attach_pv.size(), 2u + 24u * 18u * 3u) << "a 24 × 18 micro";
  // Either form of storage counts: one whole blob under the file's hash, or a manifest under it.
  EXPECT_TRUE(storage::read_whole_blob(*app->services, hash) || storage::load_blob_manifest(*app->services, hash))
      << "the blob is in the vault";

  ASSERT_TRUE(row->file->file_head) << "the row names its head";
  const auto head_bytes = storage::read_whole_blob(*app->services, *row->file->file_head);
  ASSERT_TRUE(head_bytes);
  const auto head = attachments::parse_attachment_head(*head_bytes);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->name, "photo.jpg");
  EXPECT_EQ(head->kind, AttachKind::Image);
  EXPECT_TRUE(head->has_size);
  EXPECT_EQ(head->width, 4000u);
  EXPECT_EQ(head->height, 3000u);
  ASSERT_TRUE(head->preview);
  const auto preview = attachments::preview_from_image_document(*head->preview, {});
  ASSERT_TRUE(preview);
  // The longer side comes down to 512 and the other follows: 4000 / 512 = 7.8125, and 3000 /
  // 7.8125 = 384.
  EXPECT_EQ(preview->width, 512u);
  EXPECT_EQ(preview->height, 384u);
  // The row names the preview by the hash of its encoded document, not of its decoded pixels, so
  // the same hash finds the document in the vault.
  EXPECT_EQ(row->attachment->attach_ph, primitives::blake3(*head->preview));
  EXPECT_TRUE(storage::read_whole_blob(*app->services, *row->attachment->attach_ph)) << "the preview is kept";

  // The program's preview job decodes the attachment itself at 512 at most.
  auto [tx, rx] = base::channel<ui::PreviewResult>();
  // The closing true says the hash is that of the file itself rather than of a preview document.
  // The job is called directly and answers before it returns, which is why try_recv needs no wait.
  app->attach_jobs.decode_preview(ui::PreviewDecodeJob{std::move(tx), filled(0x01), hash, true});
  const auto decoded = rx.try_recv();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->hash, hash);
  ASSERT_TRUE(decoded->preview);
  EXPECT_EQ(decoded->preview->width, 512u);
  EXPECT_EQ(decoded->preview->height, 384u);
  // Decoded pixels are one element each, so 512 × 384 = 196608 elements and not three times that.
  EXPECT_EQ(decoded->preview->pixels.size(), std::size_t{512} * 384);
}

TEST_F(AttachmentJobsProgram, FilesTheLimitRefusesAreRefusedFromTheirSizeAlone) {
  struct Case {
    std::string name;
    std::uint64_t size;
  };
  // The limit is 256 MiB, 268'435'456 bytes, so the second case is one byte past it. An empty file
  // is refused with the same notice and log line as one that is too large.
  const Case cases[] = {
      {"empty.bin", 0},
      {"one-over.bin", 268'435'457},
      {"sparse.bin", std::uint64_t{8} << 30},  // a read of it would take the test down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root() / c.name;
    { std::ofstream(path).put('\0'); }
    // The stream above is closed by the end of its block before the size is set. Resizing cuts the
    // one written byte away for the empty case and extends the others without writing their
    // content.
    fs::resize_file(path, c.size);
    app->status_notice.reset();
    const std::size_t rows = conversation_of(kFriend).rows.size();
    drop_on(kFriend, path);
    EXPECT_EQ(app->status_notice, text::ui_text(text::ui_key<101>()).to_string());
    // The log gathers the lines of all cases, so the last one belongs to the file just dropped.
    EXPECT_EQ(log_lines_starting("attach: rejected").back(), "attach: rejected (" + std::to_string(c.size) + " bytes)");
    (void)ui::check_status_updates(*app);
    EXPECT_EQ(conversation_of(kFriend).rows.size(), rows) << "nothing was prepared";
  }
  // With no file to stat there is no size to refuse, so this drop ends in the read failure line
  // instead.
  drop_on(kFriend, root() / "missing.bin");
  EXPECT_TRUE(log_lines_starting("attach: read failed: ").size() == 1u);
}

TEST_F(AttachmentJobsProgram, ACameraRawsPrivateCopyLivesOnlyUntilTheDrainTakesTheResult) {
  hespur::testing::DngSpec spec;
  spec.width = 64;
  spec.height = 48;
  // Fills 64 × 48 = 3072 samples with a ramp from 900 to 3971, well inside 16 bits.
  for (std::uint32_t i = 0; i < spec.width * spec.height; ++i) spec.samples.push_back(static_cast<std::uint16_t>(900 + i));
  const fs::path path = root() / "camera.dng";
  write_drop_sample(path, hespur::testing::make_dng(spec));
  const types::Id32 hash = primitives::blake3(drop_sample_bytes(path));
  drop_on(kFriend, path);

  // Looked up before check_status_updates: the worker has finished with the raw file, but its
  // result has not been taken, and the copy lives exactly that long.
  const std::vector<fs::path> temps = temps_in(runtime());
  ASSERT_EQ(temps.size(), 1u) << "the raw reader's copy waits for the drain";
  EXPECT_TRUE(temps.front().filename().string().starts_with("attach-raw-"));
  struct stat st {};
  // lstat does not follow a symbolic link, so the regular file check is about the entry itself and
  // not about something it points to.
  ASSERT_EQ(::lstat(temps.front().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a friend's plaintext is ours alone";

  (void)ui::check_status_updates(*app);
  EXPECT_TRUE(temps_in(runtime()).empty()) << "the drain took the result in";
  const conversation::MessageRow* row = row_with(hash);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->attachment->attach_kind, static_cast<std::uint8_t>(AttachKind::RawImage));
  EXPECT_EQ(row->attachment->attach_w, 64u);
  EXPECT_EQ(row->attachment->attach_h, 48u);
}

// Builds a head by hand, stores it as a blob and lets a row name it, so everything the row gains
// can be traced to the head. The row starts without a file name, and the head's 640 × 480 differs
// from its 16 × 16 preview; the size checked on the row is therefore the head's and not the
// preview's.
TEST_F(AttachmentJobsProgram, AHeldHeadFillsItsRowsAndKeepsItsPreview) {
  std::vector<float> grey(std::size_t{16} * 16 * 3, 0.5f);
  const auto av1 = avatar::encode_av1_wh(grey, 16, 16, 40);
  ASSERT_TRUE(av1) << av1.error();
  const auto document = attachments::build_preview_document(*av1);
  ASSERT_TRUE(document);
  // The micro here is 2 wide and 1 high, followed by two pixels of three bytes: eight bytes in
  // all.
  attachments::HeadFields fields{"beach.png", AttachKind::Image, std::pair{640u, 480u}, {2, 1, 9, 9, 9, 8, 8, 8},
                                 *document};
  const auto head = attachments::build_attachment_head(fields);
  ASSERT_TRUE(head);
  const types::Id32 head_hash = primitives::blake3(*head);
  ASSERT_TRUE(storage::save_blob_single(*app->services, blob_secret, head_hash, *head));
  (void)storage::probe_blob_state(*app->services, head_hash);
  MessageRow& row = add_row(kFriend, 50, false, "");
  row.file = conversation::RowFile{.file_hash = filled(0x66), .file_size = 1, .file_name = "", .file_head = head_hash};
  // The ask takes three steps: the first check_status_updates posts the load, drain_worker runs
  // it, and the second check takes the result and fills the rows.
  app->head_asks.push_back(ui::HeadAsk{app->contacts[kFriend].id, head_hash});
  (void)ui::check_status_updates(*app);
  drain_worker();
  (void)ui::check_status_updates(*app);

  const conversation::MessageRow& filled_row = conversation_of(kFriend).rows.back();
  EXPECT_EQ(filled_row.file->file_name, "beach.png");
  EXPECT_EQ(filled_row.attach_pv, (base::Bytes{2, 1, 9, 9, 9, 8, 8, 8}));
  ASSERT_TRUE(filled_row.attachment);
  EXPECT_EQ(filled_row.attachment->attach_kind, static_cast<std::uint8_t>(AttachKind::Image));
  EXPECT_EQ(filled_row.attachment->attach_w, 640u);
  EXPECT_EQ(filled_row.attachment->attach_h, 480u);
  const types::Id32 doc_hash = primitives::blake3(*document);
  EXPECT_EQ(filled_row.attachment->attach_ph, doc_hash);
  EXPECT_EQ(storage::read_whole_blob(*app->services, doc_hash), *document) << "the preview is found under its hash";

  auto [tx, rx] = base::channel<ui::PreviewResult>();
  // Here the hash is that of the preview document, hence the closing false, and the decoded size
  // is the document's own 16 × 16.
  app->attach_jobs.decode_preview(ui::PreviewDecodeJob{std::move(tx), filled(0x01), doc_hash, false});
  const auto decoded = rx.try_recv();
  ASSERT_TRUE(decoded && decoded->preview);
  EXPECT_EQ(decoded->preview->width, 16u);
  EXPECT_EQ(decoded->preview->height, 16u);
}

// A drop on a sibling does not end as a row; it is recorded among the outgoing pigeons under the
// BLAKE3 hash of the file.
TEST_F(AttachmentJobsProgram, AFileDroppedOnASiblingBecomesItsPigeon) {
  const fs::path path = root() / "notes.txt";
  const base::Bytes bytes(5000, 'n');
  write_drop_sample(path, bytes);
  drop_on(kSibling, path);
  (void)ui::check_status_updates(*app);
  const types::Id32 hash = primitives::blake3(bytes);
  const auto it = app->outgoing_pigeons.find(hash);
  ASSERT_NE(it, app->outgoing_pigeons.end()) << "the pigeon was announced";
  EXPECT_EQ(it->second.name, "notes.txt");
  EXPECT_EQ(it->second.size, bytes.size());
  // These 5000 bytes travel as one piece, so the only chunk is the file's own hash and `whole` is
  // set.
  EXPECT_EQ(it->second.chunks, std::vector<types::Id32>{hash});
  EXPECT_TRUE(it->second.whole);
  EXPECT_FALSE(it->second.keep);
  EXPECT_EQ(it->second.sibling, filled(kSiblingDev));
}

// Drops the same file on a friend and on a sibling, first with the worker running and then after
// it has ended. The running pass has to come first, because finish() ends the worker that both
// passes share.
TEST_F(AttachmentJobsProgram, AFileTheEndedWorkerWillNotTakeIsToldNotLost) {
  struct Case {
    std::size_t contact;
    const char* line;
  };
  const Case cases[] = {
      {kFriend, "attach: the seal worker refused the attachment job; the file was not taken"},
      {kSibling, "attach: the seal worker refused the sibling drop job; the file was not taken"},
  };
  const fs::path path = root() / "notes.txt";
  write_drop_sample(path, base::Bytes(5000, 'n'));
  const std::string notice = text::ui_text(text::ui_key<572>()).to_string();
  for (const bool ended : {false, true}) {
    if (ended) app->seal_worker.finish();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.line) + (ended ? " (ended)" : " (running)"));
      // Cleared for each case, so a notice left by the previous drop cannot satisfy the check.
      app->status_notice.reset();
      drop_on(c.contact, path);
      if (ended) {
        EXPECT_EQ(app->status_notice, notice);
        // The running pass showed this line absent, so the count of one belongs to this single
        // drop.
        EXPECT_EQ(log_lines_starting(c.line).size(), 1u);
      } else {
        EXPECT_NE(app->status_notice, notice) << "a worker that takes the job says nothing";
        EXPECT_TRUE(log_lines_starting(c.line).empty());
      }
    }
  }
}

TEST_F(AttachmentJobsProgram, TheReaderOpensUpToFourMebibytes) {
  struct Case {
    std::size_t size;
    bool opens;
  };
  // 4'194'304 is 4 × 1024 × 1024, the largest size that opens; one byte more is refused with a
  // notice.
  for (const Case c : {Case{4'194'304, true}, Case{4'194'305, false}}) {
    SCOPED_TRACE(c.size);
    base::Bytes text(c.size, 'a');
    // Every hundredth byte is a newline, so the line count is the size divided by 100, rounded up:
    // 4'194'304 gives 41'943 full lines and a last one of four bytes, 41'944 in all.
    for (std::size_t i = 99; i < text.size(); i += 100) text[i] = '\n';
    const types::Id32 hash = primitives::blake3(text);
    ASSERT_TRUE(storage::save_blob(*app->services, blob_secret, hash, text));
    app->conversation_screen.text_viewer.reset();
    // An image viewer is put up first so that its disappearance can be seen when the reader opens.
    app->conversation_screen.image_viewer.emplace();
    app->status_notice.reset();
    app->dispatch_seams.open_attachment_reader(*app, kFriend, conversation::RowFile{0, hash, c.size, "big.txt", {}});
    if (c.opens) {
      ASSERT_TRUE(app->conversation_screen.text_viewer);
      EXPECT_EQ(app->conversation_screen.text_viewer->caption, "big.txt");
      EXPECT_EQ(app->conversation_screen.text_viewer->lines.size(), (c.size + 99) / 100);
      EXPECT_FALSE(app->conversation_screen.image_viewer) << "the reader replaces the viewer";
      EXPECT_FALSE(app->status_notice);
    } else {
      EXPECT_FALSE(app->conversation_screen.text_viewer);
      EXPECT_EQ(app->status_notice, text::ui_text(text::ui_key<558>()).to_string());
    }
  }
}

// Plants leftovers through before_init, the one point where the runtime directory can be filled
// ahead of the program's start.
class AttachmentTempsAtStart : public AttachmentJobsProgram {
 protected:
  void before_init() override {
    const fs::path dir = runtime();
    // Two names carry the "attach-" prefix that the sweep goes by and one does not.
    for (const char* name : {"attach-raw-0123456789abcdef.tmp", "attach-view-0123456789abcdef.jpg", "keep.txt"}) {
      std::ofstream(dir / name) << "left over";
    }
  }
};

TEST_F(AttachmentTempsAtStart, AStartSweepsTheTemporaryFilesAnEarlierRunLeft) {
  const fs::path dir = runtime();
  EXPECT_TRUE(temps_in(dir).empty());
  // An unreadable directory would also look empty to temps_in; finding this file shows that the
  // directory is there and was swept selectively.
  EXPECT_TRUE(fs::exists(dir / "keep.txt")) << "only the attachments' own files go";
}

}  // namespace
}  // namespace qorvat::testing
