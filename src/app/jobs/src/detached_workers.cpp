#include "qorvat/app/jobs/detached_workers.hpp"

namespace qorvat::app {

DetachedWorkers::Entry::~Entry() {
  std::lock_guard lock(list_->mu_);
  list_->running_.erase(id_);
}

std::shared_ptr<DetachedWorkers::Entry> DetachedWorkers::enlist(std::string name) {
  std::lock_guard lock(mu_);
  const std::uint64_t id = next_++;
  running_.emplace(id, std::move(name));
  return std::shared_ptr<Entry>(new Entry(shared_from_this(), id));
}

std::vector<std::string> DetachedWorkers::running() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& [id, name] : running_) out.push_back(name);
  return out;
}

std::vector<std::string> DetachedWorkers::abandon() {
  {
    std::lock_guard lock(mu_);
    abandoned_ = true;
  }
  return running();
}

bool DetachedWorkers::abandoned() const {
  std::lock_guard lock(mu_);
  return abandoned_;
}

}  // namespace qorvat::app
