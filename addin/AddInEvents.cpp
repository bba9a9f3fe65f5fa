#include "addin/AddInEvents.h"

#include "addin/CommandTable.h"
#include "com/EntryGuard.h"
#include "product/EntryReports.h"
#include "product/HelpViewer.h"

namespace {

constexpr long kAnyCommand = -1;

HRESULT FindAddInEventsPoint(IUnknown& container, ComPtr<IConnectionPoint>& point)
{
    ComPtr<IConnectionPointContainer> points;
    HRESULT hr = container.QueryInterface(IID_IConnectionPointContainer,
                                          reinterpret_cast<void**>(points.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
        return hr;
    // A host that answers success without an object has no container or point to offer.
    if (!points)
        return E_POINTER;
    hr = points->FindConnectionPoint(IID_ISEAddInEvents, point.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && !point)
        return E_POINTER;
    return hr;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CPELORINAddInEvents::OnCommand(long commandId)
{
    const Command* command = FindCommand(commandId);
    if (!command)
        return S_FALSE;
    return GuardEntry(CurrentModule::Caller, ReportToHost(), [&] {
        command->handler(m_host.Application());  // each handler switches the module state it needs
        return S_OK;
    });
}

// The host's help command is a WinHelp command, which the HTML Help viewer has no use for: the
// command identifier alone chooses the page.
HRESULT STDMETHODCALLTYPE CPELORINAddInEvents::OnCommandHelp(__int3264 frameWindow, long, long commandId)
{
    HWND owner = reinterpret_cast<HWND>(frameWindow);
    const Command* command = FindCommand(commandId);
    if (commandId != kAnyCommand && !command)
        return S_FALSE;
    return GuardEntry(CurrentModule::AddIn, ReportToHost(),
                      [&] { return ShowHelpPage(owner, command ? command->helpPage : nullptr) ? S_OK : S_FALSE; });
}

HRESULT STDMETHODCALLTYPE CPELORINAddInEvents::OnCommandUpdateUI(long, long*, BSTR*, long*)
{
    // Every command's state, text and image stay as the host has them.
    return GuardEntry(CurrentModule::AddIn, ReportToHost(), [] { return S_OK; });
}

HRESULT CPELORINAddInEvents::AdviseOn(IUnknown& container) noexcept
{
    ComPtr<IConnectionPoint> point;
    HRESULT hr = FindAddInEventsPoint(container, point);
    if (FAILED(hr))
        return hr;
    return point->Advise(static_cast<IUnknown*>(this), &m_cookie);
}

HRESULT CPELORINAddInEvents::UnadviseFrom(IUnknown& container) noexcept
{
    ComPtr<IConnectionPoint> point;
    HRESULT hr = FindAddInEventsPoint(container, point);
    if (FAILED(hr))
        return hr;
    return point->Unadvise(m_cookie);
}
