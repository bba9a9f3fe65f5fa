/*
 * Supplies the ShellExecuteW replacement that ImportRecorder patches into a module's import table:
 * each call is appended to the live recorder's log and answered with its preset value, and nothing
 * is opened.
 */
#include "tests/kit/shell_call_recorder.h"

#include "tests/kit/wide_text.h"

namespace test_kit {

namespace {

std::string TextOrNull(LPCWSTR text)
{
    return text ? Utf8(text) : "(null)";
}

// Null verb and file read "(null)", while null parameters and folder become empty strings with
// their own flags.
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
    ShellCallLog& log = *ImportRecorder<ShellCallLog>::Live();
    log.calls.push_back(call);
    return reinterpret_cast<HINSTANCE>(log.answer);
}

}  // namespace

ShellCallRecorder::ShellCallRecorder(HMODULE module)
    : m_recorder({{"shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&RecordShellExecute)}})
{
    m_recorder.Install(module);
}

}  // namespace test_kit
