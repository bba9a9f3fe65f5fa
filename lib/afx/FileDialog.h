// The common file dialog, explorer style, over GetOpenFileNameW / GetSaveFileNameW: the wide
// dialog hands back the file the user chose, whatever characters its name has.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "afx/CString.h"
#include "afx/WinApp.h"

class CFileDialog {
public:
    // `filter` uses '|' between its parts and ends in "||", e.g. "Text (*.txt)|*.txt||".
    CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK when the user chose a file, IDCANCEL otherwise (cancel or a dialog failure).
    INT_PTR DoModal();
    // Folder, name and extension. The 8-bit form has look-alikes for what the ANSI code page
    // cannot hold: open files by the wide one.
    CString GetPathName() const;
    std::wstring GetPathNameW() const;

    OPENFILENAMEW m_ofn;

private:
    BOOL m_openFileDialog;
    CWnd* m_parent;
    std::wstring m_defaultExtension;
    std::vector<wchar_t> m_filter;
    std::vector<wchar_t> m_fileBuffer;
};
