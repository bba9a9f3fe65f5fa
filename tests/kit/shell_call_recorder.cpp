#include "tests/kit/shell_call_recorder.h"

#include "tests/kit/wide_text.h"

namespace wintest {

namespace {

constexpr INT_PTR kOpened = 42;

struct RecorderState {
    std::vector<ShellCall> calls;
    INT_PTR answer = kOpened;
};
RecorderState g_recorder;

std::string TextOrNull(LPCWSTR text)
{
    return text ? Utf8(text) : "(null)";
}

HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder,
                                    INT show)
{
    ShellCall call;
    call.owner = owner;
    call.verb = TextOrNull(verb);
    call.file = TextOrNull(file);
    call.parametersNull = parameters == nullptr;
    call.parameters = Utf8(parameters);
    call.folderNull = folder == nullptr;
    call.folder = Utf8(folder);
    call.show = show;
    g_recorder.calls.push_back(call);
    return reinterpret_cast<HINSTANCE>(g_recorder.answer);
}

}  // namespace

ShellCallRecorder::ShellCallRecorder(HMODULE module)
    : m_interception(module, "shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&RecordShellExecute))
{
    g_recorder = RecorderState();
}

ShellCallRecorder::~ShellCallRecorder() = default;

const std::vector<ShellCall>& ShellCallRecorder::Calls() const
{
    return g_recorder.calls;
}

void ShellCallRecorder::Clear()
{
    g_recorder.calls.clear();
}

void ShellCallRecorder::Answer(INT_PTR result)
{
    g_recorder.answer = result;
}

}  // namespace wintest
