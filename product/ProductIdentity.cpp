/*
 * Names the product after the host release. GetHostVersionIndex reads the application's version
 * text and maps its major number to an entry of HostVersionNames. BuildProductIdentity writes that
 * name and the add-in's version into ProductTitle, the shared buffer that MessageCaption reads. A
 * build that throws leaves the buffer as it was.
 */
#include "product/ProductIdentity.h"

#include <cstdio>
#include <cstdlib>

#include "com/ComError.h"
#include "com/Dispatch.h"
#include "host/HostDispids.h"
#include "pelorin_version.h"

const char* const HostVersionNames[kHostVersionNameCount] = {
    "Solid Edge ????", "Solid Edge 10", "Solid Edge 11", "Solid Edge 12", "Solid Edge 13",
    "Solid Edge 14",   "Solid Edge 15", "Solid Edge 16", "Solid Edge 17", "Solid Edge 18",
    "Solid Edge 19",   "Solid Edge 20", "Solid Edge ST",
};

char ProductTitle[256] = "";

namespace {

constexpr char kProductPrefix[] = "Pelorin for";
constexpr int kHostVersionSt = 100;
constexpr int kIndexSt = 12;

int IndexOfMajorVersion(int major)
{
    if (major >= 10 && major <= 20)
        return major - 9;
    return major == kHostVersionSt ? kIndexSt : 0;
}

}  // namespace

int GetHostVersionIndex(ComPtr<IDispatch> application)
{
    if (!application)
        throw ComError(E_POINTER, "reading the host's version");
    Variant version;
    GetProperty(application.Get(), kDispidVersion, version, "reading the host's version");
    // A version that is not a string becomes empty text, so it ends as index 0.
    CString text = version->vt == VT_BSTR ? BstrToAnsi(version->bstrVal) : CString();
    // Only what stands before the first dot is the major version; a text without a dot names none.
    int dot = text.Find('.');
    CString major = dot >= 0 ? text.Left(dot) : CString();
    // "20.00.00" gives "20" and index 11; a text with no digits before the dot parses as 0, which
    // is index 0.
    return IndexOfMajorVersion(std::atoi(major));
}

void BuildProductIdentity(ComPtr<IDispatch> application)
{
    int index = GetHostVersionIndex(std::move(application));
    // snprintf cuts the title to 255 characters and always ends it with a terminator.
    std::snprintf(ProductTitle, sizeof(ProductTitle), "%s %s version %d.%d", kProductPrefix, HostVersionNames[index],
                  PELORIN_VERSION_MAJOR, PELORIN_VERSION_MINOR);
}

const char* MessageCaption()
{
    return ProductTitle[0] ? ProductTitle : kFallbackProductTitle;
}
