/*
 * Redirects a module's GetProcAddress import so that asking for "HtmlHelpW" returns
 * RecordHtmlHelp. RecordHtmlHelp logs each call into the shared HtmlHelpLog and returns the
 * configured answer. Every other name goes to the real GetProcAddress, saved after the hook is
 * installed.
 */
#include "tests/kit/html_help_recorder.h"

#include <htmlhelp.h>

#include <cstring>

#include "tests/kit/wide_text.h"

namespace test_kit {

namespace {

using Recorder = ImportRecorder<HtmlHelpLog>;

// Any window stands for the viewer's: the caller only tests it for null.
HWND DefaultAnswer()
{
    return GetDesktopWindow();
}

std::string ModulePath(HMODULE module)
{
    wchar_t path[MAX_PATH] = L"";
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return Utf8(std::wstring(path, length));
}

HWND WINAPI RecordHtmlHelp(HWND owner, LPCWSTR file, UINT command, DWORD_PTR data)
{
    HtmlHelpLog& log = *Recorder::Live();
    HtmlHelpCall call;
    call.library = log.askedLibrary;
    call.owner = owner;
    // A null file name is recorded as the text "(null)".
    call.file = file ? Utf8(file) : "(null)";
    call.command = command;
    call.data = data;
    // Only HH_DISPLAY_TOPIC with non-zero data has its data read as a page name; other commands
    // keep only the raw number.
    if (command == HH_DISPLAY_TOPIC && data)
        call.page = Utf8(reinterpret_cast<const wchar_t*>(data));
    log.calls.push_back(call);
    return log.answer;
}

FARPROC WINAPI HandOutRecorder(HMODULE module, LPCSTR name)
{
    HtmlHelpLog& log = *Recorder::Live();
    // An ordinal request passes a small integer, not a string, so it must not reach strcmp.
    if (!IS_INTRESOURCE(name) && std::strcmp(name, "HtmlHelpW") == 0) {
        // Remembered at lookup; each later call copies it into its record.
        log.askedLibrary = ModulePath(module);
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RecordHtmlHelp));
    }
    return log.realGetProcAddress(module, name);
}

}  // namespace

HtmlHelpRecorder::HtmlHelpRecorder(HMODULE module)
    : m_recorder({{"kernel32", "GetProcAddress", reinterpret_cast<void*>(&HandOutRecorder)}})
{
    m_recorder.log().answer = DefaultAnswer();
    m_recorder.Install(module);
    // Read after Install because Original is the entry the hook replaced; it stays null if the
    // module does not import GetProcAddress.
    m_recorder.log().realGetProcAddress = reinterpret_cast<FARPROC(WINAPI*)(HMODULE, LPCSTR)>(m_recorder.Original(0));
}

}  // namespace test_kit
