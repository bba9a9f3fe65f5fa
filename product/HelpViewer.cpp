#include "product/HelpViewer.h"

#include <htmlhelp.h>

#include <string>

#include "afx/CString.h"
#include "afx/WideText.h"
#include "product/HelpCommand.h"

namespace {

using HtmlHelpFunction = HWND(WINAPI*)(HWND owner, LPCWSTR file, UINT command, DWORD_PTR data);

// The viewer lives in hhctrl.ocx, taken from the system folder by its full path so that no file
// of that name elsewhere is loaded instead. It is loaded once and kept: its window may outlive
// the call, and the add-in module.
HMODULE HtmlHelpLibrary()
{
    static const HMODULE library = [] {
        char folder[MAX_PATH] = "";
        UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            return HMODULE();
        return LoadLibraryA((CString(folder) + "\\hhctrl.ocx").GetString());
    }();
    return library;
}

bool IsFile(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool ShowHelpPage(HWND owner, const char* page)
{
    const std::wstring helpFile = GetHelpFilePathW();
    // Checked here, so that a missing file shows nothing at all rather than the viewer's own error.
    if (!IsFile(helpFile))
        return false;
    HMODULE library = HtmlHelpLibrary();
    // GetProcAddress answers a FARPROC; the export's real type is known by its name.
    FARPROC address = library ? GetProcAddress(library, "HtmlHelpW") : nullptr;
    auto htmlHelp = reinterpret_cast<HtmlHelpFunction>(reinterpret_cast<void*>(address));
    if (!htmlHelp)
        return false;
    const std::wstring widePage = AfxWideFromAnsi(page);
    HWND viewer =
        page ? htmlHelp(owner, helpFile.c_str(), HH_DISPLAY_TOPIC, reinterpret_cast<DWORD_PTR>(widePage.c_str()))
             : htmlHelp(owner, helpFile.c_str(), HH_DISPLAY_TOC, 0);
    return viewer != nullptr;
}
