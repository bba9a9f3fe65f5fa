#include "export/MeshExtraction.h"

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "afx/WaitCursor.h"
#include "com/ComError.h"
#include "com/Dispatch.h"
#include "host/HostDispids.h"
#include "tlmio/TLMIO.h"

namespace {

constexpr char kTempStlName[] = "TLMTemp.stl";
constexpr char kDraftText[] = "A draft document does not contain mesh data";
constexpr char kOtherKindText[] = "This kind of document does not contain mesh data";
constexpr char kSaveNotDoneText[] = "Unable to extract mesh data from document";
constexpr char kNoMeshText[] = "Unable to extract mesh data from model";
// When the library has no reason to give (its text could not be kept without memory).
constexpr char kModelUnreadableText[] = "Unable to read the model's mesh data from the host's STL file";
constexpr char kNoTempFolderText[] =
    "There is no temporary folder for the model's STL file: set the environment variable \"temp\" to a folder";

constexpr int kDraftDocumentType = 2;

// Document kinds whose model the host can save as STL: part, synchronous part, assembly,
// synchronous assembly, sheet metal, synchronous sheet metal, weldment.
constexpr int kMeshDocumentTypes[] = {1, 8, 3, 10, 4, 9, 6};

bool HasMeshes(int documentType)
{
    for (int type : kMeshDocumentTypes)
        if (type == documentType)
            return true;
    return false;
}

CString& ExtractionError()
{
    static CString text;
    return text;
}

// A failure the extraction finds itself, as opposed to a failed host call: its text is what the
// user reads.
class ExtractionRefused {
public:
    explicit ExtractionRefused(CString text) : m_text(std::move(text)) {}
    const CString& Text() const noexcept { return m_text; }

private:
    CString m_text;
};

// A stale file from an earlier run must never be read in place of the new one.
void DeleteStaleStl(const CString& stlPath)
{
    if (_unlink(stlPath) == 0 || errno == ENOENT)
        return;
    CString text;
    text.Format("The old temporary file \"%s\" cannot be deleted: %s", stlPath.GetString(), std::strerror(errno));
    throw ExtractionRefused(text);
}

// Refuses every document whose kind the host cannot save as STL.
void RequireMeshDocument(IDispatch* application)
{
    Variant type;
    GetProperty(application, kDispidActiveDocumentType, type, "reading the active document's type");
    ThrowIfFailed(VariantChangeType(type.Get(), type.Get(), 0, VT_I4), "reading the active document's type");
    int documentType = type->lVal;
    if (documentType == kDraftDocumentType)
        throw ExtractionRefused(kDraftText);
    if (!HasMeshes(documentType))
        throw ExtractionRefused(kOtherKindText);
}

// Has the host write its active document at `stlPath`; only S_OK says that it did.
void SaveActiveDocumentAsStl(IDispatch* application, const CString& stlPath)
{
    Variant active;
    GetProperty(application, kDispidActiveDocument, active, "getting the active document");
    ComPtr<IDispatch> document = DispatchFromVariant(active, "getting the active document");
    if (!document)
        throw ComError(E_POINTER, "getting the active document");

    Variant path;
    path->vt = VT_BSTR;
    path->bstrVal = Bstr(stlPath).Detach();
    Variant ignored;
    if (InvokeMethod(document.Get(), kDispidSaveAs, path.Get(), 1, ignored, "saving the document as STL") != S_OK)
        throw ExtractionRefused(kSaveNotDoneText);
}

// Fills `meshes` from the host's STL output of its active document. Raises ExtractionRefused for
// what the extraction refuses, ComError for a failed host call.
void ReadActiveDocumentMeshes(ComPtr<IDispatch> application, ON_ClassArray<ON_Mesh>& meshes)
{
    CString stlPath = TempStlPath();
    if (stlPath.IsEmpty())
        throw ExtractionRefused(kNoTempFolderText);
    DeleteStaleStl(stlPath);

    if (!application)
        throw ComError(E_POINTER, "reaching the host application");
    RequireMeshDocument(application.Get());

    // Saving and reading a large model takes seconds: show that the host is busy, and show the
    // previous cursor again before any message.
    CWaitCursor busy;
    SaveActiveDocumentAsStl(application.Get(), stlPath);

    if (!TLMSTL::STLToMesh(stlPath, meshes)) {
        CString reason = TLMSTL::GetError();
        throw ExtractionRefused(reason.IsEmpty() ? CString(kModelUnreadableText) : reason);
    }
    if (meshes.Count() == 0)
        throw ExtractionRefused(kNoMeshText);
    _unlink(stlPath);
}

}  // namespace

CString GetExtractionError()
{
    return ExtractionError();
}

void SetExtractionError(const CString& text)
{
    ExtractionError() = text;
}

CString TempStlPath()
{
    CString folder(std::getenv("temp"));
    if (folder.IsEmpty()) {
        char systemTemp[MAX_PATH + 1] = "";
        DWORD length = GetTempPathA(sizeof(systemTemp), systemTemp);
        if (length == 0 || length > MAX_PATH)
            return CString();  // never the drive's root in place of a folder
        // GetTempPathA ends the folder with a backslash; the format below adds its own.
        if (systemTemp[length - 1] == '\\')
            systemTemp[length - 1] = 0;
        folder = systemTemp;
    }
    CString path;
    path.Format("%s\\%s", folder.GetString(), kTempStlName);
    return path;
}

int ExtractMeshes(ComPtr<IDispatch> application, ON_ClassArray<ON_Mesh>& meshes)
{
    try {
        ReadActiveDocumentMeshes(std::move(application), meshes);
        return 1;
    } catch (const ExtractionRefused& refusal) {
        SetExtractionError(refusal.Text());
        return 0;
    }
}
