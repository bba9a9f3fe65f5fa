#include "export/ExportCommand.h"

#include "com/EntryGuard.h"
#include "product/EntryReports.h"
#include "afx/FileDialog.h"
#include "afx/WaitCursor.h"
#include "export/MeshExtraction.h"
#include "pelorin_version.h"
#include "product/ProductIdentity.h"
#include "product/UserMessage.h"
#include "tlmio/TLMIO.h"

namespace {

constexpr char kDefaultExtension[] = "3dm";
constexpr char kFilter[] = "Rhino/OpenNURBS Files (*.3dm)|*.3dm||";
constexpr DWORD kDialogFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
constexpr int kWriterOptions = 0;
constexpr int kArchiveVersion = 3;
// When the library has no reason to give (its text could not be kept without memory).
constexpr char kFileUnwritableText[] = "Unable to write the 3DM file";

CString SaveDialogFailure(DWORD dialogError)
{
    CString text;
    text.Format("The save dialog could not be shown (common dialog error 0x%04lX); nothing was exported.",
                static_cast<unsigned long>(dialogError));
    return text;
}

// The add-in as the application that wrote the file; the details name the host release.
TLM3DMProvenance AddInProvenance()
{
    TLM3DMProvenance provenance;
    provenance.applicationName = kProductName;
    provenance.applicationVersion = PELORIN_VERSION_TEXT;
    provenance.applicationUrl = kProductWebAddress;
    provenance.applicationDetails = ProductTitle;
    return provenance;
}

int WriteMeshes(const ON_ClassArray<ON_Mesh>& meshes, const std::wstring& path)
{
    CWaitCursor busy;
    return TLM3DM::MeshTo3DM(meshes, path.c_str(), kWriterOptions, kArchiveVersion, AddInProvenance());
}

// The run itself, in the add-in module's state.
int ExportMeshesToChosenFile(ComPtr<IDispatch> application)
{
    ON_ClassArray<ON_Mesh> meshes;  // destroyed on every way out, a ComError passing through included

    if (!ExtractMeshes(std::move(application), meshes)) {
        ShowUserMessage(GetExtractionErrorW().c_str());
        return 0;
    }

    CFileDialog dialog(FALSE, kDefaultExtension, nullptr, kDialogFlags, kFilter);
    if (dialog.DoModal() != IDOK) {
        // The dialog says Cancel also when it could not be shown; only the library's error tells.
        if (DWORD dialogError = CommDlgExtendedError())
            ShowUserMessage(SaveDialogFailure(dialogError));
        return 0;
    }

    if (!WriteMeshes(meshes, dialog.GetPathNameW())) {
        const std::wstring reason = TLM3DM::GetErrorW();
        if (reason.empty())
            ShowUserMessage(kFileUnwritableText);
        else
            ShowUserMessage(reason.c_str());
        return 0;
    }
    return 1;
}

}  // namespace

int ExportActiveDocument(ComPtr<IDispatch> application)
{
    // Switched here as well as at the command's entry, so that a caller outside that entry (a
    // test) also works with the add-in's resources and windows.
    return InAddInModuleState([&] { return ExportMeshesToChosenFile(std::move(application)); });
}

void OnExportCommand(ComPtr<IDispatch> application)
{
    GuardEntry(CurrentModule::AddIn, ReportToUser("Export"), [&] {
        BuildProductIdentity(application);
        ExportActiveDocument(std::move(application));
    });
}
