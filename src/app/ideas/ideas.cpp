#include "qorvat/app/ideas/ideas.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "base/encoding.hpp"
#include "base/fatal.hpp"
#include "base/utf8.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/verified.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using IdeaId = std::array<std::uint8_t, 32>;

constexpr std::string_view kSection = "mine";
constexpr std::string_view kSending = "sending";

qxd::SectionSchema mine_schema() {
  qxd::SectionSchema s;
  s.name = std::string(kSection);
  for (const char* name : {"id", "kind", "text", "osc"}) s.fields.push_back(qxd::FieldSpec{name});
  return s;
}

// The values of field `name`; none when the section lacks it.
const std::vector<qxd::QxdType>* field_values(const qxd::TypedSection& section, std::string_view name) {
  for (const qxd::QxdField& f : section.fields) {
    if (f.name == name) return &f.values;
  }
  return nullptr;
}

const qxd::QxdType* at(const std::vector<qxd::QxdType>* values, std::size_t k) {
  return values != nullptr && k < values->size() ? &(*values)[k] : nullptr;
}

// The stored list, or empty without a store or a byte-string value.
std::vector<IdeaRecord> stored_ideas(const AppState& app) {
  if (!app.settings) return {};
  const storage::DeviceMapRow* row = app.settings->device_row(settings_key::gripes_mine);
  if (row == nullptr) return {};
  const base::Bytes* bytes = row->value.bytes_payload();
  if (bytes == nullptr) return {};
  return decode_my_ideas(*bytes);
}

void store_ideas(AppState& app) {
  base::Bytes doc = encode_my_ideas(app.my_ideas, app.clock());
  if (doc.empty()) return;
  const std::optional<bool> changed =
      write_device_setting(app, settings_key::gripes_mine, qxd::QxdType::bytes(qxd::Kind::hR, std::move(doc)));
  if (changed && *changed) persist_settings(app);
}

template <class Body>
void start_ideas_thread(AppState& app, Body body) {
  const bool started = app.thread_starter && app.thread_starter("", std::move(body));
  base::ensure(started, "failed to spawn thread");
}

std::optional<service_client::ZemkEndpoint> endpoint_of(AppState& app) {
  if (app.ideas_endpoint) return app.ideas_endpoint();
  auto clients = app.services->service_clients();
  if (!clients) return std::nullopt;
  return clients->endpoint([] { return network::process_time_base().now_ticks(); });
}

base::Sender<zemk::IdeaResult> sender_of(std::optional<base::Receiver<zemk::IdeaResult>>& rx,
                                         std::optional<base::Sender<zemk::IdeaResult>>& tx) {
  if (!rx || !tx) {
    auto [s, r] = base::channel<zemk::IdeaResult>();
    tx.emplace(std::move(s));
    rx.emplace(std::move(r));
  }
  return *tx;
}

IdeaRecord* idea_with_id(AppState& app, const IdeaId& id) {
  auto it = std::ranges::find(app.my_ideas, id, &IdeaRecord::id);
  return it == app.my_ideas.end() ? nullptr : &*it;
}

// An idea's short id: its first 4 bytes.
std::string id_text(const IdeaId& id) { return base::to_hex(base::ByteView(id).first(4)); }

void take_sent(AppState& app, zemk::IdeaResult& r) {
  IdeaRecord* item = idea_with_id(app, r.id);
  if (const auto* error = std::get_if<std::string>(&r.outcome)) {
    if (item != nullptr) item->status = "not sent";
    show_notice(app, text::ui_text(text::ui_key<504>(*error)).to_string());
    logging::info("IDEAS: send failed: {}", {LogValue::of_text(*error)});
    return;
  }
  if (item != nullptr) item->status = "received";
  show_notice(app, text::ui_text(text::ui_key<503>()).to_string());
  logging::info("IDEAS: sent {}", {LogValue::of_text(id_text(r.id))});
}

void take_status(AppState& app, zemk::IdeaResult& r) {
  IdeaRecord* item = idea_with_id(app, r.id);
  if (auto* status = std::get_if<zemk::IdeaStatus>(&r.outcome)) {
    if (item == nullptr) return;
    item->status = std::move(status->state);
    item->detail = std::move(status->version);
    item->answer = std::move(status->note);
  } else if (const auto* error = std::get_if<std::string>(&r.outcome)) {
    logging::info("IDEAS: status of {} unavailable: {}", {LogValue::of_text(id_text(r.id)), LogValue::of_text(*error)});
  }
}

template <class Take>
bool drain(AppState& app, std::optional<base::Receiver<zemk::IdeaResult>>& rx, Take take) {
  if (!rx) return false;
  bool any = false;
  while (auto got = rx->try_recv()) {
    take(app, *got);
    any = true;
  }
  return any;
}

}  // namespace

base::Bytes encode_my_ideas(std::span<const IdeaRecord> ideas, base::Clock& clock) {
  qxd::QxdSection section{std::string(kSection)};
  std::vector<qxd::QxdType> ids, kinds, texts, times;
  for (const IdeaRecord& idea : ideas) {
    ids.push_back(qxd::QxdType::bytes(qxd::Kind::hb, base::Bytes(idea.id.begin(), idea.id.end())));
    kinds.push_back(qxd::QxdType::x(idea.kind));
    texts.push_back(qxd::QxdType::x(idea.text));
    times.push_back(qxd::QxdType::e(qxd::OrvenTime::e6(static_cast<std::int64_t>(idea.time))));
  }
  section.fields.push_back(qxd::QxdField{"id", std::move(ids)});
  section.fields.push_back(qxd::QxdField{"kind", std::move(kinds)});
  section.fields.push_back(qxd::QxdField{"text", std::move(texts)});
  section.fields.push_back(qxd::QxdField{"osc", std::move(times)});
  qxd::QxdBuilder builder(clock);
  builder.add_section(std::move(section));
  auto doc = builder.build();
  if (!doc) {
    logging::info("IDEAS: list not written: {}", {LogValue::of_text(doc.error())});
    return {};
  }
  return std::move(*doc);
}

std::vector<IdeaRecord> decode_my_ideas(base::ByteView document) {
  std::vector<IdeaRecord> out;
  auto section = qxd::read_typed_section(mine_schema(), document);
  if (!section) return out;
  const auto* ids = field_values(*section, "id");
  const auto* kinds = field_values(*section, "kind");
  const auto* texts = field_values(*section, "text");
  const auto* times = field_values(*section, "osc");
  if (ids == nullptr) return out;
  for (std::size_t k = 0; k < ids->size(); ++k) {
    const base::Bytes* id = (*ids)[k].bytes_payload();
    if (id == nullptr || id->size() != 32) continue;
    IdeaRecord item;
    std::memcpy(item.id.data(), id->data(), 32);
    const qxd::QxdType* kind = at(kinds, k);
    const std::string* kind_text = kind != nullptr ? kind->text_payload() : nullptr;
    item.kind = kind_text != nullptr ? *kind_text : std::string("idea");
    if (const qxd::QxdType* text = at(texts, k)) {
      if (const std::string* t = text->text_payload()) {
        item.text = base::utf8_lossy(*t);
      } else if (const base::Bytes* b = text->bytes_payload()) {
        item.text = base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(b->data()), b->size()));
      }
    }
    if (const qxd::QxdType* time = at(times, k)) {
      if (const auto* t = time->get_if<qxd::OrvenTime>()) {
        const std::optional<std::int64_t> ticks = t->ticks64();
        if (ticks && *ticks > 0) item.time = static_cast<std::uint64_t>(*ticks);
      }
    }
    out.push_back(std::move(item));
  }
  return out;
}

bool send_idea(AppState& app, std::string_view kind, std::string_view typed) {
  const std::string text(base::trim_white_space(typed));
  if (text.empty()) {
    show_notice(app, text::ui_text(text::ui_key<501>()).to_string());
    app.needs_redraw = true;
    return false;
  }
  IdeaId nonce{};
  primitives::random_bytes(nonce);
  IdeaRecord item;
  item.id = primitives::Blake3().update(base::as_bytes(text)).update(nonce).finalize();
  item.kind = std::string(kind);
  item.text = text;
  item.status = std::string(kSending);
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  item.time = now > 0 ? static_cast<std::uint64_t>(now) : 0;
  app.my_ideas.insert(app.my_ideas.begin(), item);
  store_ideas(app);

  base::Sender<zemk::IdeaResult> tx = sender_of(app.idea_sent_rx, app.idea_sent_tx);
  start_ideas_thread(app, [tx = std::move(tx), endpoint = endpoint_of(app), id = item.id, nonce,
                           kind = item.kind, text]() mutable {
    if (!endpoint) {
      (void)tx.send(zemk::IdeaResult{id, std::string("the discovery service is not configured")});
      return;
    }
    zemk::zemk_gripe_put(std::move(tx), *endpoint, id, nonce, kind, base::as_bytes(text));
  });
  show_notice(app, text::ui_text(text::ui_key<502>()).to_string());
  app.needs_redraw = true;
  return true;
}

void load_my_ideas(AppState& app) {
  ensure_settings_loaded(app);
  std::vector<IdeaRecord> loaded = stored_ideas(app);
  std::map<IdeaId, const IdeaRecord*> known;
  for (const IdeaRecord& idea : app.my_ideas) known.emplace(idea.id, &idea);
  for (IdeaRecord& item : loaded) {
    auto it = known.find(item.id);
    if (it == known.end()) continue;
    item.status = it->second->status;
    item.detail = it->second->detail;
    item.answer = it->second->answer;
  }
  app.my_ideas = std::move(loaded);
}

void fetch_idea_status(AppState& app) {
  if (app.my_ideas.empty()) return;
  std::vector<zemk::Key32> ids;
  ids.reserve(app.my_ideas.size());
  for (const IdeaRecord& idea : app.my_ideas) ids.push_back(idea.id);
  base::Sender<zemk::IdeaResult> tx = sender_of(app.idea_status_rx, app.idea_status_tx);
  start_ideas_thread(app, [tx = std::move(tx), endpoint = endpoint_of(app), ids = std::move(ids)]() mutable {
    if (!endpoint) {
      for (const zemk::Key32& id : ids) (void)tx.send(zemk::IdeaResult{id, std::string("the discovery service is not configured")});
      return;
    }
    zemk::zemk_gripe_get(std::move(tx), *endpoint, ids);
  });
}

bool take_idea_results(AppState& app) {
  const bool sent = drain(app, app.idea_sent_rx, take_sent);
  const bool status = drain(app, app.idea_status_rx, take_status);
  if (sent || status) app.needs_redraw = true;
  return sent || status;
}

}  // namespace qorvat::app
