/*
 * Runs one scripted session against a simulated host: discovery, creation, connection, part
 * set-up, the three commands, then disconnection and unloading. Session owns the SimHost and the
 * SessionLog. Every step first takes the journal's length as `begin`, and afterwards looks only at
 * the calls made after it, to find failed ones and to show details. Commands run only when Connect
 * advised an event sink. The add-in is released before CoFreeUnusedLibraries so that its DLL can
 * unload. Export shares two globals with the hooked save dialog.
 */
#include "tools/sehost/session.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "com/Bstr.h"
#include "tests/kit/automation_ledger.h"
#include "tests/kit/files.h"
#include "tests/kit/import_hook.h"
#include "tests/kit/scripted_user.h"
#include "tests/kit/shell_call_recorder.h"
#include "tests/kit/wide_text.h"
#include "tools/sehost/addin_discovery.h"
#include "tools/sehost/addin_library.h"
#include "tools/sehost/injected_failure.h"
#include "tools/sehost/session_invariants.h"
#include "tools/sehost/session_log.h"
#include "tools/sehost/sim_host.h"

namespace sehost {
namespace {

using test_kit::FileExists;
using test_kit::FolderOf;
using test_kit::ReadFile;

// The category is passed to OnConnectToEnvironment and must also appear among the add-in's
// registered environment categories.
constexpr char kPartEnvironment[] = "{26618395-09D6-11D1-BA07-080036230602}";
constexpr char kAddInModule[] = "Pelorin.dll";
// Export requires the written 3DM file to begin with this text; rfind(..., 0) == 0 is a prefix
// test.
constexpr char k3dmSignature[] = "3D Geometry File Format ";
constexpr long kConnectAtStartup = 0;
constexpr long kDisconnectAtShutdown = 0;

// Export's save dialog is timed, so that what the add-in itself takes can be told apart.
using GetSaveFileNameFunction = BOOL(WINAPI*)(LPOPENFILENAMEW);
// Set by Export from the interception before the command fires, so the hook calls the real dialog.
GetSaveFileNameFunction g_getSaveFileName = nullptr;
// Reset before each export and summed over every opening of the dialog during the command.
double g_dialogSeconds = 0;
BOOL WINAPI TimedGetSaveFileName(LPOPENFILENAMEW dialog)
{
    const auto start = std::chrono::steady_clock::now();
    const BOOL chosen = g_getSaveFileName(dialog);
    g_dialogSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return chosen;
}

// Prefers the `temp` environment variable. A length of 0 means it is unset, and a length of 32768
// or more means it did not fit. GetTempPathW's folder already ends in a backslash, so no separator
// is added on that path.
std::string TempStlPath()
{
    wchar_t temp[32768] = L"";
    const DWORD length = GetEnvironmentVariableW(L"temp", temp, 32768);
    if (length > 0 && length < 32768)
        return test_kit::Utf8(temp) + "\\TLMTemp.stl";
    wchar_t folder[MAX_PATH + 1] = L"";
    GetTempPathW(MAX_PATH + 1, folder);
    return test_kit::Utf8(folder) + "TLMTemp.stl";
}

class Session {
public:
    explicit Session(const SessionOptions& options) : m_options(options), m_log(options.print)
    {
        // The session's options become the host's config before any host object is used; a model
        // file turns the document's save into a copy of that file.
        m_host.Config().model = options.model;
        if (!options.modelFile.empty()) {
            m_host.Config().saveWrites = SaveWrites::File;
            m_host.Config().modelFile = options.modelFile;
        }
    }

    SessionResult Run();

private:
    void Step(const std::string& title) { m_log.Step(title); }
    void Say(const std::string& line) { m_log.Say(line); }
    void Check(bool ok, const std::string& what) { m_log.Check(ok, what); }

    // Used as `begin`: the index of the first journal entry a step makes.
    std::size_t CallsSoFar() const { return m_host.Journal().Entries().size(); }
    const JournalEntry* FailedCallSince(std::size_t begin) const
    {
        return sehost::FailedCallSince(m_host.Journal(), begin);
    }

    bool Connect(ISolidEdgeAddIn* addIn);
    void SetUpEnvironment(ISolidEdgeAddIn* addIn, Environment* part);
    void Export(HMODULE addInModule);
    void Help(HMODULE addInModule);
    void About();
    void Disconnect(ISolidEdgeAddIn* addIn);

    // With failures injected, exact call counts no longer hold, so the steps relax their checks.
    bool Injecting() const { return !m_options.failures.empty(); }
    SessionResult Result() const { return {m_log.FailedChecks(), m_host.Journal().Entries()}; }

    const SessionOptions& m_options;
    SimHost m_host;
    SessionLog m_log;
};

bool Session::Connect(ISolidEdgeAddIn* addIn)
{
    Step("Connecting the add-in");
    std::size_t begin = CallsSoFar();
    HRESULT hr = addIn->OnConnection(m_host.Application(), kConnectAtStartup, m_host.AddIn());
    m_log.StepDetails(m_host.Journal(), begin, nullptr);
    CheckMethodResult(m_log, m_host, "OnConnection", hr, begin);
    if (!Injecting())
        Check(m_host.Journal().CountCalls("SetConnectedFlag") == 1 && m_host.AdvisedSinkCount() == 1,
              "its event sink is advised and the connected flag set");
    else
        Check(m_host.AdvisedSinkCount() <= 1, "at most one event sink advised");
    // Run uses this to decide whether the commands can reach the add-in at all.
    return m_host.AdvisedSinkCount() > 0;
}

void Session::SetUpEnvironment(ISolidEdgeAddIn* addIn, Environment* part)
{
    Step("First set-up of a part environment");
    std::size_t begin = CallsSoFar();
    HRESULT hr = addIn->OnConnectToEnvironment(Bstr(kPartEnvironment).Get(), part, VARIANT_TRUE);
    m_log.StepDetails(m_host.Journal(), begin, nullptr);
    CheckMethodResult(m_log, m_host, "OnConnectToEnvironment", hr, begin);
    m_log.AddInInfo(m_host.AddInInfoCalls());
    if (!Injecting()) {
        Check(m_host.Journal().CountCalls("AddCommandBarButton") == 3, "three command bar buttons added");
        Check(m_host.Journal().CountCalls("Visible") == 1, "the command bar \"Pelorin for Solid Edge\" set up");
    }
}

// The earlier file is read before the command fires, so that when the add-in reports a problem the
// file can be compared byte for byte. The scripted user expects either one message answered with
// OK (a refusal), or the save dialog with the target path, followed by a Yes to the replace prompt
// when a file was already there.
void Session::Export(HMODULE addInModule)
{
    const std::string& target = m_options.exportPath;
    bool hadEarlier = FileExists(target);
    std::string earlier = hadEarlier ? ReadFile(target) : std::string();
    const bool refused = !m_options.readRefusal.empty();
    if (refused)
        Step("Export (OnCommand 0): the model cannot be read, and the add-in says why");
    else
        Step(std::string("Export (OnCommand 0): the user types the output path into the save dialog") +
             (hadEarlier ? " and confirms replacing the file there" : ""));
    std::size_t begin = CallsSoFar();
    test_kit::ScriptedUser user;
    if (refused) {
        user.Expect(test_kit::Interaction::Message(IDOK));
    } else {
        user.Expect(test_kit::Interaction::SaveAs(target));
        if (hadEarlier)
            user.Expect(test_kit::Interaction::Message(IDYES));
    }
    // For the lifetime of `dialog`, the add-in's import of GetSaveFileNameW goes to
    // TimedGetSaveFileName.
    test_kit::ImportInterception dialog(addInModule, "comdlg32.dll", "GetSaveFileNameW",
                                        reinterpret_cast<void*>(&TimedGetSaveFileName));
    g_getSaveFileName = reinterpret_cast<GetSaveFileNameFunction>(dialog.Original());
    g_dialogSeconds = 0;
    const auto start = std::chrono::steady_clock::now();
    HRESULT hr = m_host.FireCommand(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_log.StepDetails(m_host.Journal(), begin, &user);
    char timing[96];
    std::snprintf(timing, sizeof timing, "OnCommand(0) took %.3f s (the save dialog open %.3f s)", seconds,
                  g_dialogSeconds);
    Say(timing);
    if (refused) {
        const std::vector<const test_kit::SeenDialog*> messages = AddInMessages(user);
        Check(hr == S_OK, "OnCommand(0) returned " + ResultText(hr));
        Check(messages.size() == 1 && messages.front()->text.find(m_options.readRefusal) != std::string::npos,
              "one message, saying \"" + m_options.readRefusal + "\"");
    } else {
        CheckCommand(m_log, m_host, "OnCommand(0)", hr, begin, user);
    }

    // Any message from the add-in means the export stopped. The target then has to be untouched:
    // identical to before if it existed, absent if it did not.
    bool reported = !AddInMessages(user).empty();
    if (!reported) {
        Check(FileExists(target) && ReadFile(target).rfind(k3dmSignature, 0) == 0,
              "the 3DM file was written: " + target);
        if (!Injecting())
            Check(user.Satisfied(), "only the save dialog appeared");
    } else if (hadEarlier) {
        Check(FileExists(target) && ReadFile(target) == earlier,
              "the file at the 3DM path is unchanged, byte for byte");
    } else {
        Check(!FileExists(target), "nothing at the 3DM path");
    }
    CheckNoStrayTemporary(m_log, FolderOf(target));
    // After a reader's failure the file stays for inspection; after a host's, nothing is there.
    if (!reported || FailedCallSince(begin))
        Check(!FileExists(TempStlPath()), "no \"TLMTemp.stl\" left in the temporary folder");
}

// The ShellCallRecorder stands in for the shell during the command. When a host call fails, the
// shell must not be asked to open anything. Otherwise the last recorded file has to exist; if
// there was no call, the path is empty and the check fails.
void Session::Help(HMODULE addInModule)
{
    Step("Help (OnCommand 1)");
    std::size_t begin = CallsSoFar();
    // The session stands in for the shell: help is recorded, never started for real.
    test_kit::ShellCallRecorder shell(addInModule);
    test_kit::ScriptedUser user;
    HRESULT hr = m_host.FireCommand(1);
    m_log.StepDetails(m_host.Journal(), begin, &user);
    CheckCommand(m_log, m_host, "OnCommand(1)", hr, begin, user);
    if (FailedCallSince(begin)) {
        Check(shell.Calls().empty(), "the shell was not asked to open anything");
        return;
    }
    const std::string helpFile = shell.Calls().empty() ? std::string() : shell.Calls().back().file;
    Say("the shell was asked to open \"" + helpFile + "\"");
    Check(FileExists(helpFile), "the help file lies beside the add-in");
}

void Session::About()
{
    Step("About (OnCommand 2): the user closes the about box");
    std::size_t begin = CallsSoFar();
    test_kit::ScriptedUser user;
    user.Expect(test_kit::Interaction::Dialog(IDOK));
    HRESULT hr = m_host.FireCommand(2);
    m_log.StepDetails(m_host.Journal(), begin, &user);
    CheckCommand(m_log, m_host, "OnCommand(2)", hr, begin, user);
    // The box counts as shown only if some seen dialog is of kind Other with the product title as
    // its caption. It must appear exactly when no host call failed since `begin`.
    bool aboutShown = false;
    for (const test_kit::SeenDialog& seen : user.Seen())
        aboutShown = aboutShown || (seen.kind == test_kit::DialogKind::Other && seen.caption == kProductTitle);
    Check(aboutShown == !FailedCallSince(begin),
          FailedCallSince(begin) ? "no about box" : "the about box carries the product title");
}

// If unadvising failed, one sink stays advised. The host then releases it itself so that the
// reference and unload checks that follow in Run can still hold.
void Session::Disconnect(ISolidEdgeAddIn* addIn)
{
    Step("Disconnecting and releasing the add-in");
    std::size_t begin = CallsSoFar();
    HRESULT hr = addIn->OnDisconnection(kDisconnectAtShutdown);
    m_log.StepDetails(m_host.Journal(), begin, nullptr);
    Check(hr == S_OK, "OnDisconnection returned " + ResultText(hr));
    if (m_host.AdvisedSinkCount() == 0 || !FailedCallSince(begin)) {
        Check(m_host.AdvisedSinkCount() == 0, "its event sink is unadvised");
        return;
    }
    Check(m_host.AdvisedSinkCount() == 1, "one sink left advised, as unadvising it failed");
    Say("host: lets go of that sink, as it does when it shuts an add-in's events down");
    m_host.ReleaseAdvisedSinks();
}

SessionResult Session::Run()
{
    // The failures go into the config before discovery, so every host call in the session can
    // match them.
    m_host.Config().failures = m_options.failures;
    m_log.InjectedFailures(m_options.failures);

    Step("Discovering add-ins: classes of the component category \"Solid Edge Add-in\"");
    std::vector<DiscoveredAddIn> found = DiscoverAddIns();
    const DiscoveredAddIn* chosen = nullptr;
    for (const DiscoveredAddIn& addIn : found) {
        m_log.Discovered(addIn);
        // The first add-in that connects automatically is chosen; the later ones are only logged.
        if (addIn.autoConnect && !chosen)
            chosen = &addIn;
    }
    Check(chosen != nullptr, "an add-in to connect at start-up (locale value " + LocaleValueName() + ")");
    if (!chosen)
        return Result();
    bool listed = false;
    for (const std::string& category : chosen->environmentCategories)
        listed = listed || category == kPartEnvironment;
    Check(listed, std::string("the add-in is registered for the part environment ") + kPartEnvironment);

    // Counted before the part environment is created, so CheckHostReferences can compare against
    // the starting point.
    const HostReferences before = CountHostReferences(m_host);
    ComPtr<Environment> part = m_host.CreateEnvironment(kPartEnvironment);
    test_kit::AutomationLedger ledger;
    ledger.Watch(GetModuleHandleA(nullptr));

    Step("Creating the add-in with CoCreateInstance");
    {
        ComPtr<ISolidEdgeAddIn> addIn;
        HRESULT hr = CreateRegisteredAddIn(chosen->clsid, addIn);
        Check(SUCCEEDED(hr), "CoCreateInstance returned " + ResultText(hr));
        if (FAILED(hr))
            return Result();
        HMODULE module = GetModuleHandleA(kAddInModule);
        Check(module != nullptr, std::string(kAddInModule) + " is loaded");
        // Both the host's own module and the add-in's module are watched, so
        // CheckNoLiveAutomationValues sees the BSTRs, VARIANTs and SAFEARRAYs each of them makes.
        ledger.Watch(module);

        bool advised = Connect(addIn.Get());
        SetUpEnvironment(addIn.Get(), part.Get());
        if (advised) {
            Export(module);
            Help(module);
            About();
        } else {
            Step("Commands: none reach the add-in, as no event sink is advised");
        }
        Disconnect(addIn.Get());
    }
    CoFreeUnusedLibraries();
    Check(GetModuleHandleA(kAddInModule) == nullptr, std::string("CoFreeUnusedLibraries unloaded ") + kAddInModule);
    CheckHostReferences(m_log, m_host, before, part);
    CheckNoLiveAutomationValues(m_log, ledger);
    SessionResult result = Result();
    // A failure key that matched no failed journal entry is only noted and does not fail the
    // session. For example, a SaveAs failure is a no-op if the add-in never calls SaveAs.
    for (const auto& failure : m_options.failures) {
        std::size_t failed = 0;
        for (const JournalEntry& entry : result.hostCalls)
            failed += FAILED(entry.result) && CallMatchesKey(entry, failure.first);
        if (failed == 0)
            Say("note: the add-in made no call that " + failure.first + " names, so it never failed");
    }
    return result;
}

}  // namespace

SessionResult RunScriptedSession(const SessionOptions& options)
{
    Session session(options);
    return session.Run();
}

// Prints a summary line; the exit code is 1 when any check failed and 0 otherwise.
int RunSession(const SessionOptions& options)
{
    SessionResult result = RunScriptedSession(options);
    std::size_t failures = result.failedChecks.size();
    std::printf("\n%s: %zu failed step(s)\n", failures ? "SESSION FAILED" : "session complete", failures);
    return failures ? 1 : 0;
}

}  // namespace sehost
