// Every call the add-in makes on the host, failed in turn: the scripted session runs once to list
// the calls, then again for each call, its first and last occurrence and each failure kind, in this
// one process, through the COM runtime. Each run must keep every check of the session (see
// tools/sehost/session.h): methods return, one titled message naming the failure per command,
// host references back, no automation value left alive, the DLL unloaded, no file lost or left.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/kit/files.h"
#include "tests/kit/test_folders.h"
#include "tests/win/addin_fixture.h"
#include "tests/win/watchdog.h"
#include "tools/sehost/failure_argument.h"
#include "tools/sehost/session.h"

namespace {

const HRESULT kFailureKinds[] = {E_FAIL, RPC_E_DISCONNECTED, DISP_E_EXCEPTION, E_OUTOFMEMORY};
constexpr unsigned kSecondsPerSession = 60;

// Points "temp" at a folder of the test's own for its lifetime.
class TemporaryFolderVariable {
public:
    explicit TemporaryFolderVariable(const std::string& folder)
    {
        const char* previous = std::getenv("temp");
        m_previous = previous ? previous : "";
        _putenv_s("temp", folder.c_str());
    }
    TemporaryFolderVariable(const TemporaryFolderVariable&) = delete;
    TemporaryFolderVariable& operator=(const TemporaryFolderVariable&) = delete;
    ~TemporaryFolderVariable() { _putenv_s("temp", m_previous.c_str()); }

private:
    std::string m_previous;
};

// The calls of a session by "Object.Operation", in first-call order, with how often each was made.
std::vector<std::pair<std::string, unsigned>> CountCalls(const std::vector<sehost::JournalEntry>& journal)
{
    std::vector<std::pair<std::string, unsigned>> calls;
    for (const sehost::JournalEntry& entry : journal) {
        std::string key = entry.object + "." + entry.operation;
        auto found = std::find_if(calls.begin(), calls.end(), [&](const auto& call) { return call.first == key; });
        if (found == calls.end())
            calls.emplace_back(key, 1u);
        else
            ++found->second;
    }
    return calls;
}

std::string Lines(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += "\n  " + text;
    return joined;
}

bool CallFailed(const std::vector<sehost::JournalEntry>& journal, const std::string& key, unsigned occurrence)
{
    unsigned seen = 0;
    for (const sehost::JournalEntry& entry : journal)
        if (entry.object + "." + entry.operation == key && ++seen == occurrence)
            return FAILED(entry.result);
    return false;
}

}  // namespace

TEST(HostCallSweep, EveryHostCallFailingInEachWayKeepsTheSessionsChecks)
{
    win_test::AddInRegistration registration;
    ASSERT_EQ(registration.Result(), S_OK);
    test_kit::ScratchDir temp;
    test_kit::ScratchDir out;
    TemporaryFolderVariable tempVariable(temp.path());

    sehost::SessionOptions normal;
    normal.exportPath = out.File("sweep.3dm");
    normal.print = false;
    sehost::SessionResult first;
    {
        win_test::Watchdog guard(kSecondsPerSession, "the session without failures");
        first = sehost::RunScriptedSession(normal);
    }
    ASSERT_TRUE(first.failedChecks.empty()) << Lines(first.failedChecks);
    std::vector<std::pair<std::string, unsigned>> calls = CountCalls(first.hostCalls);
    ASSERT_GE(calls.size(), 10u);

    const std::string earlierFile = "an earlier file at the 3DM path";
    std::size_t sessions = 0;
    std::size_t cases = 0;
    for (const auto& [key, times] : calls) {
        std::vector<unsigned> occurrences = {1};
        if (times > 1)
            occurrences.push_back(times);
        for (unsigned occurrence : occurrences) {
            ++cases;
            for (HRESULT kind : kFailureKinds) {
                std::string command = "sehost --session OUT.3dm --fail " + key + "@" + std::to_string(occurrence) +
                                      "=" + sehost::HResultName(kind);
                SCOPED_TRACE(command);
                // Every other run finds an earlier file at the 3DM path, which a failure must leave as it was.
                DeleteFileA(normal.exportPath.c_str());
                if (sessions % 2 == 1) {
                    test_kit::WriteFile(normal.exportPath, earlierFile);
                }
                sehost::SessionOptions options = normal;
                options.failures[key] = sehost::HostFailure(kind, occurrence);
                sehost::SessionResult result;
                {
                    win_test::Watchdog guard(kSecondsPerSession, command);
                    result = sehost::RunScriptedSession(options);
                }
                ++sessions;
                EXPECT_TRUE(CallFailed(result.hostCalls, key, occurrence)) << "the injected failure never happened";
                EXPECT_TRUE(result.failedChecks.empty()) << Lines(result.failedChecks);
            }
        }
    }
    std::printf(
        "host-call sweep: %zu host calls (%zu with their last occurrence too) x %zu failure kinds: "
        "%zu sessions kept every check\n",
        calls.size(), cases, std::size(kFailureKinds), sessions);
}
