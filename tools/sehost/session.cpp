#include "tools/sehost/session.h"

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "com/Bstr.h"
#include "com/ComError.h"
#include "tests/kit/automation_ledger.h"
#include "tests/kit/import_hook.h"
#include "tests/kit/scripted_user.h"
#include "tests/kit/shell_call_recorder.h"
#include "tests/kit/wide_text.h"
#include "tools/sehost/addin_discovery.h"
#include "tools/sehost/addin_library.h"
#include "tools/sehost/failure_argument.h"
#include "tools/sehost/injected_failure.h"
#include "tools/sehost/sim_host.h"

namespace sehost {
namespace {

constexpr char kPartEnvironment[] = "{26618395-09D6-11D1-BA07-080036230602}";
constexpr char kAddInModule[] = "Pelorin.dll";
constexpr char kProductTitle[] = "Pelorin for Solid Edge 20 version 1.0";
constexpr char kFallbackTitle[] = "Pelorin for Solid Edge";  // before a title was ever built
constexpr char k3dmSignature[] = "3D Geometry File Format ";
constexpr long kConnectAtStartup = 0;
constexpr long kDisconnectAtShutdown = 0;

// What the add-in says it was doing when a host call failed, by the call's "Object.Operation".
const std::map<std::string, std::string> kOperationWords = {
    {"Application.Version", "reading the host's version"},
    {"Application.ActiveDocumentType", "reading the active document's type"},
    {"Application.ActiveDocument", "getting the active document"},
    {"Document.SaveAs", "saving the document as STL"},
};

std::string Hr(HRESULT hr)
{
    return std::string(DescribeHResult(hr));
}

std::string HexCode(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// Export's save dialog is timed, so that what the add-in itself takes can be told apart.
using GetSaveFileNameFunction = BOOL(WINAPI*)(LPOPENFILENAMEW);
GetSaveFileNameFunction g_getSaveFileName = nullptr;
double g_dialogSeconds = 0;
BOOL WINAPI TimedGetSaveFileName(LPOPENFILENAMEW dialog)
{
    const auto start = std::chrono::steady_clock::now();
    const BOOL chosen = g_getSaveFileName(dialog);
    g_dialogSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return chosen;
}

// Paths are UTF-8.
bool FileExists(const std::string& path)
{
    DWORD attributes = GetFileAttributesW(wintest::Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string FileBytes(const std::string& path)
{
    std::ifstream file(std::filesystem::path(wintest::Wide(path)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string FolderOf(const std::string& path)
{
    std::string::size_type cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// The writer's temporary files are ".tlmio-*.tmp" beside the target.
bool HoldsStrayTemporary(const std::string& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wintest::Wide(folder + "\\.tlmio-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

std::string TempStlPath()
{
    wchar_t temp[32768] = L"";
    const DWORD length = GetEnvironmentVariableW(L"temp", temp, 32768);
    if (length > 0 && length < 32768)
        return wintest::Utf8(temp) + "\\TLMTemp.stl";
    wchar_t folder[MAX_PATH + 1] = L"";
    GetTempPathW(MAX_PATH + 1, folder);
    return wintest::Utf8(folder) + "TLMTemp.stl";
}

std::string CallKey(const JournalEntry& entry)
{
    return entry.object + "." + entry.operation;
}

class Session {
public:
    explicit Session(const SessionOptions& options) : m_options(options)
    {
        m_host.Config().model = options.model;
        if (!options.modelFile.empty()) {
            m_host.Config().saveWrites = SaveWrites::File;
            m_host.Config().modelFile = options.modelFile;
        }
    }

    SessionResult Run();

private:
    void Step(const std::string& title);
    void Say(const std::string& line);
    void Check(bool ok, const std::string& what);

    std::size_t CallsSoFar() const { return m_host.Journal().Entries().size(); }
    // The first host call since `begin` that failed, or null.
    const JournalEntry* FailedCallSince(std::size_t begin);
    void PrintStep(std::size_t begin, const wintest::ScriptedUser* user);
    // The message boxes of the add-in among what the user saw (not the save dialog's own prompt).
    std::vector<const wintest::SeenDialog*> AddInMessages(const wintest::ScriptedUser& user) const;
    // The command returned S_OK; a failed host call gave one message naming it, else none came.
    void CheckCommand(const std::string& name, HRESULT hr, std::size_t begin, const wintest::ScriptedUser& user);
    void CheckMethodResult(const std::string& name, HRESULT hr, std::size_t begin);

    bool Connect(ISolidEdgeAddIn* addIn);
    void SetUpEnvironment(ISolidEdgeAddIn* addIn, Environment* part);
    void Export(HMODULE addInModule);
    void Help(HMODULE addInModule);
    void About();
    void Disconnect(ISolidEdgeAddIn* addIn);
    void CheckHostReferences(const ComPtr<Environment>& part);

    bool Injecting() const { return !m_options.failures.empty(); }

    const SessionOptions& m_options;
    SimHost m_host;
    SessionResult m_result;
    ULONG m_applicationRefs = 0;
    ULONG m_documentRefs = 0;
    ULONG m_addInRefs = 0;
    ULONG m_eventSourceRefs = 0;
};

void Session::Step(const std::string& title)
{
    if (m_options.print)
        std::printf("\n== %s\n", title.c_str());
}

void Session::Say(const std::string& line)
{
    if (m_options.print)
        std::printf("   %s\n", line.c_str());
}

void Session::Check(bool ok, const std::string& what)
{
    Say((ok ? "ok: " : "FAILED: ") + what);
    if (!ok)
        m_result.failedChecks.push_back(what);
}

const JournalEntry* Session::FailedCallSince(std::size_t begin)
{
    const std::vector<JournalEntry>& entries = m_host.Journal().Entries();
    for (std::size_t i = begin; i < entries.size(); ++i)
        if (FAILED(entries[i].result))
            return &entries[i];
    return nullptr;
}

void Session::PrintStep(std::size_t begin, const wintest::ScriptedUser* user)
{
    const std::vector<JournalEntry>& entries = m_host.Journal().Entries();
    for (std::size_t i = begin; i < entries.size(); ++i)
        if (FAILED(entries[i].result) || entries[i].operation == "SaveAs")
            Say("host: " + entries[i].Describe());
    if (user)
        for (const wintest::SeenDialog& seen : user->Seen())
            Say("user saw: " + seen.Describe());
}

std::vector<const wintest::SeenDialog*> Session::AddInMessages(const wintest::ScriptedUser& user) const
{
    std::vector<HWND> saveDialogs;
    std::vector<const wintest::SeenDialog*> messages;
    for (const wintest::SeenDialog& seen : user.Seen()) {
        if (seen.kind == wintest::DialogKind::SaveDialog)
            saveDialogs.push_back(seen.window);
        bool prompt = std::find(saveDialogs.begin(), saveDialogs.end(), seen.owner) != saveDialogs.end();
        if (seen.kind == wintest::DialogKind::Message && !prompt)
            messages.push_back(&seen);
    }
    return messages;
}

void Session::CheckMethodResult(const std::string& name, HRESULT hr, std::size_t begin)
{
    // With a failing host call the method may pass the host's HRESULT on (for DISP_E_EXCEPTION the
    // code of its EXCEPINFO); anything else means the failure went astray.
    bool passedOn = false;
    for (const auto& failure : m_options.failures)
        passedOn = passedOn || hr == failure.second.result ||
                   (failure.second.result == DISP_E_EXCEPTION && hr == m_host.Config().exceptionCode);
    Check(hr == S_OK || passedOn, name + " returned " + Hr(hr));
    // A failed host call is the method's failure too, but for the connected flag's, whose
    // result is not the add-in's concern.
    const JournalEntry* failed = FailedCallSince(begin);
    if (failed && failed->operation != "SetConnectedFlag")
        Check(FAILED(hr), name + " passed on the failed " + CallKey(*failed) + ", returning " + Hr(hr));
}

void Session::CheckCommand(const std::string& name, HRESULT hr, std::size_t begin, const wintest::ScriptedUser& user)
{
    Check(hr == S_OK, name + " returned " + Hr(hr));
    std::vector<const wintest::SeenDialog*> messages = AddInMessages(user);
    const JournalEntry* failed = FailedCallSince(begin);
    if (!failed) {
        Check(messages.empty(), "no message");
        return;
    }
    Check(messages.size() == 1, "one message for the failed " + CallKey(*failed));
    if (messages.empty())
        return;
    const wintest::SeenDialog& message = *messages.front();
    Check(message.caption == kProductTitle || message.caption == kFallbackTitle,
          "the message is captioned with the product title");
    bool exception = failed->result == DISP_E_EXCEPTION;
    HRESULT code = exception ? m_host.Config().exceptionCode : failed->result;
    auto words = kOperationWords.find(CallKey(*failed));
    bool named = message.text.find(HexCode(code)) != std::string::npos &&
                 (words == kOperationWords.end() || message.text.find(words->second) != std::string::npos);
    Check(named, "the message names what failed and its " + HexCode(code));
    if (exception)
        Check(message.text.find(kHostExceptionDescription) != std::string::npos,
              "the message gives the host's own description");
}

bool Session::Connect(ISolidEdgeAddIn* addIn)
{
    Step("Connecting the add-in");
    std::size_t begin = CallsSoFar();
    HRESULT hr = addIn->OnConnection(m_host.Application(), kConnectAtStartup, m_host.AddIn());
    PrintStep(begin, nullptr);
    CheckMethodResult("OnConnection", hr, begin);
    if (!Injecting())
        Check(m_host.Journal().CountCalls("SetConnectedFlag") == 1 && m_host.AdvisedSinkCount() == 1,
              "its event sink is advised and the connected flag set");
    else
        Check(m_host.AdvisedSinkCount() <= 1, "at most one event sink advised");
    return m_host.AdvisedSinkCount() > 0;
}

void Session::SetUpEnvironment(ISolidEdgeAddIn* addIn, Environment* part)
{
    Step("First set-up of a part environment");
    std::size_t begin = CallsSoFar();
    HRESULT hr = addIn->OnConnectToEnvironment(Bstr(kPartEnvironment).Get(), part, VARIANT_TRUE);
    PrintStep(begin, nullptr);
    CheckMethodResult("OnConnectToEnvironment", hr, begin);
    for (const AddInInfoCall& info : m_host.AddInInfoCalls()) {
        Say("SetAddInInfo: category \"" + info.category + "\", " + std::to_string(info.commandCount) + " commands");
        for (std::size_t i = 0; i < info.names.texts.size(); ++i) {
            std::string text = info.names.texts[i];
            for (char& c : text)
                if (c == '\n')
                    c = '|';
            Say("   command " + std::to_string(i < info.ids.numbers.size() ? info.ids.numbers[i] : -1L) + ": " + text);
        }
    }
    if (!Injecting()) {
        Check(m_host.Journal().CountCalls("AddCommandBarButton") == 3, "three command bar buttons added");
        Check(m_host.Journal().CountCalls("Visible") == 1, "the command bar \"Pelorin for Solid Edge\" set up");
    }
}

void Session::Export(HMODULE addInModule)
{
    const std::string& target = m_options.exportPath;
    bool hadEarlier = FileExists(target);
    std::string earlier = hadEarlier ? FileBytes(target) : std::string();
    const bool refused = !m_options.readRefusal.empty();
    if (refused)
        Step("Export (OnCommand 0): the model cannot be read, and the add-in says why");
    else
        Step(std::string("Export (OnCommand 0): the user types the output path into the save dialog") +
             (hadEarlier ? " and confirms replacing the file there" : ""));
    std::size_t begin = CallsSoFar();
    wintest::ScriptedUser user;
    if (refused) {
        user.Expect(wintest::Interaction::Message(IDOK));
    } else {
        user.Expect(wintest::Interaction::SaveAs(target));
        if (hadEarlier)
            user.Expect(wintest::Interaction::Message(IDYES));
    }
    wintest::ImportInterception dialog(addInModule, "comdlg32.dll", "GetSaveFileNameW",
                                       reinterpret_cast<void*>(&TimedGetSaveFileName));
    g_getSaveFileName = reinterpret_cast<GetSaveFileNameFunction>(dialog.Original());
    g_dialogSeconds = 0;
    const auto start = std::chrono::steady_clock::now();
    HRESULT hr = m_host.FireCommand(0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintStep(begin, &user);
    char timing[96];
    std::snprintf(timing, sizeof timing, "OnCommand(0) took %.3f s (the save dialog open %.3f s)", seconds,
                  g_dialogSeconds);
    Say(timing);
    if (refused) {
        const std::vector<const wintest::SeenDialog*> messages = AddInMessages(user);
        Check(hr == S_OK, "OnCommand(0) returned " + Hr(hr));
        Check(messages.size() == 1 && messages.front()->text.find(m_options.readRefusal) != std::string::npos,
              "one message, saying \"" + m_options.readRefusal + "\"");
    } else {
        CheckCommand("OnCommand(0)", hr, begin, user);
    }

    bool reported = !AddInMessages(user).empty();
    if (!reported) {
        Check(FileBytes(target).rfind(k3dmSignature, 0) == 0, "the 3DM file was written: " + target);
        if (!Injecting())
            Check(user.Satisfied(), "only the save dialog appeared");
    } else if (hadEarlier) {
        Check(FileBytes(target) == earlier, "the file at the 3DM path is unchanged, byte for byte");
    } else {
        Check(!FileExists(target), "nothing at the 3DM path");
    }
    Check(!HoldsStrayTemporary(FolderOf(target)), "no temporary file of the writer beside it");
    // After a reader's failure the file stays for inspection; after a host's, nothing is there.
    if (!reported || FailedCallSince(begin))
        Check(!FileExists(TempStlPath()), "no \"TLMTemp.stl\" left in the temporary folder");
}

void Session::Help(HMODULE addInModule)
{
    Step("Help (OnCommand 1)");
    std::size_t begin = CallsSoFar();
    // The session stands in for the shell: help is recorded, never started for real.
    wintest::ShellCallRecorder shell(addInModule);
    wintest::ScriptedUser user;
    HRESULT hr = m_host.FireCommand(1);
    PrintStep(begin, &user);
    CheckCommand("OnCommand(1)", hr, begin, user);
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
    wintest::ScriptedUser user;
    user.Expect(wintest::Interaction::Dialog(IDOK));
    HRESULT hr = m_host.FireCommand(2);
    PrintStep(begin, &user);
    CheckCommand("OnCommand(2)", hr, begin, user);
    bool aboutShown = false;
    for (const wintest::SeenDialog& seen : user.Seen())
        aboutShown = aboutShown || (seen.kind == wintest::DialogKind::Other && seen.caption == kProductTitle);
    Check(aboutShown == !FailedCallSince(begin),
          FailedCallSince(begin) ? "no about box" : "the about box carries the product title");
}

void Session::Disconnect(ISolidEdgeAddIn* addIn)
{
    Step("Disconnecting and releasing the add-in");
    std::size_t begin = CallsSoFar();
    HRESULT hr = addIn->OnDisconnection(kDisconnectAtShutdown);
    PrintStep(begin, nullptr);
    Check(hr == S_OK, "OnDisconnection returned " + Hr(hr));
    if (m_host.AdvisedSinkCount() == 0 || !FailedCallSince(begin)) {
        Check(m_host.AdvisedSinkCount() == 0, "its event sink is unadvised");
        return;
    }
    Check(m_host.AdvisedSinkCount() == 1, "one sink left advised, as unadvising it failed");
    Say("host: lets go of that sink, as it does when it shuts an add-in's events down");
    m_host.ReleaseAdvisedSinks();
}

void Session::CheckHostReferences(const ComPtr<Environment>& part)
{
    std::string counts =
        "application " + std::to_string(m_host.ApplicationRefCount()) + ", document " +
        std::to_string(m_host.DocumentRefCount()) + ", AddIn " + std::to_string(m_host.AddInRefCount()) +
        ", event source " + std::to_string(m_host.EventSourceRefCount()) + ", environment " +
        std::to_string(part->References()) + ", command bars " + std::to_string(part->Bars().References());
    bool back = m_host.ApplicationRefCount() == m_applicationRefs && m_host.DocumentRefCount() == m_documentRefs &&
                m_host.AddInRefCount() == m_addInRefs && m_host.EventSourceRefCount() == m_eventSourceRefs &&
                part->References() == 1 && part->Bars().References() == 1;
    if (CommandBar* bar = part->Bars().Bar("Pelorin for Solid Edge")) {
        counts += ", command bar " + std::to_string(bar->References());
        back = back && bar->References() == 1;
    }
    for (const ComPtr<CommandBarButton>& button : m_host.Buttons()) {
        counts += ", button " + std::to_string(button->References());
        back = back && button->References() == 1;
    }
    Check(back, "the host objects' references are back where they started: " + counts);
}

SessionResult Session::Run()
{
    m_host.Config().failures = m_options.failures;
    if (Injecting())
        Step("Host calls made to fail");
    for (const auto& failure : m_options.failures)
        Say("the host makes " + failure.first +
            (failure.second.occurrence ? " (call " + std::to_string(failure.second.occurrence) + ")" : std::string()) +
            " fail with " + HResultName(failure.second.result) +
            (failure.second.result == DISP_E_EXCEPTION ? std::string(": \"") + kHostExceptionDescription + "\"" : ""));

    Step("Discovering add-ins: classes of the component category \"Solid Edge Add-in\"");
    std::vector<DiscoveredAddIn> found = DiscoverAddIns();
    const DiscoveredAddIn* chosen = nullptr;
    for (const DiscoveredAddIn& addIn : found) {
        Say(addIn.clsidText + " \"" + addIn.displayName + "\"\n      summary: " + addIn.summary +
            "\n      AutoConnect " + (addIn.autoConnect ? "1" : "0") + ", " +
            std::to_string(addIn.environmentCategories.size()) + " environments, help " + addIn.helpFile +
            "\n      server " + addIn.server);
        if (addIn.autoConnect && !chosen)
            chosen = &addIn;
    }
    Check(chosen != nullptr, "an add-in to connect at start-up (locale value " + LocaleValueName() + ")");
    if (!chosen)
        return m_result;
    bool listed = false;
    for (const std::string& category : chosen->environmentCategories)
        listed = listed || category == kPartEnvironment;
    Check(listed, std::string("the add-in is registered for the part environment ") + kPartEnvironment);

    m_applicationRefs = m_host.ApplicationRefCount();
    m_documentRefs = m_host.DocumentRefCount();
    m_addInRefs = m_host.AddInRefCount();
    m_eventSourceRefs = m_host.EventSourceRefCount();
    ComPtr<Environment> part = m_host.CreateEnvironment(kPartEnvironment);
    wintest::AutomationLedger ledger;
    ledger.Watch(GetModuleHandleA(nullptr));

    Step("Creating the add-in with CoCreateInstance");
    {
        ComPtr<ISolidEdgeAddIn> addIn;
        HRESULT hr = CreateRegisteredAddIn(chosen->clsid, addIn);
        Check(SUCCEEDED(hr), "CoCreateInstance returned " + Hr(hr));
        if (FAILED(hr))
            return m_result;
        HMODULE module = GetModuleHandleA(kAddInModule);
        Check(module != nullptr, std::string(kAddInModule) + " is loaded");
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
    CheckHostReferences(part);
    Check(ledger.LiveCount() == 0, "no BSTR, VARIANT or SAFEARRAY left alive: " + ledger.Report());
    m_result.hostCalls = m_host.Journal().Entries();
    for (const auto& failure : m_options.failures) {
        std::size_t failed = 0;
        for (const JournalEntry& entry : m_result.hostCalls)
            failed += FAILED(entry.result) && CallMatchesKey(entry, failure.first);
        if (failed == 0)
            Say("note: the add-in made no call that " + failure.first + " names, so it never failed");
    }
    return m_result;
}

}  // namespace

SessionResult RunScriptedSession(const SessionOptions& options)
{
    Session session(options);
    return session.Run();
}

int RunSession(const SessionOptions& options)
{
    SessionResult result = RunScriptedSession(options);
    std::size_t failures = result.failedChecks.size();
    std::printf("\n%s: %zu failed step(s)\n", failures ? "SESSION FAILED" : "session complete", failures);
    return failures ? 1 : 0;
}

}  // namespace sehost
