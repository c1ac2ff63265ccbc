/*
 * Runs the upload against scripted replies and a manual clock, without threads or network. The
 * fixture's run() builds an upload from the fixture's fields, submits it synchronously and returns
 * its outcome; the transport keeps the requests and time-outs for the test to inspect. Tests set
 * the replies, log or client error before calling run(), and the time base keeps its anchoring
 * between runs of one test.
 */
#include <gtest/gtest.h>

#include "primitives/aead.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/diagnostics/diagnostics_upload.hpp"
#include "qorvat/diagnostics/log_seal.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/verified.hpp"
#include "upload_testing.hpp"

namespace qorvat::diagnostics {
namespace {

using namespace qorvat::testing;

constexpr std::int64_t kSecond = qxd::OrvenTime::ticks_per_second;

// Hands the upload's requests to the test's transport.
struct Forward final : service_client::ZemkTransport {
  explicit Forward(ScriptedTransport& t) : to(t) {}
  std::expected<service_client::HttpReply, service_client::TransportFailure> post(
      base::ByteView body, std::chrono::milliseconds timeout) override {
    return to.post(body, timeout);
  }
  // A reference, because the upload owns and destroys its transport while the recorded requests
  // must remain in the fixture.
  ScriptedTransport& to;
};

class DiagnosticsUploadTest : public ::testing::Test {
 protected:
  // Declared before time_base, which is constructed from it: members are initialised in
  // declaration order.
  base::ManualClock clock;
  network::TimeBase time_base{clock};
  ScriptedTransport transport;
  std::optional<std::string> refuse_client;  // opening the transport fails with this text
  std::shared_ptr<const zemk::DeviceSigner> signer = make_signer(0x51);
  std::optional<base::Bytes> log = base::Bytes(1000, 0x4C);

  DiagnosticOutcome run(std::string note = "") {
    auto [tx, rx] = base::channel<DiagnosticOutcome>();
    DiagnosticUpload up(std::move(tx));
    up.note = std::move(note);
    up.signer = signer;
    up.handle_proof.fill(0x77);
    up.log_seed = base::Secret<32>(std::span<const std::uint8_t, 32>(seed));
    DiagnosticUploadEnv env;
    env.open_transport = [this]() -> std::expected<std::unique_ptr<service_client::ZemkTransport>, std::string> {
      if (refuse_client) return std::unexpected(*refuse_client);
      return std::make_unique<Forward>(transport);
    };
    env.time_base = &time_base;
    env.clock = &clock;
    // Reads the fixture's log at call time, so a test can replace it between runs.
    env.read_log = [this] { return log; };
    submit_diagnostic_log(std::move(up), std::move(env));
    auto outcome = rx.try_recv();
    EXPECT_TRUE(outcome.has_value());
    EXPECT_FALSE(rx.try_recv().has_value());  // exactly one outcome
    return outcome ? std::move(*outcome) : std::unexpected(std::string("no outcome"));
  }

  std::array<std::uint8_t, 32> seed = [] {
    std::array<std::uint8_t, 32> s{};
    s.fill(0x3D);
    return s;
  }();
};

TEST_F(DiagnosticsUploadTest, SealedSignedRequest) {
  // An empty body with status 200 is the plain success: there is no refusal to read, so the status
  // decides.
  transport.replies.push_back(service_client::HttpReply{{}, 200});
  ASSERT_TRUE(run());
  ASSERT_EQ(transport.requests.size(), 1u);
  EXPECT_EQ(transport.timeouts[0], std::chrono::seconds(300));
  const auto& body = transport.requests[0];

  // Signed by the device key, with the Ed25519 egg.
  const auto pub = signer->ed25519_public_key();
  // The check runs over the bytes as posted, so it covers the document that would reach the
  // server.
  ASSERT_TRUE(qxd::parse_verified_header(body, pub)) << qxd::parse_verified_header(body, pub).error();

  const auto s = first_section(body);
  EXPECT_EQ(s.name, "log_put");
  std::vector<std::string> names;
  for (const auto& f : s.fields) names.push_back(f.name);
  // The order matters as well as the names, since the retry replaces the timestamp by its
  // position.
  EXPECT_EQ(names, (std::vector<std::string>{"timestamp", "handle_proof", "tag", "signature", "data"}));

  const auto* stamp = field_value(s, "timestamp");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(qxd::OrvenTime::from_value(*stamp)->as_e6(), time_base.now_ticks());
  EXPECT_EQ(*field_value(s, "handle_proof"), qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(32, 0x77)));

  const auto tag = log_tag(seed);
  const auto* wrapped_tag = field_value(s, "tag")->get_if<qxd::Wrapped>();
  ASSERT_TRUE(wrapped_tag);
  EXPECT_EQ(wrapped_tag->algorithm, 'r');
  EXPECT_EQ(wrapped_tag->bytes, base::Bytes(tag.begin(), tag.end()));
  const auto* sig = field_value(s, "signature");
  ASSERT_EQ(sig->kind(), qxd::Kind::ge);
  // This signature is over the tag alone and separate from the one on the document checked above.
  EXPECT_TRUE(primitives::ed25519_verify(pub, tag, *sig->bytes_payload()));

  const auto* data = field_value(s, "data")->get_if<qxd::Wrapped>();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->algorithm, 'e');
  // Sealing adds 40 bytes, a 24-byte nonce in front and a 16-byte authentication tag behind: the
  // 1000-byte log becomes 1040.
  ASSERT_EQ(data->bytes.size(), log->size() + 40);
  const auto key = log_key(seed);
  auto opened = primitives::aead_open(primitives::Aead::xchacha20_poly1305, key.span(),
                                      base::ByteView(data->bytes).first(24), base::ByteView(data->bytes).subspan(24));
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, *log);
}

TEST_F(DiagnosticsUploadTest, NoteIsSealedApart) {
  // Success is not limited to 200; a 204 with no body passes too.
  transport.replies.push_back(service_client::HttpReply{{}, 204});
  ASSERT_TRUE(run("x"));
  const auto s = first_section(transport.requests[0]);
  ASSERT_EQ(s.fields.size(), 6u);
  EXPECT_EQ(s.fields[5].name, "note");
  const auto* note = s.fields[5].values[0].get_if<qxd::Wrapped>();
  ASSERT_TRUE(note);
  EXPECT_EQ(note->algorithm, 'e');
  // One byte of note plus the 40 of sealing. The note is a box of its own under the log's key and
  // opens without the log.
  ASSERT_EQ(note->bytes.size(), 41u);
  const auto key = log_key(seed);
  auto opened = primitives::aead_open(primitives::Aead::xchacha20_poly1305, key.span(),
                                      base::ByteView(note->bytes).first(24), base::ByteView(note->bytes).subspan(24));
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, base::Bytes{'x'});
}

TEST_F(DiagnosticsUploadTest, Failures) {
  using service_client::HttpReply;
  using service_client::TransportCause;
  using service_client::TransportFailure;
  // A row gives the fixture settings, the exact error text wanted and the number of posts. Zero
  // posts shows that the upload stopped before sending, as with an empty log or a client that
  // could not be opened.
  struct Case {
    const char* what;
    std::optional<std::string> refuse_client;
    std::vector<ScriptedTransport::Reply> replies;
    bool empty_log;
    std::string want;
    std::size_t requests;
  } cases[] = {
      {"empty log", {}, {}, true, "log unreadable", 0},
      {"no client", "out of handles", {}, false, "Network error: Failed to create HTTP client: out of handles", 0},
      {"no connection", {}, {std::unexpected(TransportFailure{TransportCause::connect, "refused by 10.0.0.1"})}, false,
       "Network error: log_put request failed: No connection to ZEMK", 1},
      {"time-out", {}, {std::unexpected(TransportFailure{TransportCause::timeout, "after 300 s"})}, false,
       "Network error: log_put request failed: ZEMK didn't answer in time (reach ZEMK)", 1},
      {"status", {}, {HttpReply{base::Bytes{'b', 'u', 's', 'y'}, 503}}, false, "Server error: transport 503", 1},
      {"refusal without a stamp", {}, {HttpReply{error_reply("replay", "seen before"), 200}}, false,
       "Server error: replay: seen before", 1},
      {"refusal without detail", {}, {HttpReply{error_reply("slot_owned", std::nullopt), 403}}, false,
       "Server error: slot_owned: ", 1},
  };
  for (auto& c : cases) {
    // A fresh transport drops the earlier case's requests and unused replies, so the count below
    // belongs to this case alone.
    transport = ScriptedTransport{};
    refuse_client = c.refuse_client;
    for (auto& r : c.replies) transport.replies.push_back(r);
    log = c.empty_log ? std::optional<base::Bytes>(base::Bytes{}) : std::optional<base::Bytes>(base::Bytes(10, 1));
    const auto outcome = run();
    ASSERT_FALSE(outcome) << c.what;
    EXPECT_EQ(outcome.error(), c.want) << c.what;
    EXPECT_EQ(transport.requests.size(), c.requests) << c.what;
  }
}

TEST_F(DiagnosticsUploadTest, OneRetryAfterTheServerReanchorsTheClock) {
  const std::int64_t server = qxd::OrvenTime::now(clock) + 3'600 * kSecond;
  // The server time follows other words here, so it has to be found inside a longer detail.
  const std::string detail = "stamp out of window; server_now=" + std::to_string(server);
  transport.replies.push_back(service_client::HttpReply{error_reply("stale", detail), 401});
  transport.replies.push_back(service_client::HttpReply{{}, 200});
  ASSERT_TRUE(run());
  ASSERT_EQ(transport.requests.size(), 2u);
  auto stamp_of = [&](std::size_t i) {
    const auto section = first_section(transport.requests[i]);
    return qxd::OrvenTime::from_value(*field_value(section, "timestamp"))->as_e6();
  };
  // The refusal arrives with 0 ticks elapsed, so the second stamp is the server's time exactly,
  // 3,600 seconds ahead of the manual clock.
  EXPECT_EQ(stamp_of(1), server);  // no time passed on the manual clock
  EXPECT_NE(stamp_of(0), stamp_of(1));

  // Refused again: no third try.
  transport = ScriptedTransport{};
  transport.replies.push_back(service_client::HttpReply{error_reply("stale", detail), 401});
  transport.replies.push_back(service_client::HttpReply{error_reply("stale", detail), 401});
  // Left unplayed on purpose of the check: a third post would take this 200 and turn the expected
  // failure into a success.
  transport.replies.push_back(service_client::HttpReply{{}, 200});
  const auto outcome = run();
  ASSERT_FALSE(outcome);
  // The second refusal is reported in full, server time included, because only the first try looks
  // for one.
  EXPECT_EQ(outcome.error(), "Server error: stale: " + detail);
  EXPECT_EQ(transport.requests.size(), 2u);
}

}  // namespace
}  // namespace qorvat::diagnostics
