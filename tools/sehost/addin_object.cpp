/*
 * Implements the host's AddIn object. Each ISEAddIn method records a journal entry through
 * RecordedCall with its arguments as text, then either answers the injected failure or does its
 * work. SetAddInInfo also keeps the whole call in HostState::addInInfo. AddCommandBarButton
 * creates a button, keeps a reference to it, and records its environment and bar name in
 * HostState::commandBars, where CommandBars::Item looks them up. Both FindConnectionPoint routes
 * reach the single event source's point.
 */
#include "tools/sehost/addin_object.h"

#include <new>

#include "com/Bstr.h"
#include "tools/sehost/command_bar_button.h"
#include "tools/sehost/recorded_call.h"

namespace sehost {

namespace {

std::string Text(BSTR text)
{
    // A null BSTR shows as "(null)", so in the journal and in command bar keys it can't be told
    // from the literal text "(null)".
    return text ? std::string(BstrToAnsi(text).GetString()) : std::string("(null)");
}

std::string Number(LONG value)
{
    return std::to_string(value);
}

std::string ArrayText(const SafeArrayRecord& array)
{
    if (!array.present)
        return "(null)";
    // For example, a BSTR array with bounds 0..1 holding A and B reads: [0..1] "A" "B".
    std::string text = "[" + std::to_string(array.lowerBound) + ".." + std::to_string(array.upperBound) + "]";
    for (const std::string& element : array.texts)
        text += " \"" + element + "\"";
    for (LONG element : array.numbers)
        text += " " + std::to_string(element);
    return text;
}

}  // namespace

AddInObject::AddInObject(std::shared_ptr<HostState> state)
    : m_state(state), m_eventSource(ComPtr<AddInEventSource>::Attach(new AddInEventSource(state)))
{
}

HRESULT STDMETHODCALLTYPE AddInObject::GetAddInEventSource(IUnknown** source)
{
    RecordedCall call(*m_state, "AddIn", "GetAddInEventSource", kSlotGetAddInEventSource);
    if (source)
        *source = nullptr;
    if (HRESULT failure = call.InjectedFailure())
        return call.Return(failure);
    if (!source)
        return call.Return(E_POINTER);
    // CopyTo adds a reference for the caller.
    m_eventSource.CopyTo(source);
    return call.Return(S_OK);
}

HRESULT STDMETHODCALLTYPE AddInObject::SetConnectedFlag(LONG value)
{
    RecordedCall call(*m_state, "AddIn", "SetConnectedFlag", kSlotSetConnectedFlag);
    call.Argument(VT_I4, Number(value));
    // With no injected failure this answers S_OK; the value itself is only journalled.
    return call.Return(call.InjectedFailure());
}

HRESULT STDMETHODCALLTYPE AddInObject::SetAddInInfo(__int3264 instance, BSTR environment, BSTR category,
                                                    LONG colorMedium, LONG colorLarge, LONG monochromeMedium,
                                                    LONG monochromeLarge, LONG commandCount, SAFEARRAY** names,
                                                    SAFEARRAY** ids)
{
    // The call is converted before the journal entry is opened, so the recorded arguments use the
    // same text that is stored.
    AddInInfoCall info;
    info.instance = static_cast<ULONG_PTR>(instance);
    info.environment = Text(environment);
    info.category = Text(category);
    info.bitmaps[0] = colorMedium;
    info.bitmaps[1] = colorLarge;
    info.bitmaps[2] = monochromeMedium;
    info.bitmaps[3] = monochromeLarge;
    info.commandCount = commandCount;
    info.names = SafeArrayRecord::Of(names);
    info.ids = SafeArrayRecord::Of(ids);

    RecordedCall call(*m_state, "AddIn", "SetAddInInfo", kSlotSetAddInInfo);
    call.Argument(VT_INT_PTR, HandleText(info.instance));
    call.Argument(VT_BSTR, info.environment);
    call.Argument(VT_BSTR, info.category);
    for (LONG bitmap : info.bitmaps)
        call.Argument(VT_I4, Number(bitmap));
    call.Argument(VT_I4, Number(commandCount));
    call.Argument(VT_ARRAY | VT_BSTR, ArrayText(info.names));
    call.Argument(VT_ARRAY | VT_I4, ArrayText(info.ids));
    // The call is kept even when an injected failure is returned next.
    m_state->addInInfo.push_back(std::move(info));
    return call.Return(call.InjectedFailure());
}

HRESULT STDMETHODCALLTYPE AddInObject::AddCommandBarButton(BSTR environment, BSTR barName, LONG commandId,
                                                           IDispatch** button)
{
    RecordedCall call(*m_state, "AddIn", "AddCommandBarButton", kSlotAddCommandBarButton);
    call.Argument(VT_BSTR, Text(environment));
    call.Argument(VT_BSTR, Text(barName));
    call.Argument(VT_I4, Number(commandId));
    if (button)
        *button = nullptr;
    if (HRESULT failure = call.InjectedFailure())
        return call.Return(failure);
    if (!button)
        return call.Return(E_POINTER);
    // nothrow new lets running out of memory answer E_OUTOFMEMORY instead of throwing across the
    // COM boundary.
    CommandBarButton* created = new (std::nothrow) CommandBarButton(m_state);
    if (!created)
        return call.Return(E_OUTOFMEMORY);
    *button = created;
    m_buttons.push_back(ComPtr<CommandBarButton>(created));
    // This makes the bar findable through CommandBars::Item for this environment.
    m_state->commandBars.emplace(Text(environment), Text(barName));
    return call.Return(S_OK);
}

HRESULT STDMETHODCALLTYPE AddInObject::InterfaceSupportsErrorInfo(REFIID iid)
{
    // Only ISEAddIn reports error information; every other interface answers S_FALSE.
    return IsEqualIID(iid, IID_ISEAddIn) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE AddInObject::EnumConnectionPoints(IEnumConnectionPoints** points)
{
    if (points)
        *points = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE AddInObject::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    // The lookup is journalled as "AddIn" rather than "EventSource", but yields the same point.
    return m_eventSource->FindPoint("AddIn", iid, point);
}

}  // namespace sehost
