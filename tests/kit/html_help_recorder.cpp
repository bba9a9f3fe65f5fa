#include "tests/kit/html_help_recorder.h"

#include <htmlhelp.h>

#include <cstring>

#include "tests/kit/wide_text.h"

namespace wintest {

namespace {

using GetProcAddressFunction = FARPROC(WINAPI*)(HMODULE, LPCSTR);

struct RecorderState {
    GetProcAddressFunction realGetProcAddress = nullptr;
    std::string askedLibrary;
    std::vector<HtmlHelpCall> calls;
    HWND answer = nullptr;
};
RecorderState g_recorder;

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
    HtmlHelpCall call;
    call.library = g_recorder.askedLibrary;
    call.owner = owner;
    call.file = file ? Utf8(file) : "(null)";
    call.command = command;
    call.data = data;
    if (command == HH_DISPLAY_TOPIC && data)
        call.page = Utf8(reinterpret_cast<const wchar_t*>(data));
    g_recorder.calls.push_back(call);
    return g_recorder.answer;
}

FARPROC WINAPI HandOutRecorder(HMODULE module, LPCSTR name)
{
    if (!IS_INTRESOURCE(name) && std::strcmp(name, "HtmlHelpW") == 0) {
        g_recorder.askedLibrary = ModulePath(module);
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RecordHtmlHelp));
    }
    return g_recorder.realGetProcAddress(module, name);
}

}  // namespace

HtmlHelpRecorder::HtmlHelpRecorder(HMODULE module)
    : m_interception(module, "kernel32", "GetProcAddress", reinterpret_cast<void*>(&HandOutRecorder))
{
    g_recorder = RecorderState();
    g_recorder.realGetProcAddress = reinterpret_cast<GetProcAddressFunction>(m_interception.Original());
    g_recorder.answer = DefaultAnswer();
}

HtmlHelpRecorder::~HtmlHelpRecorder() = default;

const std::vector<HtmlHelpCall>& HtmlHelpRecorder::Calls() const
{
    return g_recorder.calls;
}

void HtmlHelpRecorder::Clear()
{
    g_recorder.calls.clear();
}

void HtmlHelpRecorder::Answer(HWND viewer)
{
    g_recorder.answer = viewer;
}

}  // namespace wintest
