/*
 * Sends gripes to the service and asks for their status, delivering outcomes through a channel and
 * not as return values. Both operations build a one-section document, go through gripe_request,
 * and then have read_ack verify the reply and check its section name. Errors travel up as
 * ZemkError and become display text only in the two public functions, which send one result per
 * id.
 */
#include "zemk/ideas.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/utf8.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "service_client/request_frame.hpp"

namespace zemk {
namespace {

using service_client::ZemkError;

// Copies the bytes, so the caller's buffer need not outlive the field. The encoding letter is
// stored next to them as a tag.
qxd::QxdType wrapped(std::uint8_t encoding, base::ByteView bytes) {
  return qxd::QxdType::v(encoding, base::Bytes(bytes.begin(), bytes.end()));
}

// The path both operations share: the reply body, whatever its status, unless
// the call failed or the service refused.
std::expected<base::Bytes, ZemkError> gripe_request(const service_client::ZemkEndpoint& endpoint,
                                                    std::string_view operation, qxd::FieldPairs fields) {
  auto client = service_client::blocking_client_for_call(endpoint);
  if (!client) return std::unexpected(ZemkError::network("Failed to create HTTP client: " + client.error()));
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  // The builder starts without a creation time because the stamp is set explicitly from the
  // endpoint's time base.
  builder.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(service_client::zemk_time_base_now(endpoint))));
  builder.add_section_fields(operation, std::move(fields));
  auto document = builder.build();
  if (!document) return std::unexpected(ZemkError::network("Build QXD: " + document.error()));
  auto reply = service_client::zemk_post(
                   service_client::zemk_request_builder(**client, service_client::kBlobCallTimeout), *document)
                   .send();
  if (!reply) {
    return std::unexpected(ZemkError::network(
        base::format("{} request failed: {}", operation, service_client::describe_zemk_error(reply.error()))));
  }
  // A refusal becomes a server_error, while failures to build, send or parse are network errors,
  // so the kind tells whether the service itself said no.
  if (auto refusal = service_client::read_zemk_reply(reply->body, endpoint.service_key)) {
    return std::unexpected(ZemkError::server_error(base::format("{}: {}", refusal->reason, refusal->detail)));
  }
  return std::move(reply->body);
}

// Returns the section only if the body verifies under the service key and bears the expected name.
std::expected<qxd::QxdSection, ZemkError> read_ack(const service_client::ZemkEndpoint& endpoint, base::ByteView body,
                                                   std::string_view name) {
  auto section = service_client::verify_zemk_response(body, endpoint.service_key);
  if (!section) return std::unexpected(ZemkError::network("Parse gripe ack: " + section.error()));
  // Verification alone doesn't tell which operation was answered; without this test a reply for
  // another operation would be read as this ack.
  if (section->name != name) {
    return std::unexpected(
        ZemkError::network(base::format("Parse gripe ack: expected section {}, found {}", name, section->name)));
  }
  return std::move(*section);
}

// Returns the first field of that name, or null. The pointer leads into the section, so it is
// valid only while the section lives and its fields stay unchanged.
const qxd::QxdField* field_named(const qxd::QxdSection& section, std::string_view name) {
  auto it = std::find_if(section.fields.begin(), section.fields.end(),
                         [&](const qxd::QxdField& f) { return f.name == name; });
  return it == section.fields.end() ? nullptr : &*it;
}

// Reads only the field's first value. Text is returned as it is; wrapped bytes are decoded
// lossily, so malformed UTF-8 doesn't fail the call. A missing field, a field without values and a
// value of another type give three different messages.
std::expected<std::string, ZemkError> text_field(const qxd::QxdSection& section, std::string_view name) {
  const qxd::QxdField* field = field_named(section, name);
  if (!field) return std::unexpected(ZemkError::network(base::format("Field '{}' not set", name)));
  if (field->values.empty()) return std::unexpected(ZemkError::network(base::format("Field '{}' is empty", name)));
  const qxd::QxdType& value = field->values.front();
  if (const std::string* text = value.text_payload()) return *text;
  if (const auto* w = value.get_if<qxd::Wrapped>()) {
    return base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(w->bytes.data()), w->bytes.size()));
  }
  return std::unexpected(ZemkError::network(base::format("Field '{}' is not text", name)));
}

// Succeeds only when the ack repeats the id that was sent; an ack that merely has the right name
// isn't enough.
std::expected<void, ZemkError> put_one(const service_client::ZemkEndpoint& endpoint, const Key32& id,
                                       const Key32& nonce, std::string_view kind, base::ByteView text) {
  auto body = gripe_request(endpoint, "gripe_put",
                            {{"id", wrapped('g', id)},
                             {"nonce", wrapped('n', nonce)},
                             {"kind", qxd::QxdType::a(std::string(kind))},
                             {"text", wrapped('t', text)}});
  if (!body) return std::unexpected(body.error());
  auto ack = read_ack(endpoint, *body, "gripe_put_ack");
  if (!ack) return std::unexpected(ack.error());
  const qxd::QxdField* acked = field_named(*ack, "id");
  // A missing id field or one without values leaves this null, which carries through to the
  // mismatch error below.
  const qxd::QxdType* value = acked && !acked->values.empty() ? &acked->values.front() : nullptr;
  const base::Bytes* bytes = nullptr;
  if (value) {
    const auto* w = value->get_if<qxd::Wrapped>();
    // The id is accepted both wrapped and as a plain bytes value.
    bytes = w ? &w->bytes : value->bytes_payload();
  }
  // The size test has to precede the comparison, because std::equal reads id.size() bytes from the
  // ack without knowing where they end.
  if (!bytes || bytes->size() != id.size() || !std::equal(id.begin(), id.end(), bytes->begin())) {
    return std::unexpected(ZemkError::server_error("gripe_put: ack names a different id"));
  }
  return {};
}

// Fills a status from three text fields. The first one that can't be read fails the whole call, so
// a half-filled status is not returned.
std::expected<IdeaStatus, ZemkError> get_one(const service_client::ZemkEndpoint& endpoint, const Key32& id) {
  auto body = gripe_request(endpoint, "gripe_get", {{"id", wrapped('g', id)}});
  if (!body) return std::unexpected(body.error());
  auto ack = read_ack(endpoint, *body, "gripe_get_ack");
  if (!ack) return std::unexpected(ack.error());
  IdeaStatus status{id, {}, {}, {}};
  const std::pair<std::string_view, std::string*> fields[] = {
      {"state", &status.state}, {"note", &status.note}, {"version", &status.version}};
  for (const auto& [name, out] : fields) {
    auto text = text_field(*ack, name);
    if (!text) return std::unexpected(text.error());
    *out = std::move(*text);
  }
  return status;
}

}  // namespace

// Sends exactly one result. The outcome starts as Sent and is replaced by the error text on
// failure.
void zemk_gripe_put(base::Sender<IdeaResult> results, const service_client::ZemkEndpoint& endpoint, const Key32& id,
                    const Key32& nonce, std::string_view kind, base::ByteView text) {
  auto sent = put_one(endpoint, id, nonce, kind, text);
  IdeaResult result{id, IdeaResult::Sent{}};
  if (!sent) result.outcome = sent.error().display();
  (void)results.send(std::move(result));
}

// Asks for the ids one after another, each with its own request. A failed id yields its error text
// and the loop goes on, so results come in the order of ids, and an empty list sends none.
void zemk_gripe_get(base::Sender<IdeaResult> results, const service_client::ZemkEndpoint& endpoint,
                    const std::vector<Key32>& ids) {
  for (const Key32& id : ids) {
    auto status = get_one(endpoint, id);
    // Sent is just a starting value here, as both branches below replace it.
    IdeaResult result{id, IdeaResult::Sent{}};
    if (status) {
      result.outcome = std::move(*status);
    } else {
      result.outcome = status.error().display();
    }
    (void)results.send(std::move(result));
  }
}

}  // namespace zemk
