#include "com/ErrorInfoDescription.h"

#include "com/Bstr.h"
#include "com/ComError.h"

CString ErrorInfoDescription(const ComError& error)
{
    if (!error.Info())
        return CString();
    Bstr description;
    if (FAILED(error.Info()->GetDescription(description.ReleaseAndGetAddressOf())))
        return CString();
    // The host's reason is an addition to the caller's message: without memory for it, or
    // failing in any other way, the message goes without it.
    try {
        return BstrToAnsi(description.Get());
    } catch (...) {
        return CString();
    }
}
