#include "qorvat/ui/qorvat_app/braid_jobs.hpp"

namespace qorvat::ui {

crypto::EventWake braid_wake(std::shared_ptr<vimra::EventLoopProxy> proxy) {
  if (!proxy) return nullptr;
  return std::make_shared<const std::function<void(std::uint32_t)>>(
      [proxy = std::move(proxy)](std::uint32_t code) { proxy->send_event(static_cast<vimra::UserEvent>(code)); });
}

bool post_braid_job(JobWorker& worker, crypto::ChainEncryptJob job) {
  return worker.post([job = std::move(job)]() mutable { crypto::chain_encrypt_worker(std::move(job)); });
}

bool post_braid_job(JobWorker& worker, crypto::ChainDecryptJob job) {
  return worker.post([job = std::move(job)]() mutable { crypto::chain_decrypt_worker(std::move(job)); });
}

}  // namespace qorvat::ui
