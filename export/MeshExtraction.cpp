#include "export/MeshExtraction.h"

#include <windows.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "afx/WaitCursor.h"
#include "afx/WideText.h"
#include "com/ComError.h"
#include "com/Dispatch.h"
#include "host/HostDispids.h"
#include "tlmio/TLMIO.h"

namespace {

constexpr wchar_t kTempStlName[] = L"TLMTemp.stl";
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

std::wstring& ExtractionError()
{
    static std::wstring text;
    return text;
}

// A failure the extraction finds itself, as opposed to a failed host call: its text is what the
// user reads.
class ExtractionRefused {
public:
    explicit ExtractionRefused(const char* text) : m_text(AfxWideFromAnsi(text)) {}
    explicit ExtractionRefused(std::wstring text) : m_text(std::move(text)) {}
    const std::wstring& Text() const noexcept { return m_text; }

private:
    std::wstring m_text;
};

// A stale file from an earlier run must never be read in place of the new one.
void DeleteStaleStl(const std::wstring& stlPath)
{
    if (_wunlink(stlPath.c_str()) == 0 || errno == ENOENT)
        return;
    const std::wstring reason = AfxWideFromAnsi(std::strerror(errno));
    throw ExtractionRefused(L"The old temporary file \"" + stlPath + L"\" cannot be deleted: " + reason);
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
void SaveActiveDocumentAsStl(IDispatch* application, const std::wstring& stlPath)
{
    Variant active;
    GetProperty(application, kDispidActiveDocument, active, "getting the active document");
    ComPtr<IDispatch> document = DispatchFromVariant(active, "getting the active document");
    if (!document)
        throw ComError(E_POINTER, "getting the active document");

    Variant path;
    path->vt = VT_BSTR;
    path->bstrVal = SysAllocStringLen(stlPath.data(), static_cast<UINT>(stlPath.size()));
    if (!path->bstrVal)
        throw ComError(E_OUTOFMEMORY, "saving the document as STL");
    Variant ignored;
    if (InvokeMethod(document.Get(), kDispidSaveAs, path.Get(), 1, ignored, "saving the document as STL") != S_OK)
        throw ExtractionRefused(kSaveNotDoneText);
}

// Fills `meshes` from the host's STL output of its active document. Raises ExtractionRefused for
// what the extraction refuses, ComError for a failed host call.
void ReadActiveDocumentMeshes(ComPtr<IDispatch> application, ON_ClassArray<ON_Mesh>& meshes)
{
    const std::wstring stlPath = TempStlPathW();
    if (stlPath.empty())
        throw ExtractionRefused(kNoTempFolderText);
    DeleteStaleStl(stlPath);

    if (!application)
        throw ComError(E_POINTER, "reaching the host application");
    RequireMeshDocument(application.Get());

    // Saving and reading a large model takes seconds: show that the host is busy, and show the
    // previous cursor again before any message.
    CWaitCursor busy;
    SaveActiveDocumentAsStl(application.Get(), stlPath);

    if (!TLMSTL::STLToMesh(stlPath.c_str(), meshes)) {
        std::wstring reason = TLMSTL::GetErrorW();
        if (reason.empty())
            throw ExtractionRefused(kModelUnreadableText);
        throw ExtractionRefused(std::move(reason));
    }
    if (meshes.Count() == 0)
        throw ExtractionRefused(kNoMeshText);
    _wunlink(stlPath.c_str());
}

// The process environment, which the runtime's putenv also sets; empty when unset.
std::wstring EnvironmentVariable(const wchar_t* name)
{
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(name, &value[0], static_cast<DWORD>(value.size()));
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);
    }
}

}  // namespace

CString GetExtractionError()
{
    return AfxAnsiFromWide(ExtractionError().c_str());
}

std::wstring GetExtractionErrorW()
{
    return ExtractionError();
}

void SetExtractionError(const CString& text)
{
    ExtractionError() = AfxWideFromAnsi(text);
}

void SetExtractionError(const std::wstring& text)
{
    ExtractionError() = text;
}

std::wstring TempStlPathW()
{
    std::wstring folder = EnvironmentVariable(L"temp");
    if (folder.empty()) {
        wchar_t systemTemp[MAX_PATH + 1] = L"";
        DWORD length = GetTempPathW(MAX_PATH + 1, systemTemp);
        if (length == 0 || length > MAX_PATH)
            return std::wstring();  // never the drive's root in place of a folder
        // GetTempPathW ends the folder with a backslash; the path below adds its own.
        if (systemTemp[length - 1] == L'\\')
            systemTemp[length - 1] = 0;
        folder = systemTemp;
    }
    return folder + L"\\" + kTempStlName;
}

CString TempStlPath()
{
    return AfxAnsiFromWide(TempStlPathW().c_str());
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
