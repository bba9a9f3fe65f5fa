#include "addin/AddInEvents.h"

#include "addin/Commands.h"
#include "addin/HostCallGuard.h"
#include "afx/ModuleState.h"
#include "export/ExportCommand.h"
#include "product/HelpCommand.h"
#include "product/HelpViewer.h"

namespace {

constexpr long kAnyCommand = -1;

using CommandHandler = void (*)(ComPtr<IDispatch>);

// Indexed by command identifier, as placed in the host's environments.
constexpr CommandHandler kRoutingTable[] = {OnExportCommand, OnHelpCommand, OnAboutCommand};
constexpr unsigned long kCommandCount = sizeof(kRoutingTable) / sizeof(kRoutingTable[0]);

// Each command's own page of the compiled help file, by command identifier.
constexpr const char* kCommandHelpPages[] = {"export.html", "help.html", "about.html"};
static_assert(sizeof(kCommandHelpPages) / sizeof(kCommandHelpPages[0]) == kCommandCount, "one help page per command");

}  // namespace

HRESULT STDMETHODCALLTYPE CPELORINAddInEvents::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_ISEAddInEvents)
        return E_NOINTERFACE;
    *object = static_cast<ISEAddInEvents*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CPELORINAddInEvents::AddRef()
{
    return ++m_refs;
}

ULONG STDMETHODCALLTYPE CPELORINAddInEvents::Release()
{
    ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT STDMETHODCALLTYPE CPELORINAddInEvents::OnCommand(long commandId)
{
    unsigned long index = static_cast<unsigned long>(commandId);
    if (index >= kCommandCount)
        return S_FALSE;
    return GuardHostCall(IID_ISEAddInEvents, [&] {
        kRoutingTable[index](Commands::HostApplication);  // the handler owns this counted reference
        return S_OK;
    });
}

// The host's help command is a WinHelp command, which the HTML Help viewer has no use for: the
// command identifier alone chooses the page.
HRESULT STDMETHODCALLTYPE CPELORINAddInEvents::OnCommandHelp(__int3264 frameWindow, long, long commandId)
{
    ModuleStateGuard state;
    HWND owner = reinterpret_cast<HWND>(frameWindow);
    unsigned long index = static_cast<unsigned long>(commandId);
    if (commandId != kAnyCommand && index >= kCommandCount)
        return S_FALSE;
    return GuardHostCall(IID_ISEAddInEvents, [&] {
        const char* page = commandId == kAnyCommand ? nullptr : kCommandHelpPages[index];
        return ShowHelpPage(owner, page) ? S_OK : S_FALSE;
    });
}

HRESULT STDMETHODCALLTYPE CPELORINAddInEvents::OnCommandUpdateUI(long, long*, BSTR*, long*)
{
    ModuleStateGuard state;
    return S_OK;  // every command's state, text and image stay as the host has them
}
