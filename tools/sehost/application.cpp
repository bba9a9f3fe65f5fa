/*
 * Implements Application as a dispatch object with three property gets, whose answers come from
 * HostState config so a test chooses the version, the active document and its type. DispatchObject
 * matches the member, and Call branches on its dispid.
 */
#include "tools/sehost/application.h"

#include "com/Bstr.h"
#include "tools/sehost/unknown_object.h"

namespace sehost {

namespace {

const Member kApplicationMembers[] = {
    {kApplicationActiveDocument, "ActiveDocument", DISPATCH_PROPERTYGET, 0},
    {kApplicationVersion, "Version", DISPATCH_PROPERTYGET, 0},
    {kApplicationActiveDocumentType, "ActiveDocumentType", DISPATCH_PROPERTYGET, 0},
};

}  // namespace

Application::Application(std::shared_ptr<HostState> state, ComPtr<Document> document)
    : DispatchObject("Application", std::move(state), kApplicationMembers, ARRAYSIZE(kApplicationMembers)),
      m_document(std::move(document))
{
}

HRESULT Application::Call(const Member& member, const VARIANT*, UINT, VARIANT* result, UINT*, JournalEntry&)
{
    switch (member.dispid) {
        case kApplicationVersion:
            return GetVersion(result);
        case kApplicationActiveDocument:
            return GetActiveDocument(result);
        case kApplicationActiveDocumentType:
            result->vt = VT_I4;
            // The configured type is answered as is, with no check.
            result->lVal = State().config.activeDocumentType;
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT Application::GetVersion(VARIANT* result)
{
    const auto& version = State().config.version;
    result->vt = VT_BSTR;
    // With no configured version the answer is still VT_BSTR, holding a null BSTR, and S_OK.
    result->bstrVal = version ? Bstr(version->c_str()).Detach() : nullptr;
    return S_OK;
}

HRESULT Application::GetActiveDocument(VARIANT* result)
{
    switch (State().config.activeDocument) {
        case ActiveDocumentAnswer::Document:
            result->vt = VT_DISPATCH;
            // CopyTo adds a reference that the caller owns.
            m_document.CopyTo(&result->pdispVal);
            return S_OK;
        case ActiveDocumentAnswer::Null:
            result->vt = VT_DISPATCH;
            result->pdispVal = nullptr;
            return S_OK;
        case ActiveDocumentAnswer::WithoutDispatch:
            result->vt = VT_UNKNOWN;
            // This hands out an object typed VT_UNKNOWN rather than an IDispatch, to exercise
            // add-ins that expect a dispatch document. Its starting reference goes to the caller.
            result->punkVal = new UnknownObject();
            return S_OK;
    }
    // This is reached only for a configured value outside the three cases.
    return E_UNEXPECTED;
}

}  // namespace sehost
