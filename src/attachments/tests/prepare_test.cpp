/*
 * Runs the preparation of a chosen file on the test's own thread and checks both the result sent
 * back and the blobs left in an in-memory store. The fixture writes inputs into a sandbox folder,
 * gives each job a new channel and turns "nothing was sent" into an empty optional. The store
 * lives for one test, so later calls see the blobs and refusal switches left by earlier ones. A
 * stored head is then parsed back, and the stored picture goes through the preview job, to show
 * that what was kept can be read again.
 */
#include "qorvat/attachments/prepare.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "base/testing/sandbox.hpp"
#include "hespur/tests/tiff_writer.hpp"
#include "blob_fakes.hpp"
#include "picture_samples.hpp"
#include "qorvat/attachments/attach_head.hpp"
#include "qorvat/attachments/preview_jobs.hpp"
#include "qorvat/avatar/image_preview.hpp"

namespace qorvat::attachments {
namespace {

namespace fs = std::filesystem;
using types::AttachKind;

class Prepare : public base::testing::SandboxTest {
 protected:
  // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before the path is returned.
  fs::path write(const std::string& name, const base::Bytes& bytes) {
    const fs::path p = root() / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }

  // Runs the job on this thread; the result, if one was sent.
  std::optional<PreparedAttachment> prepare(const fs::path& path, std::optional<fs::path> runtime = std::nullopt) {
    // A new channel for each call keeps a result from one job from being taken for another's. The
    // receive need not wait, because the job has finished by the time it is tried.
    auto [tx, rx] = base::channel<PreparedAttachment>();
    int woken = 0;
    prepare_attachment(PrepareJob{std::move(tx), path, attach_file_name(path), store.access(), token, runtime,
                                  [&woken] { ++woken; }});
    auto got = rx.try_recv();
    if (!got) return std::nullopt;
    // A sent result must come with exactly one wake-up. A call that sends nothing returns above,
    // so its wake-ups are not checked.
    EXPECT_EQ(woken, 1);
    return std::move(*got);
  }

  // Blobs are keyed by content hash, and heads land in the same map as the attachments themselves.
  testing::MemoryBlobs store;
  types::Hash32 token{7};
};

TEST_F(Prepare, APhotographBecomesABlobAHeadAMicroAndAPreview) {
  const fs::path path = root() / "photo.jpg";
  testing::magick(root(), "-size 4000x3000 plasma:fractal -seed 4 -quality 90", "photo.jpg");
  const auto got = prepare(path);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name, "photo.jpg");
  EXPECT_EQ(got->kind, AttachKind::Image);
  EXPECT_EQ(got->token, token);
  EXPECT_EQ(got->size, fs::file_size(path));
  EXPECT_EQ(store.blobs.at(got->content_hash), testing::read_file(path));
  // The compressed size depends on the encoder, so the expectation follows from it: a manifest
  // exists just when the file is larger than 262,144 bytes.
  EXPECT_EQ(got->manifest.has_value(), got->size > 262'144);
  EXPECT_EQ(got->source_size, (std::pair{4000u, 3000u}));
  // Two bytes hold the micro's width and height, then come three bytes a pixel: 2 + 24 * 18 * 3 =
  // 1298. The 4:3 shape is kept, as 24 * 3000 / 4000 = 18.
  ASSERT_EQ(got->micro.size(), 2u + 24 * 18 * 3);
  EXPECT_EQ(got->micro[0], 24);
  EXPECT_EQ(got->micro[1], 18);
  ASSERT_TRUE(got->preview_document && got->preview_hash);
  EXPECT_EQ(primitives::blake3(*got->preview_document), *got->preview_hash);
  const auto preview = avatar::read_image_preview(*got->preview_document);
  ASSERT_TRUE(preview && *preview);
  // The longer side is brought down to 512 and the other follows: 3000 * 512 / 4000 = 384.
  EXPECT_EQ((*preview)->width, 512u);
  EXPECT_EQ((*preview)->height, 384u);

  ASSERT_TRUE(got->head_hash);
  // The head is a blob of its own, found under its own hash and not under that of the content.
  const auto head = parse_attachment_head(store.blobs.at(*got->head_hash));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->name, "photo.jpg");
  EXPECT_EQ(head->kind, AttachKind::Image);
  EXPECT_TRUE(head->has_size);
  EXPECT_EQ(head->width, 4000u);
  EXPECT_EQ(head->height, 3000u);
  EXPECT_EQ(head->micro, got->micro);
  EXPECT_EQ(head->preview, got->preview_document);

  // The preview job decodes the stored attachment itself to the same size.
  auto [tx, rx] = base::channel<PreviewResult>();
  preview_decode_job(PreviewRequest{std::move(tx), store.access(), got->content_hash, true, {}});
  const auto pixels = rx.try_recv();
  ASSERT_TRUE(pixels && pixels->pixels);
  EXPECT_EQ(pixels->pixels->width, 512u);
  EXPECT_EQ(pixels->pixels->height, 384u);
}

TEST_F(Prepare, SmallPicturesAndTextFiles) {
  const auto one = prepare(write("dot.png", testing::png_of({200, 10, 10}, 1, 1)));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->kind, AttachKind::Image);
  EXPECT_EQ(one->source_size, (std::pair{1u, 1u}));
  // A single pixel is enlarged to a full 24 by 24 micro, 1730 bytes with its two size bytes.
  EXPECT_EQ(one->micro.size(), 2u + 24 * 24 * 3);
  EXPECT_FALSE(one->preview_document);  // a side below 2

  // For text the micro is the text itself with the carriage return taken out: four bytes in, three
  // out. It has no size prefix, and neither the result nor the head gives dimensions.
  const auto text = prepare(write("notes.txt", base::Bytes{'a', '\r', '\n', 'b'}));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->kind, AttachKind::Text);
  EXPECT_EQ(text->micro, (base::Bytes{'a', '\n', 'b'}));
  EXPECT_FALSE(text->preview_document);
  EXPECT_FALSE(text->source_size);
  const auto head = parse_attachment_head(store.blobs.at(text->head_hash.value()));
  ASSERT_TRUE(head);
  EXPECT_FALSE(head->has_size);
  EXPECT_EQ(head->micro, text->micro);

  // A picture no decoder reads is still attached, without micro or preview.
  const auto broken = prepare(write("broken.png", base::Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}));
  ASSERT_TRUE(broken);
  EXPECT_TRUE(broken->micro.empty());
  EXPECT_FALSE(broken->preview_document);
}

TEST_F(Prepare, FilesAreSizedBeforeTheyAreRead) {
  const fs::path empty = write("empty.bin", {});
  const fs::path huge = root() / "huge.bin";
  const fs::path limit = root() / "limit.bin";
  const fs::path over = root() / "over.bin";
  // Sparse: sizes without the bytes.
  for (const auto& [p, size] : {std::pair{huge, std::uint64_t{5} << 30}, std::pair{limit, kAttachFileLimit},
                                std::pair{over, kAttachFileLimit + 1}}) {
    // resize_file works on an existing file, so an empty one is created first.
    std::ofstream(p).close();
    fs::resize_file(p, size);
  }
  struct Case {
    fs::path path;
    // Empty means the file is accepted.
    std::optional<AttachFileRefusal::Kind> refused;
  };
  // The limit is inclusive: a file of exactly kAttachFileLimit bytes passes and one byte more is
  // refused. A missing path and a folder both count as unreadable.
  const Case cases[] = {{empty, AttachFileRefusal::Kind::empty},
                        {huge, AttachFileRefusal::Kind::too_large},
                        {over, AttachFileRefusal::Kind::too_large},
                        {limit, std::nullopt},
                        {root() / "missing", AttachFileRefusal::Kind::unreadable},
                        {root(), AttachFileRefusal::Kind::unreadable}};
  for (const Case& c : cases) {
    const auto checked = check_attach_file(c.path);
    EXPECT_EQ(checked.has_value(), !c.refused) << c.path;
    if (c.refused && !checked) EXPECT_EQ(checked.error().kind, *c.refused) << c.path;
  }
  // The worker refuses the same files without reading them, and sends nothing.
  for (const fs::path& p : {empty, huge, over}) {
    const auto read = read_attach_file(p);
    ASSERT_FALSE(read) << p;
    EXPECT_FALSE(prepare(p)) << p;
  }
  // A pipe put where the file was is refused, not waited on.
  const fs::path fifo = root() / "pipe";
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here, so
  // a plain blocking open would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(read_attach_file(fifo));
  EXPECT_FALSE(prepare(fifo));
  // The file at the limit was checked but never prepared, so the store must still be empty after
  // the refusals.
  EXPECT_TRUE(store.blobs.empty());
}

TEST_F(Prepare, StoreFailures) {
  const fs::path path = write("notes.txt", base::Bytes{'h', 'i'});
  // A head that cannot be stored costs the attachment only its head hash. A blob that cannot be
  // stored means no result at all.
  store.refuse_heads = true;
  const auto headless = prepare(path);
  ASSERT_TRUE(headless);
  EXPECT_FALSE(headless->head_hash);
  store.refuse_blobs = true;
  EXPECT_FALSE(prepare(path));
}

TEST_F(Prepare, ACameraRawsCopyIsPrivateAndGoneOnceTakenIn) {
  const fs::path run = root() / "run";
  ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
  // A 64 by 48 raw with one flat value in all of its 3072 samples.
  hespur::testing::DngSpec spec;
  spec.width = 64;
  spec.height = 48;
  spec.samples.assign(64 * 48, 3000);
  write("shot.dng", hespur::testing::make_dng(spec));
  // With the mask cleared, the mode checked below is the one the job asked for and not one
  // narrowed by the process. The mask is process-wide, so it is put back straight after the call.
  const mode_t old_mask = ::umask(0);
  auto got = prepare(root() / "shot.dng", run);
  ::umask(old_mask);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->kind, AttachKind::RawImage);
  ASSERT_TRUE(got->temp_raw_file);
  EXPECT_EQ(got->temp_raw_file->parent_path(), run);
  EXPECT_TRUE(got->temp_raw_file->filename().string().starts_with("attach-raw-"));
  struct stat st{};
  // lstat looks at the entry itself, so a symbolic link would not pass with its target's mode.
  ASSERT_EQ(::lstat(got->temp_raw_file->c_str(), &st), 0);
  // 07777 drops the file type bits and keeps the permission and special bits, so anything beyond
  // owner read and write fails.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The raw reader read the copy: a half-size picture for the micro and the preview.
  EXPECT_EQ(got->source_size, (std::pair{64u, 48u}));
  EXPECT_FALSE(got->micro.empty());
  EXPECT_TRUE(got->preview_document);
  // The path is saved first because the release also clears the field it comes from.
  const fs::path copy = *got->temp_raw_file;
  release_prepared_temp(*got);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(got->temp_raw_file);

  // A blob that is not stored takes its copy with it.
  store.refuse_blobs = true;
  EXPECT_FALSE(prepare(root() / "shot.dng", run));
  // This covers both copies: the one released above and the one from the failed store.
  EXPECT_TRUE(fs::is_empty(run));
  // Without a runtime folder the raw is still attached, without its copy.
  store.refuse_blobs = false;
  const auto uncopied = prepare(root() / "shot.dng");
  ASSERT_TRUE(uncopied);
  // The micro and the preview are made from the copy, so without one both are left out, while the
  // raw's own bytes are still stored.
  EXPECT_FALSE(uncopied->temp_raw_file);
  EXPECT_TRUE(uncopied->micro.empty());
  EXPECT_FALSE(uncopied->preview_document);
  EXPECT_TRUE(store.blobs.contains(uncopied->content_hash));
}

TEST(AttachFileName, LastComponentAsText) {
  EXPECT_EQ(attach_file_name("/a/b/photo.jpg"), "photo.jpg");
  // A trailing slash leaves an empty last component, which is replaced by the fixed name "file".
  EXPECT_EQ(attach_file_name("/a/b/"), "file");
  EXPECT_EQ(attach_file_name("/"), "file");
  // 0xFF can never occur in UTF-8, so it becomes the three bytes of the replacement character
  // U+FFFD. Valid multi-byte text, as in the next case, is left alone.
  EXPECT_EQ(attach_file_name("/a/bad\xFFname"), "bad\xEF\xBF\xBDname");
  EXPECT_EQ(attach_file_name("caf\xC3\xA9"), "caf\xC3\xA9");
}

}  // namespace
}  // namespace qorvat::attachments
