/*
 * Formats a GUID in its braced registry form as 8-bit text, empty when StringFromCLSID fails.
 */
#include "com/GuidText.h"

#include "com/MemoryOwners.h"

CString GuidRegistryForm(REFGUID id)
{
    LPOLESTR wide = nullptr;
    HRESULT hr = StringFromCLSID(id, &wide);
    const CoTaskMemPtr<OLECHAR> owner(wide);
    if (FAILED(hr) || !wide)
        return CString();
    char text[64] = "";
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
    return CString(text);
}
