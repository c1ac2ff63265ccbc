/*
 * Tests how library records are filtered, passed to the installed logger and written to the log
 * file. Facade tests install Capture and look at what reaches it, also for errors drained from the
 * OpenSSL queue. Bridge tests either ask `enabled` directly or log through a sink and parse the
 * file it wrote. The logger and maximum level outlive a single test, so the Facade fixture sets
 * both before and after.
 */
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/library_log.hpp"
#include "logging/log_reader.hpp"
#include "logging/log_sink.hpp"
#include "logging/openssl_log.hpp"

namespace logging {
namespace {

struct Seen {
  LibraryLevel level;
  std::string target;
  std::string message;
};

class Capture final : public LibraryLogger {
 public:
  // Accepts everything, so a record missing from `seen` was stopped before it reached the logger.
  bool enabled(LibraryLevel, std::string_view) const override { return true; }
  void log(const LibraryRecord& r) override {
    // Copied into strings, so the tests can read them after the call that logged them has ended.
    seen.push_back({r.level, std::string(r.target), std::string(r.message)});
  }
  void flush() override {}
  std::vector<Seen> seen;
};

class Facade : public ::testing::Test {
 protected:
  void SetUp() override {
    set_library_logger(&capture_);
    set_library_max_level(LibraryLevel::trace);
  }
  void TearDown() override {
    // `capture_` is destroyed with the fixture, so the logger must not point to it any longer.
    set_library_logger(nullptr);
    set_library_max_level(LibraryLevel::trace);
  }
  Capture capture_;
};

TEST_F(Facade, MaximumLevelStopsRecordsBeforeTheLogger) {
  set_library_max_level(LibraryLevel::debug);
  library_log(LibraryLevel::trace, "x", "never");
  library_log(LibraryLevel::debug, "x", "kept");
  EXPECT_FALSE(library_log_enabled(LibraryLevel::trace, "x"));
  ASSERT_EQ(capture_.seen.size(), 1u);
  EXPECT_EQ(capture_.seen[0].message, "kept");
  set_library_logger(nullptr);
  library_log(LibraryLevel::error, "x", "nobody listens");
  // Still the one record from before: without a logger the error went nowhere.
  EXPECT_EQ(capture_.seen.size(), 1u);
}

TEST_F(Facade, BridgeKeepsAnInstalledLogger) {
  // False means that a logger was already in place. The maximum level changes from trace to debug
  // all the same.
  EXPECT_FALSE(install_log_bridge());
  EXPECT_EQ(library_max_level(), LibraryLevel::debug);
  library_log(LibraryLevel::info, "x", "still mine");
  ASSERT_EQ(capture_.seen.size(), 1u);
  EXPECT_EQ(capture_.seen[0].message, "still mine");
  // Without one, the bridge becomes the logger.
  set_library_logger(nullptr);
  EXPECT_TRUE(install_log_bridge());
  // The second call finds the bridge itself installed and leaves it there.
  EXPECT_FALSE(install_log_bridge());
}

TEST(NoisyTargets, MatchByPrefixOnly) {
  struct Case {
    std::string_view target;
    bool noisy;
  } cases[] = {
      {"curl", true},       {"curl::multi", true}, {"openssl.ssl", true},
      {"async_wslay", true}, {"cur", false},       {"libcurl", false},
      {"my_openssl", false}, {"Curl", false},      {"", false},
      {"yelb", false},
  };
  // The match is case-sensitive and starts at the first character: "curl::multi" is noisy,
  // "libcurl" and "Curl" are not, and "cur" is too short.
  for (const auto& c : cases) EXPECT_EQ(is_noisy_target(c.target), c.noisy) << c.target;
}

TEST(Bridge, NoisyTargetsPassOnlyErrorsAndWarnings) {
  LogBridge bridge;
  struct Case {
    LibraryLevel level;
    std::string_view target;
    bool passes;
  } cases[] = {
      {LibraryLevel::info, "curl", false}, {LibraryLevel::warn, "curl", true},
      {LibraryLevel::error, "curl", true}, {LibraryLevel::debug, "harfbuzz", false},
      {LibraryLevel::info, "yelb", true},  {LibraryLevel::trace, "yelb", true},
  };
  for (const auto& c : cases) {
    // A target that is not noisy passes at every level tried here, even trace.
    EXPECT_EQ(bridge.enabled(c.level, c.target), c.passes) << c.target;
  }
}

class BridgeRecords : public base::testing::SandboxTest {};

TEST_F(BridgeRecords, NoisyInfoIsDroppedAndWarnIsLoggedAsTargetColonMessage) {
  auto dir = root() / "logs";
  std::filesystem::create_directories(dir);
  base::ManualClock clock;
  LogSink sink(clock, [dir]() -> std::expected<std::filesystem::path, std::string> { return dir; });
  LogBridge bridge(sink);
  bridge.log({LibraryLevel::info, "curl", "connected"});
  // Were this text taken as a template with no values, its braces would vanish from the entry.
  bridge.log({LibraryLevel::warn, "curl", "retrying {} now"});
  bridge.log({LibraryLevel::info, "yelb", "commit"});
  bridge.log({LibraryLevel::trace, "my_curl", "deep"});
  // The file is read next, so records the sink still holds must be written first.
  sink.flush();
  std::ifstream in(dir / kLogFileName, std::ios::binary);
  base::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  auto entries = parse_log_records(bytes).entries;
  // Four records went in; the info from curl is the one dropped.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text, "curl: retrying {} now");  // already formatted: shown unchanged
  // Stored levels rise with severity: trace is 0, info 2 and warn 3.
  EXPECT_EQ(entries[0].level, 3);
  EXPECT_EQ(entries[1].text, "yelb: commit");
  EXPECT_EQ(entries[1].level, 2);
  EXPECT_EQ(entries[2].text, "my_curl: deep");
  EXPECT_EQ(entries[2].level, 0);
}

TEST_F(Facade, OpenSslErrorQueueIsDrainedIntoRecords) {
  // Text without a PEM block makes the read below fail, which leaves errors in the queue. The
  // length -1 means up to the terminating NUL.
  BIO* bio = BIO_new_mem_buf("not a key", -1);
  ASSERT_NE(bio, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ASSERT_EQ(key, nullptr);
  std::size_t n = log_openssl_errors("load key");
  ASSERT_GE(n, 1u);
  // Capture accepts each record, so the number popped and the number logged must agree.
  ASSERT_EQ(capture_.seen.size(), n);
  EXPECT_EQ(capture_.seen[0].level, LibraryLevel::error);
  EXPECT_EQ(capture_.seen[0].target, "openssl");
  EXPECT_TRUE(capture_.seen[0].message.starts_with("load key: error:")) << capture_.seen[0].message;
  // Peeking removes nothing, so 0 shows that the first drain emptied the queue and the second has
  // nothing to count.
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(log_openssl_errors("nothing"), 0u);
}

}  // namespace
}  // namespace logging
