#include "product/HelpCommand.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "addin/HostBoundary.h"
#include "afx/ModulePath.h"
#include "product/ProductIdentity.h"
#include "product/UserMessage.h"
#include "tlmgui/TLMGUI.h"

namespace {

constexpr char kHelpFileName[] = "Pelorin.chm";
constexpr char kHelpErrorMessage[] = "Error displaying Pelorin for Solid Edge help file.";

}  // namespace

CString GetHelpFilePath()
{
    // The module this code is linked into, whatever its file is called.
    CString modulePath = AfxModuleFilePath(AfxGetStaticModuleState()->m_hCurrentInstanceHandle);
    return AfxFolderOfPath(modulePath) + kHelpFileName;
}

void OnHelpCommand(ComPtr<IDispatch> application)
{
    GuardEntry(CurrentModule::AddIn, ReportToUser("Help"), [&] {
        BuildProductIdentity(std::move(application));
        CString helpFile = GetHelpFilePath();
        HINSTANCE result = ShellExecuteA(nullptr, "open", helpFile, "", nullptr, SW_SHOW);
        if (reinterpret_cast<std::uintptr_t>(result) <= 32)
            ShowUserMessage(kHelpErrorMessage);
    });
}

void OnAboutCommand(ComPtr<IDispatch> application)
{
    // The about box needs none of the module's resources: the caller's module state stays.
    GuardEntry(CurrentModule::Caller, ReportToUser("About"), [&] {
        BuildProductIdentity(std::move(application));
        CString title(ProductTitle);
        TLMGUIUtils::About(title, nullptr);
    });
}
