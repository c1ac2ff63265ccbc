/*
 * Downloads a signed build, checks it and moves it over the running executable. The bytes go to a
 * partial file while being hashed; once the hash matches, the file is flushed, verified again and
 * renamed to the staged path. A staged file that already verifies skips the download. The open
 * descriptor is passed from step to step, and the job ends by sending either Applied or Failed.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/encoding.hpp"
#include "base/fd_io.hpp"
#include "base/format.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/updates/update_files.hpp"
#include "qorvat/network/updates/update_jobs.hpp"
#include "staged_file.hpp"
#include "update_http.hpp"

namespace qorvat::network {
using namespace updates;
namespace {

namespace fs = std::filesystem;
using logging::Level;
using logging::LogValue;

constexpr std::uint64_t kMiB = 1'048'576;

std::string errno_text() { return std::strerror(errno); }

// Streams the artefact into a new private file beside the executable, hashing it
// as it arrives, and stops past the signed size (or the cap when none is given).
class ArtefactSink final : public BodySink {
 public:
  // Keeps a reference to the job, which must outlive the sink.
  ArtefactSink(DownloadJob& job, fs::path partial)
      : job_(job),
        partial_(std::move(partial)),
        limit_(job.entry.size() != 0 ? job.entry.size() : job.config.max_artefact_bytes) {}

  // Any early return during the download removes the partial file this way, unless keep() was
  // called first.
  ~ArtefactSink() override { discard(); }

  std::expected<void, std::string> begin(std::optional<std::uint64_t> content_length) override {
    const std::uint64_t from_size = job_.entry.size();
    // Used for progress only. The signed size is preferred to the server's figure, and 0 means
    // neither is known.
    expected_ = from_size != 0 ? from_size : content_length.value_or(0);
    logging::log_record(Level::info, "UPDATE: downloading ({} bytes expected; manifest={}, content-length={})",
                        {LogValue::of_unsigned(expected_), LogValue::of_unsigned(from_size),
                         LogValue::of_unsigned(content_length.value_or(0))});
    if (content_length && *content_length > limit_) return fail("artefact read: too large");
    // O_EXCL makes the open fail if a partial file is already there, so leftovers have to be
    // cleared beforehand. Read access is asked for as well as write because the same descriptor is
    // later handed to the verification.
    fd_.reset(::open(partial_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd_) return fail("artefact write: " + errno_text());
    // Set only after a successful open, so discard() cannot remove a file this sink did not
    // create.
    created_ = true;
    return {};
  }

  std::expected<void, std::string> piece(base::ByteView bytes) override {
    // Written as a subtraction so that it cannot overflow, since done_ stays within limit_. With a
    // limit of 1000 and 900 done, a piece of 101 bytes is refused before it is written.
    if (bytes.size() > limit_ - done_) return fail("artefact read: too large");
    if (auto w = base::write_all(fd_.get(), bytes); !w) return fail("artefact write: " + std::string(std::strerror(w.error())));
    hasher_.update(bytes);
    done_ += bytes.size();
    // A percentage when the total is known, else whole mebibytes: 50 of 200 bytes gives 25, and
    // 3145728 bytes of an unknown total gives 3. The 128-bit product keeps the multiplication from
    // overflowing.
    const std::uint64_t figure =
        expected_ != 0 ? static_cast<std::uint64_t>(static_cast<unsigned __int128>(done_) * 100 / expected_)
                       : done_ / kMiB;
    // Progress goes out for the first piece and then only when the figure changes, which keeps
    // small pieces from flooding the UI thread.
    if (!last_figure_ || *last_figure_ != figure) {
      last_figure_ = figure;
      (void)job_.events.send(Progress{done_, expected_});
      if (job_.wake) job_.wake(kUpdateWakeCode);
    }
    return {};
  }

  // The full failure text when the sink stopped the transfer itself.
  const std::optional<std::string>& fault() const { return fault_; }
  std::uint64_t done() const { return done_; }
  primitives::Blake3Digest digest() const { return hasher_.finalize(); }
  int fd() const { return fd_.get(); }

  // The written file becomes the staged one: it is no longer removed.
  base::UniqueFd keep() {
    // Call this only after the rename, as it turns off the removal of the partial file.
    created_ = false;
    return std::move(fd_);
  }

  // Removes the partial file (after any failure).
  void discard() {
    if (!created_) return;
    fd_.reset();
    ::unlink(partial_.c_str());
    created_ = false;
  }

 private:
  // Keeps a copy of the text so that download() can return it as it stands, without the fetch or
  // read prefix.
  std::unexpected<std::string> fail(std::string text) {
    fault_ = text;
    return std::unexpected(std::move(text));
  }

  DownloadJob& job_;
  fs::path partial_;
  std::uint64_t limit_;
  std::uint64_t expected_ = 0;
  std::uint64_t done_ = 0;
  std::optional<std::uint64_t> last_figure_;
  primitives::Blake3 hasher_;
  base::UniqueFd fd_;
  bool created_ = false;
  std::optional<std::string> fault_;
};

// Flushes the folder entry so the rename survives a crash. This is best effort: a failure is
// ignored.
void sync_folder(const fs::path& folder) {
  base::UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
}

// A fresh download, checked and renamed to the staged path: the open staged file.
std::expected<base::UniqueFd, std::string> download(DownloadJob& job, const fs::path& exe, const fs::path& staged) {
  auto client = UpdateHttpClient::make(job.config, job.config.artefact_timeout);
  if (!client) return std::unexpected("http client: " + client.error());
  // The hash in the query gives each build its own URL, so a cache keyed by the full URL does not
  // answer with another build.
  const std::string url = job.entry.url() + "?v=" + base::to_hex(job.entry.hash());
  ArtefactSink sink(job, partial_update_path(exe));
  if (auto got = client->get(url, sink); !got) {
    if (sink.fault()) return std::unexpected(*sink.fault());
    const char* what = got.error().stage == GetFailure::Stage::fetch ? "artefact fetch: " : "artefact read: ";
    return std::unexpected(what + got.error().text);
  }
  // Also catches a transfer that ended short, since the sink itself only stops one that is too
  // long.
  if (sink.digest() != job.entry.hash()) {
    return std::unexpected(base::format(
        "downloaded {} bytes but the hash didn't match the signed manifest (stale CDN copy?) \u2014 nothing "
        "installed, running version untouched; retry shortly",
        sink.done()));
  }
  // The contents must reach the disk before the rename, or a crash could leave the staged name on
  // incomplete data.
  if (::fsync(sink.fd()) != 0) return std::unexpected("artefact write: " + errno_text());
  // Checks the file through its open descriptor, where the digest above covered the bytes as they
  // arrived.
  if (auto checked = verify_artefact_file(sink.fd(), job.entry); !checked) {
    return std::unexpected("binary signature: " + checked.error());
  }
  if (::rename(partial_update_path(exe).c_str(), staged.c_str()) != 0) {
    return std::unexpected("artefact write: " + errno_text());
  }
  base::UniqueFd fd = sink.keep();
  sync_folder(staged.parent_path());
  return fd;
}

std::expected<fs::path, std::string> stage_and_apply(DownloadJob& job) {
  auto exe = job.config.exe_path ? job.config.exe_path() : current_exe_path();
  if (!exe) return std::unexpected(exe.error());
  const ManifestEntry& entry = job.entry;
  // Compared as numbers, major first, so 1.10.0 is newer than 1.9.5. An equal version is refused
  // too, before any file or network work.
  if (entry.version() <= job.config.running) {
    return std::unexpected(base::format("version {} is not newer than the running {} \u2014 nothing installed",
                                        version_text(entry.version()), version_text(job.config.running)));
  }
  const fs::path staged = staged_update_path(*exe);
  base::UniqueFd fd;
  // A later failure to set the mode or swap does not remove the staged file here, so another
  // attempt can find it and skip the download.
  if (auto reuse = open_verified_staged(staged, entry)) {
    const std::uint64_t length = reuse->length;
    (void)job.events.send(Progress{length, entry.size() != 0 ? entry.size() : length});
    if (job.wake) job.wake(kUpdateWakeCode);
    logging::log_record(Level::info,
                        "UPDATE: artefact already staged + hash-verified on disk ({} bytes) \u2014 skipping "
                        "re-download",
                        {LogValue::of_unsigned(length)});
    fd = std::move(reuse->fd);
  } else {
    auto fresh = download(job, *exe, staged);
    if (!fresh) return std::unexpected(fresh.error());
    fd = std::move(*fresh);
  }
  // Done before the swap, so that the executable's path does not come to name a file that cannot
  // be run.
  if (auto r = job.config.staging->make_executable(fd.get()); !r) return std::unexpected("chmod: " + r.error());
  if (auto r = job.config.staging->swap(staged, *exe); !r) return std::unexpected("swap: " + r.error());
  logging::log_record(Level::info, "UPDATE: applied {}/{} {} ({}) \u2014 re-exec pending",
                      {LogValue::of_text(entry.platform()), LogValue::of_text(entry.arch()),
                       LogValue::of_text(version_text(entry.version())),
                       LogValue::of_text(base::to_hex(entry.commit()))});
  return *exe;
}

}  // namespace

void update_download_and_stage(DownloadJob job) {
  // Every outcome is funnelled through this one result, so exactly one closing event follows the
  // progress reports.
  auto applied = stage_and_apply(job);
  if (applied) {
    (void)job.events.send(Applied{std::move(*applied)});
  } else {
    (void)job.events.send(Failed{std::move(applied.error())});
  }
}

}  // namespace qorvat::network
