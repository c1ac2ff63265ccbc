#pragma once
// Posting the chain encryption and decryption jobs to the "qorvat-braid"
// worker, with the application's event proxy as their wake.

#include <memory>

#include "qorvat/crypto/chain_jobs.hpp"
#include "qorvat/ui/qorvat_app/job_worker.hpp"
#include "vimra/window_shell.hpp"

namespace qorvat::ui {

// The event proxy as the jobs call it; none without a proxy.
crypto::EventWake braid_wake(std::shared_ptr<vimra::EventLoopProxy> proxy);

// Posts the job; false when the worker has ended (the job is dropped).
bool post_braid_job(JobWorker& worker, crypto::ChainEncryptJob job);
bool post_braid_job(JobWorker& worker, crypto::ChainDecryptJob job);

}  // namespace qorvat::ui
