#include <cstddef>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// From the address sanitizer's runtime.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "qorvat/network/updates/update_files.hpp"
#include "update_fixture.hpp"

namespace qorvat::network::testing {
namespace {

using Download = UpdateTest;

// A download takes an entry, and only a verified manifest makes one.
static_assert(!std::is_default_constructible_v<DownloadJob>);

constexpr std::uint64_t kMiB = 1'048'576;

std::vector<Progress> progress_of(const std::vector<UpdateEvent>& events) {
  std::vector<Progress> out;
  for (const auto& e : events) {
    if (const auto* p = std::get_if<Progress>(&e)) out.push_back(*p);
  }
  return out;
}

std::string failure_of(const std::vector<UpdateEvent>& events) {
  if (events.empty() || events.back().index() != 5) return "(no failure)";
  return std::get<Failed>(events.back()).text;
}

class FailingSteps final : public StagingSteps {
 public:
  FailingSteps(bool chmod_fails, bool swap_fails) : chmod_fails_(chmod_fails), swap_fails_(swap_fails) {}
  std::expected<void, std::string> make_executable(int fd) override {
    if (chmod_fails_) return std::unexpected(std::string("Operation not permitted"));
    return StagingSteps::make_executable(fd);
  }
  std::expected<void, std::string> swap(const fs::path& staged, const fs::path& exe) override {
    if (swap_fails_) return std::unexpected(std::string("Read-only file system"));
    return StagingSteps::swap(staged, exe);
  }

 private:
  bool chmod_fails_;
  bool swap_fails_;
};

TEST_F(Download, StagesVerifiesAndReplacesTheProgram) {
  const base::Bytes body = artefact_bytes(8 * kMiB + 12345);
  const ManifestEntry entry = publish_artefact(body);
  auto events = download(entry, config());
  ASSERT_FALSE(events.empty());
  ASSERT_EQ(events.back().index(), 4u) << failure_of(events);
  EXPECT_EQ(std::get<Applied>(events.back()).exe, exe);
  EXPECT_EQ(read_file(exe), body);
  struct stat st {};
  ASSERT_EQ(::stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_FALSE(fs::exists(bin / "qorvat.update-staged"));
  EXPECT_FALSE(fs::exists(bin / "qorvat.update-partial"));
  // The artefact was asked for by its signed hash, uncached.
  const auto seen = server.seen();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().target, "/a/qorvat?v=" + base::to_hex(entry.hash()));
  EXPECT_EQ(seen.back().cache_control, "no-cache");
  // About one Progress per percent, each a new figure, each followed by a wake.
  const auto progress = progress_of(events);
  ASSERT_GE(progress.size(), 90u);
  ASSERT_LE(progress.size(), 101u);
  for (std::size_t i = 1; i < progress.size(); ++i) {
    EXPECT_EQ(progress[i].expected, body.size());
    EXPECT_GT(progress[i].done * 100 / body.size(), progress[i - 1].done * 100 / body.size());
  }
  EXPECT_EQ(progress.back(), (Progress{body.size(), body.size()}));
  EXPECT_EQ(wakes, std::vector<std::uint32_t>(progress.size(), kUpdateWakeCode));
  EXPECT_TRUE(was_logged("UPDATE: applied unsupported/unsupported 9.0.0 (abcd) \u2014 re-exec pending"));
}

TEST_F(Download, WithoutASignedSizeTheContentLengthOrWholeMebibytesCount) {
  struct Case {
    UpdateRoute::Body kind;
    std::uint64_t expected;  // 0: the length is not known
  };
  const base::Bytes body = artefact_bytes(3 * kMiB + 100, 2);
  for (const Case& c : {Case{UpdateRoute::Body::whole, body.size()}, Case{UpdateRoute::Body::unsized, 0}}) {
    write_file(exe, old_program);
    server.route("/a/qorvat", {200, body, c.kind});
    ManifestRow row = artefact_row(body, server.url() + "/a/qorvat");
    row.size.reset();
    row.commit.reset();
    publish({row});
    logging::clear_log();
    auto events = download(checked_entry(), config());
    ASSERT_EQ(events.back().index(), 4u) << failure_of(events);
    EXPECT_EQ(read_file(exe), body);
    const auto progress = progress_of(events);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().expected, c.expected);
    if (c.expected == 0) {
      // 0, 1, 2 and 3 whole MiB: the last 100 bytes change no figure.
      ASSERT_EQ(progress.size(), 4u);
      for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i].done / kMiB, i);
    } else {
      EXPECT_EQ(progress.back().done, body.size());
    }
    EXPECT_TRUE(was_logged("UPDATE: downloading (" + std::to_string(c.expected) + " bytes expected; manifest=0, content-length=" +
                           std::to_string(c.expected) + ")"));
    // A row without a commit logs empty parentheses.
    EXPECT_TRUE(was_logged("UPDATE: applied unsupported/unsupported 9.0.0 () \u2014 re-exec pending"));
  }
}

TEST_F(Download, ARightStagedFileIsReusedWithOneProgress) {
  const base::Bytes body = artefact_bytes(200'000, 3);
  const ManifestEntry entry = publish_artefact(body);
  write_file(bin / "qorvat.update-staged", body);
  auto events = download(entry, config());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<Progress>(events[0]), (Progress{body.size(), body.size()}));
  ASSERT_EQ(events[1].index(), 4u) << failure_of(events);
  EXPECT_EQ(wakes, std::vector<std::uint32_t>{kUpdateWakeCode});
  EXPECT_EQ(requests_for("/a/qorvat"), 0u);
  EXPECT_EQ(read_file(exe), body);
  EXPECT_TRUE(was_logged("UPDATE: artefact already staged + hash-verified on disk (200000 bytes) \u2014 skipping "
                         "re-download"));
}

TEST_F(Download, StagedFilesThatAreNotOursOrNotRightAreDownloadedAfresh) {
  const base::Bytes body = artefact_bytes(150'000, 4);
  const ManifestEntry entry = publish_artefact(body);
  const fs::path staged = bin / "qorvat.update-staged";
  const fs::path elsewhere = root() / "elsewhere";
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"a link to a right file", [&] { write_file(elsewhere, body); fs::create_symlink(elsewhere, staged); }},
      {"a hard link to a right file", [&] { write_file(elsewhere, body); fs::create_hard_link(elsewhere, staged); }},
      {"other bytes", [&] { write_file(staged, artefact_bytes(150'000, 5)); }},
      {"a cut file", [&] { write_file(staged, base::ByteView(body).first(1000)); }},
  };
  for (const Case& c : cases) {
    write_file(exe, old_program);
    fs::remove(staged);
    fs::remove(elsewhere);
    c.make();
    const std::size_t before = requests_for("/a/qorvat");
    auto events = download(entry, config());
    ASSERT_EQ(events.back().index(), 4u) << c.name << ": " << failure_of(events);
    EXPECT_EQ(requests_for("/a/qorvat"), before + 1) << c.name;
    EXPECT_EQ(read_file(exe), body) << c.name;
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(read_file(elsewhere), body) << c.name;  // the link's target is untouched
    }
    EXPECT_FALSE(fs::is_symlink(exe)) << c.name;
  }
}

TEST_F(Download, AManifestOfAnotherKeyYieldsNothingToDownload) {
  const base::Bytes body = artefact_bytes(1'000, 15);
  server.route("/a/qorvat", {200, body});
  server.route("/qorvat/manifest-release.qxd",
               {200, make_manifest({artefact_row(body, server.url() + "/a/qorvat")}, &other_key)});
  fetch_release_notes(tx, 0, config());
  auto events = drain();
  ASSERT_FALSE(events.empty());
  const auto& check = std::get<CheckResult>(events[0]);
  ASSERT_FALSE(check.entry.has_value());
  EXPECT_TRUE(check.entry.error().starts_with("manifest verification: ")) << check.entry.error();
  EXPECT_EQ(requests_for("/a/qorvat"), 0u);
}

TEST_F(Download, AWrongHashStagesNothing) {
  const base::Bytes body = artefact_bytes(300'000, 6);
  const ManifestEntry entry = publish_artefact(body);
  const base::Bytes served = artefact_bytes(300'000, 7);
  server.route("/a/qorvat", {200, served});
  auto events = download(entry, config());
  EXPECT_EQ(failure_of(events),
            "downloaded 300000 bytes but the hash didn't match the signed manifest (stale CDN copy?) \u2014 nothing "
            "installed, running version untouched; retry shortly");
  EXPECT_FALSE(fs::exists(bin / "qorvat.update-staged"));
  EXPECT_FALSE(fs::exists(bin / "qorvat.update-partial"));
  EXPECT_EQ(read_file(exe), old_program);
}

// Bytes the heap holds for live allocations (freed memory that the address
// sanitizer keeps in quarantine does not count).
std::uint64_t live_heap_bytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST_F(Download, OversizedBodiesStopAtTheLimitWithFlatMemory) {
  const base::Bytes body = artefact_bytes(kMiB, 8);
  struct Case {
    const char* name;
    UpdateRoute::Body kind;
    bool signed_size;
  };
  const Case cases[] = {
      {"1 TiB content length, signed size", UpdateRoute::Body::claims_huge, true},
      {"1 TiB content length, no size", UpdateRoute::Body::claims_huge, false},
      {"endless body, signed size", UpdateRoute::Body::endless, true},
      {"endless body, no size", UpdateRoute::Body::endless, false},
  };
  for (const Case& c : cases) {
    server.route("/a/qorvat", {200, body, c.kind});
    ManifestRow row = artefact_row(body, server.url() + "/a/qorvat");
    if (!c.signed_size) row.size.reset();
    publish({row});
    UpdateConfig cfg = config();
    cfg.max_artefact_bytes = 64 * kMiB;
    const ManifestEntry entry = checked_entry();
    const std::uint64_t heap_before = live_heap_bytes();
    std::uint64_t heap_peak = heap_before;
    on_wake = [&] { heap_peak = std::max(heap_peak, live_heap_bytes()); };
    auto events = download(entry, cfg);
    EXPECT_EQ(failure_of(events), "artefact read: too large") << c.name;
    // Nothing near the cap was ever held in memory.
    EXPECT_LT(heap_peak - heap_before, 8 * kMiB) << c.name;
    // The endless body was read up to the cap, not refused at once.
    if (c.kind == UpdateRoute::Body::endless && !c.signed_size) {
      EXPECT_GE(progress_of(events).size(), 60u) << c.name;
    }
    EXPECT_FALSE(fs::exists(bin / "qorvat.update-staged")) << c.name;
    EXPECT_FALSE(fs::exists(bin / "qorvat.update-partial")) << c.name;
    EXPECT_EQ(read_file(exe), old_program) << c.name;
  }
}

TEST_F(Download, TheSignedSizeBoundsWhatIsRead) {
  // The right bytes followed by more: the signed size stops the read.
  const base::Bytes body = artefact_bytes(100'000, 9);
  const ManifestEntry entry = publish_artefact(body);
  base::Bytes longer = body;
  longer.push_back(0);
  server.route("/a/qorvat", {200, longer, UpdateRoute::Body::unsized});
  auto events = download(entry, config());
  EXPECT_EQ(failure_of(events), "artefact read: too large");
  EXPECT_FALSE(fs::exists(bin / "qorvat.update-partial"));
}

TEST_F(Download, OnlyNewerVersionsAreInstalled) {
  const base::Bytes body = artefact_bytes(10'000, 10);
  const ManifestEntry entry = publish_artefact(body);  // 9.0.0
  for (const UpdateVersion running : {UpdateVersion{9, 0, 0}, UpdateVersion{9, 0, 1}, UpdateVersion{10, 0, 0}}) {
    UpdateConfig cfg = config();
    cfg.running = running;
    auto events = download(entry, cfg);
    EXPECT_EQ(failure_of(events), "version 9.0.0 is not newer than the running " + version_text(running) +
                                      " \u2014 nothing installed");
  }
  EXPECT_EQ(requests_for("/a/qorvat"), 0u);
  EXPECT_EQ(read_file(exe), old_program);
  UpdateConfig cfg = config();
  cfg.running = {8, 99, 99};
  EXPECT_EQ(download(entry, cfg).back().index(), 4u);
}

TEST_F(Download, FailedChmodOrSwapKeepsTheVerifiedStagedFileForTheNextRun) {
  const base::Bytes body = artefact_bytes(120'000, 11);
  const ManifestEntry entry = publish_artefact(body);
  struct Case {
    bool chmod_fails;
    bool swap_fails;
    std::string failure;
  };
  for (const Case& c : {Case{true, false, "chmod: Operation not permitted"}, Case{false, true, "swap: Read-only file system"}}) {
    fs::remove(bin / "qorvat.update-staged");
    write_file(exe, old_program);
    UpdateConfig cfg = config();
    cfg.staging = std::make_shared<FailingSteps>(c.chmod_fails, c.swap_fails);
    EXPECT_EQ(failure_of(download(entry, cfg)), c.failure);
    EXPECT_EQ(read_file(exe), old_program);
    EXPECT_EQ(read_file(bin / "qorvat.update-staged"), body);
    EXPECT_FALSE(fs::exists(bin / "qorvat.update-partial"));
    const std::size_t asked = requests_for("/a/qorvat");
    auto events = download(entry, config());
    ASSERT_EQ(events.size(), 2u) << failure_of(events);
    EXPECT_EQ(events[1].index(), 4u);
    EXPECT_EQ(requests_for("/a/qorvat"), asked);
    EXPECT_EQ(read_file(exe), body);
  }
}

TEST_F(Download, ARealSwapFailureNamesItsCause) {
  const base::Bytes body = artefact_bytes(5'000, 12);
  const ManifestEntry entry = publish_artefact(body);
  // The executable's path is a folder that is not empty: the rename cannot replace it.
  const fs::path folder = bin / "app";
  fs::create_directories(folder / "inside");
  UpdateConfig cfg = config();
  cfg.exe_path = [folder] { return std::expected<fs::path, std::string>(folder); };
  auto events = download(entry, cfg);
  EXPECT_TRUE(failure_of(events).starts_with("swap: ")) << failure_of(events);
  EXPECT_EQ(read_file(bin / "app.update-staged"), body);
}

TEST_F(Download, ADeletedExecutableStagesBesideItsPlainPath) {
  const base::Bytes body = artefact_bytes(64'000, 13);
  const ManifestEntry entry = publish_artefact(body);
  UpdateConfig cfg = config();
  cfg.exe_path = [p = exe] { return exe_path_from_link(p.string() + " (deleted)"); };
  auto events = download(entry, cfg);
  ASSERT_EQ(events.back().index(), 4u) << failure_of(events);
  EXPECT_EQ(std::get<Applied>(events.back()).exe, exe);
  EXPECT_EQ(read_file(exe), body);
  EXPECT_FALSE(fs::exists(bin / "qorvat (deleted)"));

  cfg.exe_path = [p = bin / "gone"] { return exe_path_from_link(p.string()); };
  EXPECT_TRUE(failure_of(download(entry, cfg)).starts_with("executable path: no file at ")) ;
}

TEST_F(Download, FetchFailuresLeaveNoFiles) {
  const base::Bytes body = artefact_bytes(5'000, 14);
  const ManifestEntry entry = publish_artefact(body);
  struct Case {
    UpdateRoute route;
    std::string prefix;
  };
  const Case cases[] = {
      {{404, {}}, "artefact fetch: "},
      {{500, body}, "artefact fetch: "},
  };
  for (const Case& c : cases) {
    server.route("/a/qorvat", c.route);
    auto events = download(entry, config());
    EXPECT_TRUE(failure_of(events).starts_with(c.prefix)) << failure_of(events);
    EXPECT_TRUE(progress_of(events).empty());
    EXPECT_FALSE(fs::exists(bin / "qorvat.update-partial"));
    EXPECT_FALSE(fs::exists(bin / "qorvat.update-staged"));
  }
}

}  // namespace
}  // namespace qorvat::network::testing
