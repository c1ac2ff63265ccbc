/*
 * Answers the service's join-request and succession calls from maps keyed by handle proof. A
 * verified request is stored as the values it arrived with, then announced to hooks and to
 * watchers of that handle proof; members list it and its own device withdraws it. Tests can add
 * unverified requests and succession records directly. One mutex guards the maps, hooks and
 * watches, and it is released before hooks or wakes run.
 */
#include "zemk/testing/fake_join_desk.hpp"

#include <algorithm>

#include "qxd/egg_list.hpp"
#include "qxd/orven_time.hpp"
#include "first_value.hpp"

namespace zemk::testing {
namespace {

using detail::first_value;

// Absent values and values that don't give 32 bytes both become nullopt, which the handlers answer
// with bad_request.
std::optional<Key32> key_value(const qxd::QxdSection& section, std::string_view name) {
  const qxd::QxdType* v = first_value(section, name);
  if (!v) return std::nullopt;
  auto b = v->as_bytes32();
  if (!b) return std::nullopt;
  return *b;
}

}  // namespace

// The handlers capture this and are not taken back on destruction, so the desk must outlive the
// last call the service makes to them.
FakeJoinDesk::FakeJoinDesk(FakeZemkService& service) {
  service.on("bindreq_put", [this](FakeZemkService& s, const ServiceRequest& r) { return put(s, r); });
  service.on("bindreq_withdraw", [this](FakeZemkService& s, const ServiceRequest& r) { return withdraw(s, r); });
  service.on("bindreq_list", [this](FakeZemkService& s, const ServiceRequest& r) { return list(s, r); });
  service.on("succession_get", [this](FakeZemkService& s, const ServiceRequest& r) { return succession(s, r); });
}

void FakeJoinDesk::on_notice(NoticeHook hook) {
  std::lock_guard lock(mu_);
  hooks_.push_back(std::move(hook));
}

// Hooks hear each kind of notice; watches are woken by "request" alone, and then just those for
// the same handle proof.
void FakeJoinDesk::notify(std::string_view kind, const Key32& hp) {
  std::vector<NoticeHook> hooks;
  std::vector<std::shared_ptr<Watch>> watches;
  {
    std::lock_guard lock(mu_);
    // Hooks and live watches are copied under the lock and used after it, so a hook may call
    // pending() or add another hook. The shared pointers taken here keep a watch alive through its
    // send even if its owner drops it meanwhile.
    hooks = hooks_;
    for (auto& w : watches_) {
      if (auto live = w.lock()) watches.push_back(std::move(live));
    }
  }
  for (auto& hook : hooks) hook(kind, hp);
  if (kind != "request") return;
  for (auto& w : watches) {
    if (w->hp == hp) (void)w->wake.send(NoticeWake{});
  }
}

// The returned pointer is what keeps the watch alive: the desk stores a weak one, so dropping the
// result ends the watch, and ignoring it means no wakes.
std::shared_ptr<void> FakeJoinDesk::watch_requests(const Key32& hp, base::Sender<NoticeWake> wake) {
  auto watch = std::make_shared<Watch>(Watch{hp, std::move(wake)});
  std::lock_guard lock(mu_);
  watches_.push_back(watch);
  return watch;
}

// Planted values skip verification and send no notice. They show up in bindreq_list after the real
// requests, but not in pending(), and a withdrawal doesn't remove them.
void FakeJoinDesk::plant_request(const Key32& hp, std::vector<qxd::QxdType> values) {
  std::lock_guard lock(mu_);
  planted_[hp].push_back(std::move(values));
}

// Devices come in order of their latest request: after puts by A, B and A again the result is B,
// A.
std::vector<Key32> FakeJoinDesk::pending(const Key32& hp) const {
  std::lock_guard lock(mu_);
  std::vector<Key32> out;
  if (auto it = requests_.find(hp); it != requests_.end()) {
    for (const auto& [dk, values] : it->second) out.push_back(dk);
  }
  return out;
}

void FakeJoinDesk::store_succession(const Key32& hp, qxd::QxdSection record) {
  std::lock_guard lock(mu_);
  successions_[hp] = std::move(record);
}

// A join request must verify under the identity key of the fleet's genesis; a
// second request of the same device replaces its first.
service_client::HttpReply FakeJoinDesk::put(FakeZemkService& s, const ServiceRequest& r) {
  const auto hp = key_value(r.section, "hp");
  const auto dk = key_value(r.section, "dk");
  const qxd::QxdType* t = first_value(r.section, "t");
  const qxd::QxdType* ds = first_value(r.section, "ds");
  const qxd::QxdType* is = first_value(r.section, "is");
  const qxd::QxdType* nh = first_value(r.section, "nh");
  const qxd::QxdType* kb = first_value(r.section, "kb");
  if (!hp || !dk || !t || !ds || !is || !nh || !t->get_if<qxd::OrvenTime>()) {
    return s.refuse(reason::bad_request, "bindreq_put needs hp, dk, t, ds, is and nh");
  }
  // The genesis entry supplies the identity key for verification, so a request for an unknown or
  // empty fleet can't be judged and ends as not_found.
  const auto chain = s.fleet_chain(*hp);
  if (!chain || chain->empty()) return s.refuse(reason::not_found, "no fleet for this handle proof");

  BindRequest request;
  request.dk = *dk;
  // A time without a 64-bit tick count is read as 0 and left for the verification to judge.
  request.t = t->get_if<qxd::OrvenTime>()->ticks64().value_or(0);
  auto eggs = qxd::parse_egg_list(*ds->bytes_payload());
  if (!eggs || !is->bytes_payload()) return s.refuse(reason::bad_request, "bad signatures");
  request.ds = std::move(*eggs);
  request.is = *is->bytes_payload();
  if (kb) {
    auto bundle = parse_key_bundle(*kb->bytes_payload());
    if (!bundle) return s.refuse(reason::bad_request, bundle.error());
    request.kb = std::move(*bundle);
  }
  if (!verify_fleet_request(request, *hp, chain->front().identity)) {
    return s.refuse(reason::bad_request, "join request does not verify");
  }
  // The received values are stored, not the parsed request, so bindreq_list gives back what the
  // device sent: dk, t, ds, is, nh, and kb as a sixth when present.
  std::vector<qxd::QxdType> values{*first_value(r.section, "dk"), *t, *ds, *is, *nh};
  if (kb) values.push_back(*kb);
  {
    std::lock_guard lock(mu_);
    auto& list = requests_[*hp];
    std::erase_if(list, [&](const auto& e) { return e.first == *dk; });
    list.emplace_back(*dk, std::move(values));
  }
  // Called after the block above has released mu_, because notify locks it too; by then the new
  // request is visible to hooks that ask for it.
  notify("request", *hp);
  return s.reply(qxd::QxdSection("bindreq_put"));
}

// The device is named by the request's signer, not by a field, so a device can withdraw just the
// request whose dk is its own key.
service_client::HttpReply FakeJoinDesk::withdraw(FakeZemkService& s, const ServiceRequest& r) {
  const auto hp = key_value(r.section, "hp");
  if (!hp || !r.signer) return s.refuse(reason::bad_request, "bindreq_withdraw needs hp and a signature");
  std::lock_guard lock(mu_);
  auto it = requests_.find(*hp);
  // An erase count of 0 means the fleet has requests but none from this device. Removing the last
  // one leaves an empty list behind, which list() treats like no entry.
  if (it == requests_.end() || std::erase_if(it->second, [&](const auto& e) { return e.first == *r.signer; }) == 0) {
    return s.refuse(reason::not_found, "no pending request of this device");
  }
  return s.reply(qxd::QxdSection("bindreq_withdraw"));
}

service_client::HttpReply FakeJoinDesk::list(FakeZemkService& s, const ServiceRequest& r) {
  const auto hp = key_value(r.section, "hp");
  if (!hp) return s.refuse(reason::bad_request, "bindreq_list needs hp");
  if (auto refused = s.require_member(r, *hp)) return *refused;
  qxd::QxdSection out("bindreq_list");
  {
    std::lock_guard lock(mu_);
    if (auto it = requests_.find(*hp); it != requests_.end()) {
      for (const auto& [dk, values] : it->second) out.add_field("req", values);
    }
    if (auto it = planted_.find(*hp); it != planted_.end()) {
      for (const auto& values : it->second) out.add_field("req", values);
    }
  }
  // Covers an unknown fleet and one whose requests were all withdrawn.
  if (out.fields.empty()) return s.refuse(reason::not_found, "no pending requests");
  return s.reply(std::move(out));
}

// Unlike bindreq_list, this doesn't ask for membership; hp alone selects the record.
service_client::HttpReply FakeJoinDesk::succession(FakeZemkService& s, const ServiceRequest& r) {
  const auto hp = key_value(r.section, "hp");
  if (!hp) return s.refuse(reason::bad_request, "succession_get needs hp");
  std::lock_guard lock(mu_);
  auto it = successions_.find(*hp);
  if (it == successions_.end()) return s.refuse(reason::not_found, "no successor");
  return s.reply(it->second);
}

}  // namespace zemk::testing
