/*
 * Bounds how long a scope may run: the constructor starts a thread that waits on a manual-reset
 * event for the given number of seconds, and the destructor sets that event and then joins the
 * thread, so work that finishes in time ends quietly. If the wait times out first, the thread
 * prints what it guards and terminates the whole process with kWatchdogExitCode.
 */
#include "tests/win/watchdog.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace win_test {

namespace {

std::string RunningTestName()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return "the test program";
    return std::string(test->test_suite_name()) + "." + test->name();
}

}  // namespace

// The thread is created last, because m_thread is declared last, so Run finds the seconds, the
// name and the event already set.
Watchdog::Watchdog(unsigned seconds, std::string what)
    : m_seconds(seconds), m_what(what.empty() ? RunningTestName() : std::move(what)),
      m_finished(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_thread(CreateThread(nullptr, 0, &Watchdog::Run, this, 0, nullptr))
{
}

Watchdog::~Watchdog()
{
    SetEvent(m_finished);
    if (m_thread) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    CloseHandle(m_finished);
}

DWORD WINAPI Watchdog::Run(void* self)
{
    auto* watchdog = static_cast<Watchdog*>(self);
    // Any result but a timeout, such as the event being set by the destructor, ends the thread
    // without acting.
    if (WaitForSingleObject(watchdog->m_finished, watchdog->m_seconds * 1000u) != WAIT_TIMEOUT)
        return 0;
    std::fprintf(stderr,
                 "watchdog: %s still running after %u s (a dialog nobody answered?); ending the process with "
                 "exit code %d\n",
                 watchdog->m_what.c_str(), watchdog->m_seconds, kWatchdogExitCode);
    std::fflush(stderr);
    // Not ExitProcess: the stuck thread may hold the loader lock or a modal loop's state.
    TerminateProcess(GetCurrentProcess(), kWatchdogExitCode);
    return 0;
}

}  // namespace win_test
