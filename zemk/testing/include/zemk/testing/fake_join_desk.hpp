#pragma once
// The join side of the fake discovery service: pending join (bind) requests with
// bindreq_put, bindreq_withdraw and bindreq_list, succession records with
// succession_get, and the notice stream ("request" when a join request arrives)
// as a hook and as the watcher's BindNotices. Installs its handlers on the
// service with on(); it must outlive the service's use.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zemk/fleet_join.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk::testing {

class FakeJoinDesk final : public BindNotices {
 public:
  using NoticeHook = std::function<void(std::string_view kind, const Key32& hp)>;

  explicit FakeJoinDesk(FakeZemkService& service);

  // Calls `hook` for every notice from now on.
  void on_notice(NoticeHook hook);
  // Sends the notice to every hook and watcher.
  void notify(std::string_view kind, const Key32& hp);

  // Plants a raw `req` value list under `hp` (no checks; listed after the real ones).
  void plant_request(const Key32& hp, std::vector<qxd::QxdType> values);
  // The pending requests' joining keys under `hp`, in arrival order.
  std::vector<Key32> pending(const Key32& hp) const;
  // The reply section succession_get gives for `hp` (without one: "not_found").
  void store_succession(const Key32& hp, qxd::QxdSection record);

  std::shared_ptr<void> watch_requests(const Key32& hp, base::Sender<NoticeWake> wake) override;

 private:
  struct Watch {
    Key32 hp;
    base::Sender<NoticeWake> wake;
  };
  service_client::HttpReply put(FakeZemkService& s, const ServiceRequest& r);
  service_client::HttpReply withdraw(FakeZemkService& s, const ServiceRequest& r);
  service_client::HttpReply list(FakeZemkService& s, const ServiceRequest& r);
  service_client::HttpReply succession(FakeZemkService& s, const ServiceRequest& r);

  mutable std::mutex mu_;
  std::map<Key32, std::vector<std::pair<Key32, std::vector<qxd::QxdType>>>> requests_;
  std::map<Key32, std::vector<std::vector<qxd::QxdType>>> planted_;
  std::map<Key32, qxd::QxdSection> successions_;
  std::vector<NoticeHook> hooks_;
  std::vector<std::weak_ptr<Watch>> watches_;
};

}  // namespace zemk::testing
