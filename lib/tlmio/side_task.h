// A piece of work that runs beside the caller's own: on a second thread when it is large
// enough and one can be started, else at once on the caller's. The library's one way of using
// a second thread.
#pragma once

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace tlmio {

class SideTask {
public:
    // Work too small to repay starting a thread (`worthAThread` false) runs at once, and so
    // does work for which no thread can be had; what it throws then leaves the constructor.
    template <typename Work>
    SideTask(bool worthAThread, Work&& work)
    {
        if (worthAThread) {
            try {
                m_thread = std::thread([this, work]() noexcept {
                    try {
                        work();
                    } catch (...) {
                        m_failure = std::current_exception();
                    }
                });
                return;
            } catch (const std::system_error&) {
                // no thread to be had: the work simply runs first
            }
        }
        work();
    }
    // Waits for the work; what it threw on its thread is dropped, so a caller that reads its
    // results calls Finish first.
    ~SideTask()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    SideTask(const SideTask&) = delete;
    SideTask& operator=(const SideTask&) = delete;

    // Waits for the work and throws what it threw. Its results may be read afterwards.
    void Finish()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

private:
    std::thread m_thread;
    std::exception_ptr m_failure;
};

}  // namespace tlmio
