#include <gtest/gtest.h>

#include "update_fixture.hpp"

namespace qorvat::network::testing {
namespace {

using UpdateCheck = UpdateTest;

bool is_decimal(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

TEST_F(UpdateCheck, FetchesTheChannelsManifestFreshEachTime) {
  publish({artefact_row(base::Bytes{1}, "https://x.invalid/r")});
  ManifestRow dev = artefact_row(base::Bytes{2}, "https://x.invalid/d");
  dev.section = "manifest.qorvat.development";
  publish({dev}, "/qorvat/manifest-dev.qxd");
  auto release = update_auto_check(0, config());
  auto again = update_auto_check(0, config());
  auto development = update_auto_check(1, config());
  ASSERT_TRUE(release.has_value()) << release.error();
  ASSERT_TRUE(again.has_value()) << again.error();
  ASSERT_TRUE(development.has_value()) << development.error();
  EXPECT_EQ(release->entries.at(0).url(), "https://x.invalid/r");
  EXPECT_EQ(development->entries.at(0).url(), "https://x.invalid/d");
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 3u);
  const std::string prefix = "/qorvat/manifest-release.qxd?v=";
  for (const auto& r : seen) {
    EXPECT_EQ(r.cache_control, "no-cache");
    const std::string& path = r.target.starts_with(prefix) ? prefix : std::string("/qorvat/manifest-dev.qxd?v=");
    ASSERT_TRUE(r.target.starts_with(path)) << r.target;
    EXPECT_TRUE(is_decimal(std::string_view(r.target).substr(path.size()))) << r.target;
  }
  EXPECT_NE(seen[0].target, seen[1].target);
}

TEST_F(UpdateCheck, FailuresNameTheirStep) {
  service_client::testing::TestCa stranger("another CA");
  struct Case {
    const char* name;
    std::function<void(UpdateConfig&)> setup;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {"missing manifest", [](UpdateConfig&) {}, "manifest fetch: "},
      {"closed port", [](UpdateConfig& c) { c.base_url = "https://127.0.0.1:1"; }, "manifest fetch: "},
      {"plain http", [&](UpdateConfig& c) { c.base_url = "http" + server.url().substr(5); }, "manifest fetch: "},
      {"unknown CA", [&](UpdateConfig& c) { c.ca_pem = stranger.certificate_pem(); }, "manifest fetch: "},
      {"other signer",
       [&](UpdateConfig&) {
         server.route("/qorvat/manifest-release.qxd",
                      {200, make_manifest({artefact_row(base::Bytes{1}, "https://x.invalid")}, &other_key)});
       },
       "manifest verification: "},
      {"unsigned",
       [&](UpdateConfig&) {
         server.route("/qorvat/manifest-release.qxd",
                      {200, make_manifest({artefact_row(base::Bytes{1}, "https://x.invalid")}, nullptr)});
       },
       "manifest verification: "},
      {"endless manifest",
       [&](UpdateConfig&) { server.route("/qorvat/manifest-release.qxd", {200, {}, UpdateRoute::Body::endless}); },
       "manifest read: too large"},
      {"huge manifest",
       [&](UpdateConfig&) { server.route("/qorvat/manifest-release.qxd", {200, {}, UpdateRoute::Body::claims_huge}); },
       "manifest read: too large"},
  };
  for (const Case& c : cases) {
    UpdateConfig cfg = config();
    c.setup(cfg);
    auto m = update_auto_check(0, cfg);
    ASSERT_FALSE(m.has_value()) << c.name;
    EXPECT_TRUE(m.error().starts_with(c.prefix)) << c.name << ": " << m.error();
  }
}

TEST_F(UpdateCheck, AutoCheckSendsCreatedAndThePickedRow) {
  server.route("/qorvat/manifest-release.qxd",
               {200, make_manifest({artefact_row(base::Bytes{1}, "https://x.invalid/a")}, &key,
                                   qxd::QxdType::e(qxd::OrvenTime::e6(777)))});
  auto_check_job(tx, config());
  auto events = drain();
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].index(), 2u);
  const auto& result = std::get<AutoCheckResult>(events[0]);
  EXPECT_EQ(result.created, 777u);
  ASSERT_TRUE(result.entry.has_value());
  EXPECT_EQ(result.entry->url(), "https://x.invalid/a");
}

TEST_F(UpdateCheck, FailedAutoCheckIsLoggedAndSendsNothing) {
  auto_check_job(tx, config());
  EXPECT_TRUE(drain().empty());
  bool found = false;
  for (const auto& line : logged()) {
    found = found || (line.starts_with("UPDATE: auto check failed (manifest fetch: ") &&
                      line.ends_with(") \u2014 next cadence retries"));
  }
  EXPECT_TRUE(found);
}

TEST_F(UpdateCheck, ReleaseChannelBringsItsNotes) {
  const std::string notes = "# 9.0.0\n\n- faster \u2014 and smaller\n";
  publish({artefact_row(base::Bytes{1}, "https://x.invalid/a"), notes_row(base::ByteView(
                                                                    reinterpret_cast<const std::uint8_t*>(notes.data()), notes.size()))});
  server.route("/qorvat/release-notes.md", {200, base::Bytes(notes.begin(), notes.end())});
  fetch_release_notes(tx, 0, config());
  auto events = drain();
  ASSERT_EQ(events.size(), 2u);
  ASSERT_EQ(events[0].index(), 0u);
  const auto& check = std::get<CheckResult>(events[0]);
  EXPECT_EQ(check.channel, 0);
  ASSERT_TRUE(check.entry.has_value());
  ASSERT_TRUE(check.entry->has_value());
  ASSERT_EQ(events[1].index(), 1u);
  EXPECT_EQ(std::get<ReleaseNotes>(events[1]).text, notes);
  EXPECT_EQ(requests_for("/qorvat/release-notes.md"), 1u);
}

TEST_F(UpdateCheck, DevelopmentChannelHasNoNotes) {
  ManifestRow dev = artefact_row(base::Bytes{2}, "https://x.invalid/d");
  dev.section = "manifest.qorvat.development";
  publish({dev}, "/qorvat/manifest-dev.qxd");
  server.route("/qorvat/release-notes.md", {200, base::Bytes{'x'}});
  fetch_release_notes(tx, 3, config());
  auto events = drain();
  ASSERT_EQ(events.size(), 1u);
  const auto& check = std::get<CheckResult>(events[0]);
  EXPECT_EQ(check.channel, 3);
  ASSERT_TRUE(check.entry.has_value());
  EXPECT_EQ(requests_for("/qorvat/release-notes.md"), 0u);
}

TEST_F(UpdateCheck, CheckErrorsAndNoteFailuresReachTheirPlaces) {
  // No manifest: the error goes to the UI; no notes are asked for.
  server.route("/qorvat/release-notes.md", {200, base::Bytes{0xff, 0xfe}});
  fetch_release_notes(tx, 0, config());
  auto events = drain();
  ASSERT_EQ(events.size(), 1u);
  const auto& check = std::get<CheckResult>(events[0]);
  ASSERT_FALSE(check.entry.has_value());
  EXPECT_TRUE(check.entry.error().starts_with("manifest fetch: ")) << check.entry.error();
  EXPECT_EQ(requests_for("/qorvat/release-notes.md"), 0u);

  publish({artefact_row(base::Bytes{1}, "https://x.invalid/a"), notes_row(base::Bytes{0xff, 0xfe})});
  fetch_release_notes(tx, 0, config());
  EXPECT_EQ(drain().size(), 1u);
  EXPECT_TRUE(was_logged("UPDATE: release notes fetch failed: notes read: not UTF-8 text"));

  server.route("/qorvat/release-notes.md", {503, {}});
  fetch_release_notes(tx, 0, config());
  EXPECT_EQ(drain().size(), 1u);
  bool found = false;
  for (const auto& line : logged()) found = found || line.starts_with("UPDATE: release notes fetch failed: notes fetch: ");
  EXPECT_TRUE(found);
}

TEST_F(UpdateCheck, NotesCountOnlyWhenTheSignedManifestNamesThemAndReachTheScreenPlain) {
  const std::string shown = "# 9.0.0\n- [31mfixed\n";  // the escape byte goes, its printable tail stays
  const std::string served = "# 9.0.0\r\n- \x1b[31mfixed\u202e\u2066\n";
  const auto bytes = [](const std::string& s) { return base::Bytes(s.begin(), s.end()); };
  struct Case {
    const char* what;
    std::vector<ManifestRow> rows;
    std::optional<std::string> posted;
    std::string line;  // logged instead, when nothing is posted
  };
  const Case cases[] = {
      {"named by the manifest", {artefact_row(base::Bytes{1}, "https://x.invalid/a"), notes_row(bytes(served))}, shown, ""},
      {"named by no row", {artefact_row(base::Bytes{1}, "https://x.invalid/a")}, std::nullopt,
       "UPDATE: release notes not fetched: the signed manifest names none"},
      {"other notes named", {artefact_row(base::Bytes{1}, "https://x.invalid/a"), notes_row(bytes(shown))}, std::nullopt,
       "UPDATE: release notes fetch failed: notes read: not the notes the signed manifest names"},
  };
  server.route("/qorvat/release-notes.md", {200, bytes(served)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    publish(c.rows);
    fetch_release_notes(tx, 0, config());
    auto events = drain();
    ASSERT_EQ(events.size(), c.posted ? 2u : 1u);
    if (c.posted) {
      EXPECT_EQ(std::get<ReleaseNotes>(events[1]).text, *c.posted);
    } else {
      EXPECT_TRUE(was_logged(c.line));
    }
  }
}

TEST_F(UpdateCheck, AClosedChannelSilencesTheJob) {
  publish({artefact_row(base::Bytes{1}, "https://x.invalid/a"), notes_row(base::Bytes{'x'})});
  auto [sender, receiver] = base::channel<UpdateEvent>();
  { auto gone = std::move(receiver); }
  fetch_release_notes(sender, 0, config());
  EXPECT_EQ(requests_for("/qorvat/release-notes.md"), 1u);
}

}  // namespace
}  // namespace qorvat::network::testing
