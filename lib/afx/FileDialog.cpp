/*
 * Builds an explorer-style OPENFILENAMEW from 8-bit arguments. Their wide copies live in members
 * that the structure points into, so those pointers stay valid while the object lives. DoModal
 * then picks an owner and runs the open or save dialog, which writes the chosen path into the same
 * buffer that GetPathName and GetPathNameW read.
 */
#include "afx/FileDialog.h"

#include "afx/WideText.h"

namespace {

constexpr DWORD kFileBufferSize = 32768;  // room for long paths

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_ofn{}, m_openFileDialog(openFileDialog), m_parent(parent),
      m_defaultExtension(AfxWideFromAnsi(defaultExtension)), m_fileBuffer(kFileBufferSize, 0)
{
    const std::wstring name = AfxWideFromAnsi(fileName);
    // At most 32767 characters are copied, so the zeroed last slot always terminates the name; a
    // null fileName leaves the buffer empty.
    name.copy(m_fileBuffer.data(), kFileBufferSize - 1);
    if (filter) {
        const std::wstring parts = AfxWideFromAnsi(filter);
        m_filter.assign(parts.begin(), parts.end());
        m_filter.push_back(0);
        // With the appended zero, "A|*.a||" becomes A, *.a and then zeros, which are the
        // zero-separated pairs the dialog expects.
        for (wchar_t& c : m_filter)
            if (c == L'|')
                c = 0;
    }
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.lpstrFile = m_fileBuffer.data();
    m_ofn.nMaxFile = kFileBufferSize;
    m_ofn.lpstrDefExt = m_defaultExtension.empty() ? nullptr : m_defaultExtension.c_str();
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.data();
}

INT_PTR CFileDialog::DoModal()
{
    CWnd* owner = m_parent ? m_parent : AfxGetMainWnd();
    m_ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
    m_ofn.hInstance = AfxGetResourceHandle();
    BOOL chosen = m_openFileDialog ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
    return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    return AfxAnsiFromWide(m_ofn.lpstrFile);
}

std::wstring CFileDialog::GetPathNameW() const
{
    return std::wstring(m_ofn.lpstrFile);
}
