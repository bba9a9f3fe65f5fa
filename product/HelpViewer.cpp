#include "product/HelpViewer.h"

#include <htmlhelp.h>

#include "afx/CString.h"
#include "product/HelpCommand.h"

namespace {

using HtmlHelpFunction = HWND(WINAPI*)(HWND owner, LPCSTR file, UINT command, DWORD_PTR data);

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

bool IsFile(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool ShowHelpPage(HWND owner, const char* page)
{
    CString helpFile = GetHelpFilePath();
    // Checked here, so that a missing file shows nothing at all rather than the viewer's own error.
    if (!IsFile(helpFile))
        return false;
    HMODULE library = HtmlHelpLibrary();
    // GetProcAddress answers a FARPROC; the export's real type is known by its name.
    FARPROC address = library ? GetProcAddress(library, "HtmlHelpA") : nullptr;
    auto htmlHelp = reinterpret_cast<HtmlHelpFunction>(reinterpret_cast<void*>(address));
    if (!htmlHelp)
        return false;
    HWND viewer = page ? htmlHelp(owner, helpFile, HH_DISPLAY_TOPIC, reinterpret_cast<DWORD_PTR>(page))
                       : htmlHelp(owner, helpFile, HH_DISPLAY_TOC, 0);
    return viewer != nullptr;
}
