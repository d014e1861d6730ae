// The threads of one call of the C interface: worker 0 is the calling
// thread, workers 1..size-1 threads of the crew's own. Each task runs in the
// floating-point environment (rounding mode, flush-to-zero, denormals-are-
// zero) that the caller of run() has, so that every worker computes what
// the caller would.
#pragma once

#include "kernels/common/workers.h"

#include <cfenv>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class work_crew : public worker_pool {
public:
    // Starts size - 1 threads (size >= 1); a thread that cannot be started
    // stops the ones that were and throws.
    explicit work_crew(int size);
    ~work_crew() override;
    work_crew(const work_crew&) = delete;
    work_crew& operator=(const work_crew&) = delete;

    int size() const override { return size_; }
    void run(const std::function<void(int)>& task) override;

private:
    void serve(int w);
    void stop();

    int size_;
    std::fenv_t environment_;
    std::mutex mutex_;
    std::condition_variable started_, finished_;
    const std::function<void(int)>* task_ = nullptr;
    long round_ = 0;
    int running_ = 0;
    bool stopping_ = false;
    std::vector<std::exception_ptr> failures_;
    std::vector<std::thread> threads_;
};
