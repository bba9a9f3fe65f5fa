/*
 * Registers the add-in's commands with the host for one environment. The command texts and their
 * indexes fill two parallel safe arrays for SetAddInInfo. A first set-up also adds one button per
 * command and makes the add-in's command bar visible. Any failing host call raises and ends the
 * set-up there.
 */
#include "addin/EnvironmentSetup.h"

#include <new>
#include <utility>

#include "addin/CommandTable.h"
#include "com/EntryGuard.h"
#include "com/Bstr.h"
#include "com/ComError.h"
#include "com/Dispatch.h"
#include "host/HostDispids.h"
#include "res/resource.h"

namespace {

void PutBstr(SAFEARRAY* array, LONG index, const char* text)
{
    // The Bstr keeps its string; SafeArrayPutElement stores its own copy in the array.
    Bstr value(text);
    ThrowIfFailed(SafeArrayPutElement(array, &index, value.Get()), "filling the command list");
}

void PutLong(SAFEARRAY* array, LONG index, LONG value)
{
    ThrowIfFailed(SafeArrayPutElement(array, &index, &value), "filling the command list");
}

// Looks the add-in's command bar up in the environment and makes it visible
// (kDispidCommandBarVisible); a missing
// environment, collection or bar ends this quietly.
void ShowCommandBar(IDispatch* environment, const CString& barName)
{
    ComPtr<IDispatch> env;
    HRESULT hr = environment->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(env.ReleaseAndGetAddressOf()));
    // An environment without IDispatch is not an error: the bar is simply not shown.
    if (hr == E_NOINTERFACE)
        return;
    ThrowIfFailed(hr, "asking the environment for IDispatch");

    Variant bars;
    GetProperty(env.Get(), kDispidCommandBars, bars, "getting the environment's command bars");
    ComPtr<IDispatch> collection = DispatchFromVariant(bars, "getting the environment's command bars");
    if (!collection)
        return;

    Variant name;
    name->vt = VT_BSTR;
    name->bstrVal = Bstr(barName).Detach();
    Variant barResult;
    // The bar is looked up by its name, the one argument passed to the collection's item method.
    InvokeMethod(collection.Get(), kDispidCommandBarItem, name.Get(), 1, barResult, "finding the add-in's command bar");
    ComPtr<IDispatch> bar = DispatchFromVariant(barResult, "finding the add-in's command bar");
    if (!bar)
        return;

    VARIANT one;
    one.vt = VT_I4;
    one.lVal = 1;
    PutProperty(bar.Get(), kDispidCommandBarVisible, one, "setting up the add-in's command bar");
}

// String 104 of the module: the command category and command bar name.
CString LoadCategoryName()
{
    // Zero-initialised so that a failed load gives an empty name; LoadStringA truncates longer
    // text to the 256-byte buffer.
    char text[256] = "";
    LoadStringA(AfxGetResourceHandle(), IDS_CATEGORY_NAME, text, sizeof(text));
    return CString(text);
}

}  // namespace

void ConnectToEnvironment(ISEAddIn& addIn, BSTR environmentCatId, IDispatch* environment, VARIANT_BOOL firstTime)
{
    // Only the name and instance handle need the add-in's module state; the rest runs in the
    // caller's, as OnConnectToEnvironment asks.
    auto [categoryName, instance] =
        InAddInModuleState([] { return std::make_pair(LoadCategoryName(), AfxGetInstanceHandle()); });
    Bstr category(categoryName);

    // Both arrays are zero-based with one slot per command, so slot i of names pairs with
    // identifier i in ids.
    SafeArray names(SafeArrayCreateVector(VT_BSTR, 0, kCommandCount));
    SafeArray ids(SafeArrayCreateVector(VT_I4, 0, kCommandCount));
    if (!names.Get() || !ids.Get())
        throw std::bad_alloc();
    for (int i = 0; i < kCommandCount; ++i) {
        PutBstr(names.Get(), i, CommandTable[i].text);
        // The identifier is the table index, which FindCommand later maps back to the command.
        PutLong(ids.Get(), i, i);
    }

    // The host's identifier goes back unchanged: a null one as null, as in AddCommandBarButton.
    Bstr envCopy =
        environmentCatId ? Bstr::Attach(SysAllocStringLen(environmentCatId, SysStringLen(environmentCatId))) : Bstr();
    if (environmentCatId && !envCopy.Get())
        throw ComError(E_OUTOFMEMORY, "copying the environment identifier");
    ThrowIfFailedWithInfo(
        addIn.SetAddInInfo(reinterpret_cast<__int3264>(instance), envCopy.Get(), category.Get(), IDB_COLOR_MEDIUM,
                           IDB_COLOR_LARGE, IDB_MONOCHROME_MEDIUM, IDB_MONOCHROME_LARGE, kCommandCount,
                           names.InOutAddressOf(), ids.InOutAddressOf()),
        "handing the commands to the host", &addIn, IID_ISEAddIn);

    // Only a first set-up adds buttons; any other value, VARIANT_FALSE included, stops here.
    if (firstTime != VARIANT_TRUE)
        return;
    for (int i = 0; i < kCommandCount; ++i) {
        ComPtr<IDispatch> button;
        ThrowIfFailedWithInfo(
            addIn.AddCommandBarButton(environmentCatId, category.Get(), i, button.ReleaseAndGetAddressOf()),
            "adding a command button", &addIn, IID_ISEAddIn);
    }
    if (environment)
        ShowCommandBar(environment, categoryName);
}
