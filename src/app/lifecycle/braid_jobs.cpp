#include "qorvat/app/lifecycle/braid_jobs.hpp"

namespace qorvat::app {

bool post_braid_job(qorvat::app::JobWorker& worker, crypto::ChainEncryptJob job) {
  return worker.post([job = std::move(job)]() mutable { crypto::chain_encrypt_worker(std::move(job)); });
}

bool post_braid_job(qorvat::app::JobWorker& worker, crypto::ChainDecryptJob job) {
  return worker.post([job = std::move(job)]() mutable { crypto::chain_decrypt_worker(std::move(job)); });
}

}  // namespace qorvat::app
