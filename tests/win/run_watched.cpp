// Runs a program the way a user starts it and waits until it and every process it started have
// ended (an NSIS uninstaller hands its work to a copy of itself in the temporary folder and exits
// at once). Each message box those processes show is printed as
//   message box: CAPTION: TEXT
// and closed as the Escape key would close it. Exits with the program's own exit code, and prints
//   exit code N
// last, since Wine hands only its low 8 bits on to the Unix parent.
// With --unelevated the program runs with the limited token that UAC gives an administrator's
// programs started without "Run as administrator".
//   usage: run_watched [--unelevated] [--timeout SECONDS] PROGRAM [ARGUMENTS...]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/kit/wide_text.h"

namespace {

constexpr int kMessageTextId = 0xFFFF;  // the static that holds a message box's text
constexpr DWORD kPollMilliseconds = 100;
constexpr DWORD kExitTimedOut = 124;
constexpr DWORD kExitCannotRun = 125;

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr) noexcept : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    HANDLE Get() const noexcept { return m_handle; }
    // Closes what is held and hands out the slot.
    HANDLE* ReleaseAndGetAddressOf() noexcept
    {
        Close();
        return &m_handle;
    }

private:
    void Close() noexcept
    {
        if (m_handle && m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = nullptr;
    }

    HANDLE m_handle;
};

struct Options {
    bool unelevated = false;
    DWORD timeoutMs = 120000;
    std::string commandLine;
};

// Arguments quoted as the C runtime splits them again (no argument here ends in a backslash).
std::string Quoted(const char* argument)
{
    if (*argument && !std::strpbrk(argument, " \t\""))
        return argument;
    std::string quoted = "\"";
    for (const char* c = argument; *c; ++c) {
        if (*c == '"')
            quoted += '\\';
        quoted += *c;
    }
    return quoted + "\"";
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--unelevated") == 0)
            options.unelevated = true;
        else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
            options.timeoutMs = static_cast<DWORD>(std::atoi(argv[++i])) * 1000;
        else
            return false;
    }
    if (i == argc)
        return false;
    for (; i < argc; ++i)
        options.commandLine += (options.commandLine.empty() ? "" : " ") + Quoted(argv[i]);
    return true;
}

// The limited token linked to this process's elevated one; null when there is none.
HANDLE LimitedToken()
{
    Handle own;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, own.ReleaseAndGetAddressOf()))
        return nullptr;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    if (!GetTokenInformation(own.Get(), TokenLinkedToken, &linked, sizeof linked, &size))
        return nullptr;
    return linked.LinkedToken;
}

bool StartInJob(const Options& options, HANDLE job, PROCESS_INFORMATION& process)
{
    std::wstring commandLine = test_kit::Wide(options.commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    Handle token(options.unelevated ? LimitedToken() : nullptr);
    if (options.unelevated && !token.Get()) {
        std::fprintf(stderr, "run_watched: this process has no limited token (error %lu)\n", GetLastError());
        return false;
    }
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    BOOL started = token.Get() ? CreateProcessAsUserW(token.Get(), nullptr, &commandLine[0], nullptr, nullptr, FALSE,
                                                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &process)
                               : CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                                nullptr, nullptr, &startup, &process);
    if (!started) {
        std::fprintf(stderr, "run_watched: cannot start %s (error %lu)\n", options.commandLine.c_str(), GetLastError());
        return false;
    }
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        std::fprintf(stderr, "run_watched: cannot watch the program's processes (error %lu)\n", GetLastError());
        TerminateProcess(process.hProcess, kExitCannotRun);
        return false;
    }
    ResumeThread(process.hThread);
    return true;
}

DWORD ActiveProcesses(HANDLE job)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr))
        return 0;
    return accounting.ActiveProcesses;
}

// The processes still in `job`, as "NAME (pid N)", for a program that does not end.
std::string ProcessesOfJob(HANDLE job)
{
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[63];
    } ids{};
    ids.list.NumberOfAssignedProcesses = 64;
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr))
        return "?";
    std::string names;
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
        const DWORD id = static_cast<DWORD>(ids.list.ProcessIdList[i]);
        wchar_t path[MAX_PATH] = L"?";
        DWORD length = MAX_PATH;
        Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
        if (process.Get())
            QueryFullProcessImageNameW(process.Get(), 0, path, &length);
        names += (names.empty() ? "" : ", ") + test_kit::Utf8(path) + " (pid " + std::to_string(id) + ")";
    }
    return names;
}

BOOL CALLBACK CloseMessageBoxOfJob(HWND window, LPARAM jobParameter)
{
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    HWND textControl = GetDlgItem(window, kMessageTextId);
    if (std::strcmp(className, "#32770") != 0 || !textControl || !IsWindowVisible(window))
        return TRUE;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // Wine's IsProcessInJob needs more than PROCESS_QUERY_LIMITED_INFORMATION.
    Handle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    BOOL inJob = FALSE;
    if (!process.Get() || !IsProcessInJob(process.Get(), reinterpret_cast<HANDLE>(jobParameter), &inJob) || !inJob)
        return TRUE;
    char caption[256] = {};
    char text[2048] = {};
    GetWindowTextA(window, caption, sizeof caption);
    GetWindowTextA(textControl, text, sizeof text);
    for (char* c = text; *c; ++c)
        if (*c == '\r' || *c == '\n')
            *c = ' ';
    std::printf("message box: %s: %s\n", caption, text);
    std::fflush(stdout);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
}

}  // namespace

// The arguments are wide text, any name; inside they are UTF-8.
int wmain(int argc, wchar_t** wideArguments)
{
    test_kit::Utf8Arguments arguments(argc, wideArguments);
    Options options;
    if (!ParseOptions(argc, arguments.Argv(), options)) {
        std::fprintf(stderr, "usage: run_watched [--unelevated] [--timeout SECONDS] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Handle job(CreateJobObjectA(nullptr, nullptr));
    PROCESS_INFORMATION process{};
    if (!job.Get() || !StartInJob(options, job.Get(), process))
        return kExitCannotRun;
    Handle processHandle(process.hProcess);
    Handle threadHandle(process.hThread);

    for (DWORD waited = 0; ActiveProcesses(job.Get()) > 0; waited += kPollMilliseconds) {
        if (waited >= options.timeoutMs) {
            std::fprintf(stderr, "run_watched: still running after %lu s: %s; ended\n", options.timeoutMs / 1000,
                         ProcessesOfJob(job.Get()).c_str());
            TerminateJobObject(job.Get(), kExitTimedOut);
            return kExitTimedOut;
        }
        EnumWindows(CloseMessageBoxOfJob, reinterpret_cast<LPARAM>(job.Get()));
        Sleep(kPollMilliseconds);
    }
    DWORD exitCode = kExitCannotRun;
    GetExitCodeProcess(processHandle.Get(), &exitCode);
    std::printf("exit code %lu\n", exitCode);
    return static_cast<int>(exitCode);
}
