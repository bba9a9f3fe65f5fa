// Mesh extraction against the simulated host: the temporary STL file, the host's save and the reading.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "com/ComError.h"
#include "export/MeshExtraction.h"
#include "tests/kit/files.h"
#include "tests/win/extraction_fixture.h"
#include "tools/sehost/sim_host.h"

using namespace extraction_test;

// For each document type code, the table gives either a refusal text, after which only the type
// may be read, or an export that fetches the document and saves it.
TEST_F(ExtractionTest, DocumentTypesDecideWhetherTheHostSaves)
{
    struct Case {
        int type;
        const char* refusal;  // null: exported
    } cases[] = {
        {1, nullptr},        {8, nullptr},         {3, nullptr},         {10, nullptr},         {4, nullptr},
        {9, nullptr},        {6, nullptr},         {2, kDraftText},      {0, kOtherKindText},   {5, kOtherKindText},
        {7, kOtherKindText}, {11, kOtherKindText}, {-1, kOtherKindText}, {100, kOtherKindText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Clearing the journal for each case means the operation checks below see only the calls
        // that this case made.
        m_host.Journal().Clear();
        m_host.Config().activeDocumentType = c.type;
        ON_ClassArray<ON_Mesh> meshes;
        int result = ExtractMeshes(Ref(m_host.Application()), meshes);
        if (c.refusal) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(std::string(GetExtractionError()), c.refusal);
            // A refusal stops after the type query: no document is fetched and nothing is saved.
            EXPECT_EQ(m_host.Journal().Operations(), (std::vector<std::string>{"ActiveDocumentType"}));
            EXPECT_EQ(meshes.Count(), 0);
        } else {
            EXPECT_EQ(result, 1) << GetExtractionError().GetString();
            EXPECT_EQ(m_host.Journal().Operations(),
                      (std::vector<std::string>{"ActiveDocumentType", "ActiveDocument", "SaveAs"}));
            EXPECT_EQ(meshes.Count(), 1);
        }
        // Whether refused or exported, the call must leave no temporary STL file behind.
        EXPECT_FALSE(test_kit::FileExists(TempStl()));
        // The counts must be back at the simulated host's own holds, so every reference that
        // extraction took has been released.
        EXPECT_EQ(m_host.ApplicationRefCount(), 1u);
        EXPECT_EQ(m_host.DocumentRefCount(), 2u);
    }
}

// The "assembly" model, saved as ASCII STL, must give two meshes, and the save must be one plain
// method call with a single BSTR argument, the temporary path.
TEST_F(ExtractionTest, SavesOnceWithOnlyThePathAndReadsEveryBody)
{
    m_host.Config().model = "assembly";
    m_host.Config().stlFormat = sehost::StlFormat::Ascii;
    ON_ClassArray<ON_Mesh> meshes;
    ASSERT_EQ(ExtractMeshes(Ref(m_host.Application()), meshes), 1) << GetExtractionError().GetString();
    EXPECT_EQ(meshes.Count(), 2);

    const sehost::JournalEntry* save = m_host.Journal().Last("SaveAs");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->flags, DISPATCH_METHOD);
    EXPECT_EQ(save->argumentCount, 1u);
    EXPECT_EQ(save->argumentTypes, (std::vector<VARTYPE>{VT_BSTR}));
    EXPECT_EQ(save->arguments, (std::vector<std::string>{TempStl()}));
}

// Type 2 is refused as a draft in the table above, yet the stale file must still be gone
// afterwards: the deletion comes before the type is even read.
TEST_F(ExtractionTest, AStaleTemporaryFileIsDeletedBeforeTheHostIsAsked)
{
    test_kit::WriteFile(TempStl(), "solid stale\nendsolid stale\n");
    m_host.Config().activeDocumentType = 2;
    ON_ClassArray<ON_Mesh> meshes;
    EXPECT_EQ(ExtractMeshes(Ref(m_host.Application()), meshes), 0);
    EXPECT_FALSE(test_kit::FileExists(TempStl()));

    // The save reports success without writing: the old file must not be read in its place.
    test_kit::WriteFile(TempStl(), "solid stale\nendsolid stale\n");
    m_host.Config().activeDocumentType = 1;
    // The save reports success but writes nothing, so reading must fail and name the file; the
    // stale content, deleted first, is never read.
    m_host.Config().saveWrites = sehost::SaveWrites::Nothing;
    EXPECT_EQ(ExtractMeshes(Ref(m_host.Application()), meshes), 0);
    EXPECT_NE(GetExtractionError().Find("TLMTemp.stl"), -1) << GetExtractionError().GetString();
}

// Each case fixes the save's result, what it writes and the model, then expects a text and whether
// the temporary file remains; for example, S_FALSE after writing keeps the file but still gives
// the save-not-done text.
TEST_F(ExtractionTest, FailuresGiveTheirTextAndLeaveTheFileAsTheTableSays)
{
    struct Case {
        const char* what;
        HRESULT saveResult;
        sehost::SaveWrites writes;
        std::string bytes;
        std::string model;
        const char* text;  // null: the reader's own text, which names the file
        bool fileLeft;
    } cases[] = {
        {"save answers S_FALSE", S_FALSE, sehost::SaveWrites::Nothing, "", "part", kSaveNotDoneText, false},
        {"save answers S_FALSE after writing", S_FALSE, sehost::SaveWrites::Model, "", "part", kSaveNotDoneText, true},
        {"malformed STL", S_OK, sehost::SaveWrites::Bytes, "solid x\nfacet normal 0 0 1\nouter loop\n", "part", nullptr,
         true},
        {"model without facets", S_OK, sehost::SaveWrites::Model, "", "empty", kNoMeshText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting each case without the file makes fileLeft depend only on what this case's save
        // wrote.
        DeleteFileA(TempStl().c_str());
        m_host.Config().saveResult = c.saveResult;
        m_host.Config().saveWrites = c.writes;
        m_host.Config().saveBytes = c.bytes;
        m_host.Config().model = c.model;
        ON_ClassArray<ON_Mesh> meshes;
        EXPECT_EQ(ExtractMeshes(Ref(m_host.Application()), meshes), 0);
        if (c.text)
            EXPECT_EQ(std::string(GetExtractionError()), c.text);
        else
            EXPECT_NE(GetExtractionError().Find("TLMTemp.stl"), -1) << GetExtractionError().GetString();
        EXPECT_EQ(test_kit::FileExists(TempStl()), c.fileLeft);
        EXPECT_EQ(m_host.ApplicationRefCount(), 1u);
    }
}

// Failures of host calls must surface as ComError carrying the host's own HRESULT, and a null
// active document, or one without IDispatch, gives E_POINTER.
TEST_F(ExtractionTest, HostFailuresRaiseComErrorsWithTheHostsResult)
{
    struct Case {
        const char* what;
        const char* failingCall;
        HRESULT failure;
        sehost::ActiveDocumentAnswer document;
        HRESULT expected;
    } cases[] = {
        {"type property fails", "ActiveDocumentType", E_FAIL, sehost::ActiveDocumentAnswer::Document, E_FAIL},
        {"active document fails", "ActiveDocument", E_ACCESSDENIED, sehost::ActiveDocumentAnswer::Document,
         E_ACCESSDENIED},
        {"save fails", "SaveAs", STG_E_MEDIUMFULL, sehost::ActiveDocumentAnswer::Document, STG_E_MEDIUMFULL},
        {"no active document", nullptr, S_OK, sehost::ActiveDocumentAnswer::Null, E_POINTER},
        {"document without IDispatch", nullptr, S_OK, sehost::ActiveDocumentAnswer::WithoutDispatch, E_POINTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host for each case keeps an injected failure from carrying over into the next
        // case.
        sehost::SimHost host;
        if (c.failingCall)
            host.Config().failures[c.failingCall] = c.failure;
        host.Config().activeDocument = c.document;
        // Seeding the text shows that a thrown COM error leaves the extraction error text as it
        // was.
        SetExtractionError("unchanged");
        ON_ClassArray<ON_Mesh> meshes;
        try {
            ExtractMeshes(Ref(host.Application()), meshes);
            ADD_FAILURE() << "no COM error raised";
        } catch (const ComError& error) {
            EXPECT_EQ(error.Result(), c.expected);
        }
        EXPECT_EQ(std::string(GetExtractionError()), "unchanged");
        EXPECT_EQ(host.ApplicationRefCount(), 1u);
        EXPECT_EQ(host.DocumentRefCount(), 2u);
    }

    ON_ClassArray<ON_Mesh> meshes;
    // With a null application the call throws, but the stale file must already have been deleted
    // by then.
    test_kit::WriteFile(TempStl(), "stale");
    EXPECT_THROW(ExtractMeshes(ComPtr<IDispatch>(), meshes), ComError);
    EXPECT_FALSE(test_kit::FileExists(TempStl()));
}

// Without temp, the path comes from GetTempPathA, whose result ends in a backslash, so the name is
// appended directly; with temp set, a backslash is put between folder and name, e.g. "C:\t" gives
// "C:\t\TLMTemp.stl".
TEST(TempStlPath, FallsBackToTheSystemTemporaryFolderWithoutTemp)
{
    const char* previous = std::getenv("temp");
    std::string saved = previous ? previous : "";
    // Both the Win32 environment and the C runtime's copy are cleared, since _putenv_s and getenv
    // work on the runtime's copy and the two can differ.
    SetEnvironmentVariableA("temp", nullptr);
    _putenv("temp=");
    char systemTemp[MAX_PATH + 1] = "";
    GetTempPathA(sizeof(systemTemp), systemTemp);
    std::string expected = std::string(systemTemp) + "TLMTemp.stl";
    EXPECT_EQ(std::string(TempStlPath()), expected);
    _putenv_s("temp", saved.c_str());
    EXPECT_EQ(std::string(TempStlPath()), saved + "\\TLMTemp.stl");
}

TEST_F(ExtractionTest, AStaleTemporaryFileThatCannotBeDeletedFailsTheExportNamingIt)
{
    test_kit::WriteFile(TempStl(), "solid stale\nendsolid stale\n");
    // Another program holds it open without sharing: it can be neither deleted nor replaced.
    HANDLE held = CreateFileA(TempStl().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ON_ClassArray<ON_Mesh> meshes;
    int result = ExtractMeshes(Ref(m_host.Application()), meshes);
    CloseHandle(held);
    EXPECT_EQ(result, 0);
    EXPECT_NE(GetExtractionError().Find(TempStl().c_str()), -1) << GetExtractionError().GetString();
    // Once the stale file cannot be removed, the host is never asked to save.
    EXPECT_EQ(m_host.Journal().CountCalls("SaveAs"), 0u);
    EXPECT_EQ(meshes.Count(), 0);
}
