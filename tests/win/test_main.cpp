// The main of the Windows test programs: OLE initialised on the test thread, as in a host
// process (the common file dialog needs it), a watchdog around every test, and a crash that ends
// the program at once.
#include <gtest/gtest.h>

#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tests/win/watchdog.h"

namespace {

class WatchdogPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit WatchdogPerTest(unsigned seconds) : m_seconds(seconds) {}
    void OnTestStart(const ::testing::TestInfo&) override { m_guard = std::make_unique<win_test::Watchdog>(m_seconds); }
    void OnTestEnd(const ::testing::TestInfo&) override { m_guard.reset(); }

private:
    unsigned m_seconds;
    std::unique_ptr<win_test::Watchdog> m_guard;
};

constexpr int kCrashExitCode = 98;

// Wine starts its debugger for an unhandled exception, which stops every thread, the watchdog's
// too, until the test's timeout: a crash (an over-release, a use after free) ends the program here
// instead, naming the test.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* exception)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "crash: exception 0x%08lX at %p in %s.%s; ending the test program with exit code %d\n",
                 static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
                 exception->ExceptionRecord->ExceptionAddress, test ? test->test_suite_name() : "(no test)",
                 test ? test->name() : "", kCrashExitCode);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), kCrashExitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

unsigned WatchdogSeconds()
{
    const char* text = std::getenv("PELORIN_WATCHDOG_SECONDS");
    long seconds = text ? std::strtol(text, nullptr, 10) : 0;
    return seconds > 0 ? static_cast<unsigned>(seconds) : 30u;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    SetUnhandledExceptionFilter(&EndOnCrash);
    HRESULT ole = OleInitialize(nullptr);
    ::testing::UnitTest::GetInstance()->listeners().Append(new WatchdogPerTest(WatchdogSeconds()));
    int result = RUN_ALL_TESTS();
    if (SUCCEEDED(ole))
        OleUninitialize();
    return result;
}
