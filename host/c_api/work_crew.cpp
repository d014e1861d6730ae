/*
 * Runs one task on several workers at once, round by round. run() publishes the task and a new
 * round number under the mutex, does worker 0's share itself, then waits until running_ falls to
 * zero; serve() is the loop of the other threads. Rounds must not overlap, since task_, running_
 * and failures_ hold the state of one round.
 */
#include "host/c_api/work_crew.h"

work_crew::work_crew(int size) : size_(size < 1 ? 1 : size), failures_(static_cast<std::size_t>(size_))
{
    try {
        for (int w = 1; w < size_; ++w)
            threads_.emplace_back([this, w] { serve(w); });
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // thread would terminate the process.
        stop();
        throw;
    }
}

work_crew::~work_crew() { stop(); }

void work_crew::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
}

void work_crew::serve(int w)
{
    long seen = 0;
    for (;;) {
        const std::function<void(int)>* task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Comparing round numbers lets a thread that reaches the wait late still find its
            // task.
            started_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_)
                return;
            seen = round_;
            task = task_;
        }
        std::fesetenv(&environment_);
        try {
            (*task)(w);
        } catch (...) {
            failures_[static_cast<std::size_t>(w)] = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
        }
        finished_.notify_one();
    }
}

void work_crew::run(const std::function<void(int)>& task)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fegetenv(&environment_);
        task_ = &task;
        running_ = size_ - 1;
        ++round_;
    }
    started_.notify_all();
    try {
        task(0);
    } catch (...) {
        failures_[0] = std::current_exception();
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return running_ == 0; });
    }
    for (std::exception_ptr& f : failures_) {
        if (f) {
            // A copy, because the loop below clears f's own slot too.
            const std::exception_ptr first = f;
            for (std::exception_ptr& g : failures_)
                g = nullptr;
            std::rethrow_exception(first);
        }
    }
}
