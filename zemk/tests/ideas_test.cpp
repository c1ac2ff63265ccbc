// Ideas sent to and asked after at the in-process service.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "zemk/ideas.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk {
namespace {

using base::testing::filled;
using base::testing::text;
using testing::FakeZemkService;
using testing::ServiceRequest;

// Sends ideas through the real client calls to a fake service. Each helper opens a channel, gives
// the sending end to the call and collects the results, so a test sees how many messages came as
// well as what they said.
struct IdeasTest : ::testing::Test {
  FakeZemkService service;
  Key32 id = filled(0x10);

  // Every message until the sender is released.
  static std::vector<IdeaResult> drain(base::Receiver<IdeaResult>& rx) {
    std::vector<IdeaResult> out;
    while (auto r = rx.recv()) out.push_back(std::move(*r));
    return out;
  }

  std::vector<IdeaResult> put(const Key32& which) {
    auto [tx, rx] = base::channel<IdeaResult>();
    // The sender has to be moved into the call: if one stayed alive here, drain() would wait for
    // messages that never come.
    zemk_gripe_put(std::move(tx), service.endpoint(), which, filled(0x20), "bug", text("the button is blue"));
    return drain(rx);
  }

  // Gives one result for each id asked about, in the order of `ids`.
  std::vector<IdeaResult> get(const std::vector<Key32>& ids) {
    auto [tx, rx] = base::channel<IdeaResult>();
    zemk_gripe_get(std::move(tx), service.endpoint(), ids);
    return drain(rx);
  }
};

TEST_F(IdeasTest, AnIdeaIsSentAndItsStatusRead) {
  const auto sent = put(id);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (IdeaResult{id, IdeaResult::Sent{}}));
  auto kept = service.gripe(id);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->kind, "bug");
  EXPECT_EQ(kept->text, text("the button is blue"));
  const auto request = service.received("gripe_put").at(0);
  // An idea is sent unsigned, so no device key is attached to it.
  EXPECT_FALSE(request.signer);
  std::vector<std::string> names;
  for (const auto& f : request.section.fields) names.push_back(f.name);
  // Compares the whole list, so an extra field, and with it anything more about the sender, would
  // fail the test as well as a missing or reordered one.
  EXPECT_EQ(names, (std::vector<std::string>{"id", "nonce", "kind", "text"}));

  service.set_gripe_status(id, "planned", text("next release"), "1.4");
  const auto status = get({id});
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0], (IdeaResult{id, IdeaStatus{id, "planned", "next release", "1.4"}}));
}

TEST_F(IdeasTest, TheAckMustNameTheIdSent) {
  struct Case {
    const char* what;
    std::optional<base::Bytes> acked;  // none: no id field
  };
  const Case cases[] = {
      {"31 bytes", base::Bytes(31, 0x10)},
      {"another id", base::Bytes(32, 0x11)},
      {"33 bytes", base::Bytes(33, 0x10)},
      {"empty", base::Bytes{}},
      {"no id", std::nullopt},
  };
  for (const Case& c : cases) {
    // Replaces the handler of the previous round. Capturing `c` by reference works because the
    // handler is used only within this round, while the case exists.
    service.on("gripe_put", [&c](FakeZemkService& s, const ServiceRequest&) {
      qxd::QxdSection ack("gripe_put_ack");
      // The 31 and 33 byte cases repeat the right byte at the wrong length, and the 32 byte case
      // has the right length but another value. A check of a shared prefix, or of length alone,
      // would let one of them through.
      if (c.acked) ack.add_value("id", qxd::QxdType::v('g', *c.acked));
      return s.reply(std::move(ack));
    });
    const auto sent = put(id);
    ASSERT_EQ(sent.size(), 1u) << c.what;
    EXPECT_EQ(sent[0].outcome, (decltype(sent[0].outcome){std::string(
                                   "Server error: gripe_put: ack names a different id")}))
        << c.what;
  }
}

TEST_F(IdeasTest, TheAckDecidesWhateverTheStatus) {
  service.on("gripe_get", [](FakeZemkService& s, const ServiceRequest&) {
    qxd::QxdSection ack("gripe_get_ack");
    ack.add_value("state", qxd::QxdType::x("open"));
    ack.add_value("note", qxd::QxdType::x(""));
    // The version comes as another kind of value than the state and note, and is still read as
    // text.
    ack.add_value("version", qxd::QxdType::a("1.0"));
    return s.reply(std::move(ack), 500);
  });
  EXPECT_EQ(get({id}).at(0).outcome, (decltype(IdeaResult{}.outcome){IdeaStatus{id, "open", "", "1.0"}}));

  // A 200 without the ack fails the ack check.
  service.on("gripe_put", [](FakeZemkService& s, const ServiceRequest&) { return s.reply(qxd::QxdSection("ok")); });
  const auto sent = put(id);
  // The outcome holds a plain string for an error; for any other alternative get_if gives null,
  // and the assertion stops the test before it is dereferenced.
  const auto* error = std::get_if<std::string>(&sent.at(0).outcome);
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->starts_with("Network error: Parse gripe ack: ")) << *error;
}

TEST_F(IdeasTest, EachIdGetsItsOwnMessageInOrder) {
  const Key32 first = filled(1), unknown = filled(2), third = filled(3);
  service.set_gripe_status(first, "open", text("a"), "1");
  service.set_gripe_status(third, "done", text("c"), "3");
  const auto results = get({first, unknown, third});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], (IdeaResult{first, IdeaStatus{first, "open", "a", "1"}}));
  // The refusal of the middle id fills its own place and does not stop the third from being asked.
  EXPECT_EQ(results[1], (IdeaResult{unknown, std::string("Server error: not_found: no such idea")}));
  EXPECT_EQ(results[2], (IdeaResult{third, IdeaStatus{third, "done", "c", "3"}}));
}

TEST_F(IdeasTest, StatusFieldsAreReadAsText) {
  service.set_gripe_status(id, "open", base::Bytes{'o', 'k', 0xFF, '!'}, "2");
  // 0xFF can never occur in UTF-8, so it is replaced by U+FFFD, which is the three bytes EF BF BD.
  // The text around it is kept.
  EXPECT_EQ(std::get<IdeaStatus>(get({id}).at(0).outcome).note, "ok\xEF\xBF\xBD!");

  struct Case {
    const char* what;
    // A field carries a list of values, so it can be present with none. That is the "is empty"
    // error; a field holding one empty text is accepted, as the note in the test of the 500 reply
    // shows.
    std::vector<std::pair<const char*, std::vector<qxd::QxdType>>> fields;
    std::string want;
  };
  const Case cases[] = {
      {"no version",
       {{"state", {qxd::QxdType::x("a")}}, {"note", {qxd::QxdType::x("b")}}},
       "Network error: Field 'version' not set"},
      {"empty note",
       {{"state", {qxd::QxdType::x("a")}}, {"note", {}}, {"version", {qxd::QxdType::x("1")}}},
       "Network error: Field 'note' is empty"},
  };
  for (const Case& c : cases) {
    service.on("gripe_get", [&c](FakeZemkService& s, const ServiceRequest&) {
      qxd::QxdSection ack("gripe_get_ack");
      for (const auto& [name, values] : c.fields) ack.add_field(name, values);
      return s.reply(std::move(ack));
    });
    EXPECT_EQ(get({id}).at(0).outcome, (decltype(IdeaResult{}.outcome){c.want})) << c.what;
  }
}

TEST_F(IdeasTest, FailuresBecomeTheirIdeasMessage) {
  // A request that never gets through is reported as a network error that names the request, while
  // a refusal by the service is a server error with its code and text.
  service.inject(FakeZemkService::Fault::connect, "gripe_put");
  EXPECT_EQ(put(id).at(0).outcome,
            (decltype(IdeaResult{}.outcome){std::string("Network error: gripe_put request failed: No connection to ZEMK")}));
  service.on("gripe_put", [](FakeZemkService& s, const ServiceRequest&) { return s.refuse("spam", "slow down"); });
  EXPECT_EQ(put(id).at(0).outcome,
            (decltype(IdeaResult{}.outcome){std::string("Server error: spam: slow down")}));
}

}  // namespace
}  // namespace zemk
