/*
 * Handlers for the Help and About commands, and the path of the help file beside the module that
 * they and the help viewer open. Each handler runs inside GuardEntry with ReportToUser, so its
 * failures end as one message box. Each first rebuilds the product title from the host
 * application, which that box uses as its caption.
 */
#include "product/HelpCommand.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "com/EntryGuard.h"
#include "product/EntryReports.h"
#include "afx/ModulePath.h"
#include "afx/WideText.h"
#include "product/ProductIdentity.h"
#include "product/UserMessage.h"
#include "tlmgui/TLMGUI.h"

namespace {

constexpr wchar_t kHelpFileName[] = L"Pelorin.chm";
constexpr char kHelpErrorMessage[] = "Error displaying Pelorin for Solid Edge help file.";

}  // namespace

std::wstring GetHelpFilePathW()
{
    // The module this code is linked into, whatever its file is called.
    std::wstring modulePath = AfxModuleFilePathW(AfxGetStaticModuleState()->m_hCurrentInstanceHandle);
    return AfxFolderOfPathW(modulePath) + kHelpFileName;
}

CString GetHelpFilePath()
{
    return AfxAnsiFromWide(GetHelpFilePathW().c_str());
}

void OnHelpCommand(ComPtr<IDispatch> application)
{
    GuardEntry(CurrentModule::AddIn, ReportToUser("Help"), [&] {
        // Rebuilt first so that any message below names the host release; a ComError from reading
        // the version stops the command here, before the help file is opened.
        BuildProductIdentity(std::move(application));
        std::wstring helpFile = GetHelpFilePathW();
        HINSTANCE result = ShellExecuteW(nullptr, L"open", helpFile.c_str(), L"", nullptr, SW_SHOW);
        // ShellExecuteW answers a value above 32 on success and 32 or less for an error.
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
