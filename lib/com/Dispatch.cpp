/*
 * Calls properties and methods through IDispatch::Invoke with the user's default locale and turns
 * every failure into a ComError. For DISP_E_EXCEPTION, the callee's source and description travel
 * on that ComError as error information. Results land in the caller's Variant, which each call
 * clears first.
 */
#include "com/Dispatch.h"

#include <vector>

#include "com/ComError.h"

namespace {

// The callee's reason for DISP_E_EXCEPTION as error information, so the user's message can give it.
ComPtr<IErrorInfo> ExceptionErrorInfo(BSTR source, BSTR description)
{
    ComPtr<ICreateErrorInfo> create;
    ComPtr<IErrorInfo> info;
    if (FAILED(CreateErrorInfo(create.ReleaseAndGetAddressOf())))
        return info;
    create->SetSource(source);
    create->SetDescription(description);
    create.As(IID_IErrorInfo, info);
    return info;
}

HRESULT Invoke(IDispatch* object, DISPID dispid, WORD flags, DISPPARAMS& params, Variant& result, const char* operation)
{
    if (!object)
        throw ComError(E_POINTER, operation);
    // Clearing first frees whatever the Variant held before Invoke writes over it.
    result.Clear();
    EXCEPINFO exception{};
    UINT argumentError = 0;
    HRESULT hr =
        object->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.Get(), &exception, &argumentError);
    // The callee may defer filling the exception, and it must be filled before the strings below
    // are taken.
    if (hr == DISP_E_EXCEPTION && exception.pfnDeferredFillIn)
        exception.pfnDeferredFillIn(&exception);
    // Owning all three strings frees them on every way out, including the throws below; helpFile
    // is held only so that it is freed.
    Bstr source = Bstr::Attach(exception.bstrSource);
    Bstr description = Bstr::Attach(exception.bstrDescription);
    Bstr helpFile = Bstr::Attach(exception.bstrHelpFile);
    if (hr == DISP_E_EXCEPTION) {
        // The code that stands for the failure is the callee's scode; a bare wCode has no HRESULT.
        HRESULT code = FAILED(exception.scode) ? exception.scode : DISP_E_EXCEPTION;
        throw ComError(code, operation, ExceptionErrorInfo(source.Get(), description.Get()));
    }
    return ThrowIfFailed(hr, operation);
}

}  // namespace

HRESULT GetProperty(IDispatch* object, DISPID dispid, Variant& result, const char* operation)
{
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    return Invoke(object, dispid, DISPATCH_PROPERTYGET, params, result, operation);
}

HRESULT PutProperty(IDispatch* object, DISPID dispid, const VARIANT& value, const char* operation)
{
    VARIANT argument = value;  // Invoke does not change its arguments; the caller keeps ownership
    // A property put passes its one argument named DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&argument, &named, 1, 1};
    Variant ignored;
    return Invoke(object, dispid, DISPATCH_PROPERTYPUT, params, ignored, operation);
}

HRESULT InvokeMethod(IDispatch* object, DISPID dispid, VARIANT* arguments, UINT argumentCount, Variant& result,
                     const char* operation)
{
    // DISPPARAMS takes arguments last first, so {a, b} is passed as {b, a}; the VARIANTs are
    // copied shallowly and the caller keeps ownership.
    std::vector<VARIANT> reversed(arguments, arguments + argumentCount);
    std::vector<VARIANT>(reversed.rbegin(), reversed.rend()).swap(reversed);
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, argumentCount, 0};
    return Invoke(object, dispid, DISPATCH_METHOD, params, result, operation);
}

ComPtr<IDispatch> DispatchFromVariant(const Variant& value, const char* operation)
{
    IUnknown* unknown = nullptr;
    if (value->vt == VT_DISPATCH)
        unknown = value->pdispVal;
    else if (value->vt == VT_UNKNOWN)
        unknown = value->punkVal;
    ComPtr<IDispatch> result;
    if (!unknown)
        return result;
    // An object without IDispatch gives a null result, as does a value of any other type; other
    // QueryInterface failures throw.
    HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(result.ReleaseAndGetAddressOf()));
    if (hr == E_NOINTERFACE)
        return ComPtr<IDispatch>();
    ThrowIfFailed(hr, operation);
    return result;
}
