// Mesh extraction and the Export command against the simulated host, with the real dialogs.
#include <gtest/gtest.h>

#include <windows.h>
#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/ComError.h"
#include "export/ExportCommand.h"
#include "export/MeshExtraction.h"
#include "product/ProductIdentity.h"
#include "tests/kit/import_hook.h"
#include "tests/kit/scripted_user.h"
#include "tests/kit/test_support.h"
#include "tools/sehost/sim_host.h"

namespace {

using wintest::Interaction;

// Wraps the host's dispatch pointer for the calls under test.
ComPtr<IDispatch> Ref(IDispatch* object)
{
    return ComPtr<IDispatch>(object);
}

constexpr char kDraftText[] = "A draft document does not contain mesh data";
constexpr char kOtherKindText[] = "This kind of document does not contain mesh data";
constexpr char kSaveNotDoneText[] = "Unable to extract mesh data from document";
constexpr char kNoMeshText[] = "Unable to extract mesh data from model";
constexpr char kTitle[] = "Pelorin for Solid Edge 20 version 1.0";

// The host calls a successful Export command makes, in this order.
const std::vector<std::string> kExportCalls = {"Version", "ActiveDocumentType", "ActiveDocument", "SaveAs"};

// Points "temp" at a fresh folder for the test, so the temporary STL file can be watched.
class ExtractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous value is kept so TearDown can restore it. An unset variable is kept as an
        // empty string.
        const char* previous = std::getenv("temp");
        m_previousTemp = previous ? previous : "";
        // Points the temporary folder at a fresh scratch directory, so the STL file the host
        // writes there can be checked for existence.
        _putenv_s("temp", m_temp.path().c_str());
    }
    // Restores the variable so later tests see the earlier temporary folder.
    void TearDown() override { _putenv_s("temp", m_previousTemp.c_str()); }

    std::string TempStl() const { return m_temp.File("TLMTemp.stl"); }

    // m_temp receives the temporary STL file, and m_out receives the files chosen in the save
    // dialog.
    test_support::ScratchDir m_temp;
    test_support::ScratchDir m_out;
    sehost::SimHost m_host;

private:
    std::string m_previousTemp;
};

// Returns the names of plain files only, so "." and ".." and subfolders are skipped. It returns an
// empty list when the folder cannot be searched.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

DWORD WINAPI NoTemporaryFolder(DWORD, LPWSTR)
{
    // Acts like a failing GetTempPathW: it returns 0 and sets a last error.
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
}

BOOL WINAPI SaveDialogNotCreated(LPOPENFILENAMEW)
{
    return FALSE;
}

DWORD WINAPI SaveDialogError()
{
    // A nonzero extended error, so the FALSE from the dialog is a failure rather than a cancel.
    return CDERR_INITIALIZATION;
}

bool Is3dmFile(const std::string& path)
{
    // Checks the written file starts with the 3DM header text; rfind at position 0 works as a
    // starts-with test.
    return test_support::FileExists(path) && test_support::ReadFile(path).rfind("3D Geometry File Format ", 0) == 0;
}

}  // namespace

TEST_F(ExtractionTest, DocumentTypesDecideWhetherTheHostSaves)
{
    struct Case {
        int type;
        // Types 1, 8, 3, 10, 4, 9 and 6 are exported. Type 2 gets the draft refusal, and every
        // other value, including -1 and 100, gets the other-kind refusal.
        const char* refusal;  // null: exported
    } cases[] = {
        {1, nullptr},        {8, nullptr},         {3, nullptr},         {10, nullptr},         {4, nullptr},
        {9, nullptr},        {6, nullptr},         {2, kDraftText},      {0, kOtherKindText},   {5, kOtherKindText},
        {7, kOtherKindText}, {11, kOtherKindText}, {-1, kOtherKindText}, {100, kOtherKindText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Cleared per case so each journal shows only this extraction's host calls.
        m_host.Journal().Clear();
        m_host.Config().activeDocumentType = c.type;
        ON_ClassArray<ON_Mesh> meshes;
        int result = ExtractMeshes(Ref(m_host.Application()), meshes);
        if (c.refusal) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(std::string(GetExtractionError()), c.refusal);
            // A refused type stops after the type query, before the document is fetched or saved.
            EXPECT_EQ(m_host.Journal().Operations(), (std::vector<std::string>{"ActiveDocumentType"}));
            EXPECT_EQ(meshes.Count(), 0);
        } else {
            EXPECT_EQ(result, 1) << GetExtractionError().GetString();
            EXPECT_EQ(m_host.Journal().Operations(),
                      (std::vector<std::string>{"ActiveDocumentType", "ActiveDocument", "SaveAs"}));
            EXPECT_EQ(meshes.Count(), 1);
        }
        // The temporary file is gone after both outcomes.
        EXPECT_FALSE(test_support::FileExists(TempStl()));
        EXPECT_EQ(m_host.ApplicationRefCount(), 1u);
        // Reference counts are back where they were after every case, so each extraction released
        // what it took.
        EXPECT_EQ(m_host.DocumentRefCount(), 2u);
    }
}

TEST_F(ExtractionTest, SavesOnceWithOnlyThePathAndReadsEveryBody)
{
    m_host.Config().model = "assembly";
    m_host.Config().stlFormat = sehost::StlFormat::Ascii;
    ON_ClassArray<ON_Mesh> meshes;
    ASSERT_EQ(ExtractMeshes(Ref(m_host.Application()), meshes), 1) << GetExtractionError().GetString();
    // The assembly model gives one mesh per body, here 2.
    EXPECT_EQ(meshes.Count(), 2);

    const sehost::JournalEntry* save = m_host.Journal().Last("SaveAs");
    ASSERT_NE(save, nullptr);
    // SaveAs is invoked as a method with exactly one BSTR argument, the temporary path.
    EXPECT_EQ(save->flags, DISPATCH_METHOD);
    EXPECT_EQ(save->argumentCount, 1u);
    EXPECT_EQ(save->argumentTypes, (std::vector<VARTYPE>{VT_BSTR}));
    EXPECT_EQ(save->arguments, (std::vector<std::string>{TempStl()}));
}

TEST_F(ExtractionTest, AStaleTemporaryFileIsDeletedBeforeTheHostIsAsked)
{
    test_support::WriteFile(TempStl(), "solid stale\nendsolid stale\n");
    // Type 2 is refused, yet the stale file is deleted, so the deletion comes before the type
    // check.
    m_host.Config().activeDocumentType = 2;
    ON_ClassArray<ON_Mesh> meshes;
    EXPECT_EQ(ExtractMeshes(Ref(m_host.Application()), meshes), 0);
    EXPECT_FALSE(test_support::FileExists(TempStl()));

    // The save reports success without writing: the old file must not be read in its place.
    test_support::WriteFile(TempStl(), "solid stale\nendsolid stale\n");
    m_host.Config().activeDocumentType = 1;
    m_host.Config().saveWrites = sehost::SaveWrites::Nothing;
    EXPECT_EQ(ExtractMeshes(Ref(m_host.Application()), meshes), 0);
    // Since the stale file was removed, the reader finds no file and its error names the temporary
    // file.
    EXPECT_NE(GetExtractionError().Find("TLMTemp.stl"), -1) << GetExtractionError().GetString();
}

TEST_F(ExtractionTest, FailuresGiveTheirTextAndLeaveTheFileAsTheTableSays)
{
    struct Case {
        const char* what;
        HRESULT saveResult;
        sehost::SaveWrites writes;
        std::string bytes;
        std::string model;
        // A null text means the reader's own error, which is checked only for naming the temporary
        // file.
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
        // Deleted before each case, so fileLeft reflects only this case's run.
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
        EXPECT_EQ(test_support::FileExists(TempStl()), c.fileLeft);
        EXPECT_EQ(m_host.ApplicationRefCount(), 1u);
    }
}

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
        // A fresh host per case keeps failure settings from leaking into later cases.
        sehost::SimHost host;
        if (c.failingCall)
            host.Config().failures[c.failingCall] = c.failure;
        host.Config().activeDocument = c.document;
        // Set beforehand to show that the COM error path leaves the extraction text untouched.
        SetExtractionError("unchanged");
        ON_ClassArray<ON_Mesh> meshes;
        try {
            ExtractMeshes(Ref(host.Application()), meshes);
            // Reached only if ExtractMeshes returned instead of throwing.
            ADD_FAILURE() << "no COM error raised";
        } catch (const ComError& error) {
            EXPECT_EQ(error.Result(), c.expected);
        }
        EXPECT_EQ(std::string(GetExtractionError()), "unchanged");
        EXPECT_EQ(host.ApplicationRefCount(), 1u);
        EXPECT_EQ(host.DocumentRefCount(), 2u);
    }

    ON_ClassArray<ON_Mesh> meshes;
    test_support::WriteFile(TempStl(), "stale");
    // A null application also raises a ComError, and the stale file is still deleted, so the
    // deletion precedes the first host call.
    EXPECT_THROW(ExtractMeshes(ComPtr<IDispatch>(), meshes), ComError);
    EXPECT_FALSE(test_support::FileExists(TempStl()));
}

TEST(TempStlPath, FallsBackToTheSystemTemporaryFolderWithoutTemp)
{
    const char* previous = std::getenv("temp");
    std::string saved = previous ? previous : "";
    // Both the process environment and the C runtime's copy are cleared, because getenv reads the
    // runtime's copy.
    SetEnvironmentVariableA("temp", nullptr);
    _putenv("temp=");
    char systemTemp[MAX_PATH + 1] = "";
    // GetTempPathA returns a path ending in a backslash, so the file name is appended directly.
    GetTempPathA(sizeof(systemTemp), systemTemp);
    std::string expected = std::string(systemTemp) + "TLMTemp.stl";
    EXPECT_EQ(std::string(TempStlPath()), expected);
    _putenv_s("temp", saved.c_str());
    // With temp set, a separator is inserted: "X" gives "X\TLMTemp.stl".
    EXPECT_EQ(std::string(TempStlPath()), saved + "\\TLMTemp.stl");
}

TEST_F(ExtractionTest, ExportWritesTheChosenFileAndShowsNothing)
{
    wintest::ScriptedUser user;
    // The name has no extension, so the dialog adds the default ".3dm".
    user.Expect(Interaction::SaveAs(m_out.File("model")));
    OnExportCommand(Ref(m_host.Application()));
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].kind, wintest::DialogKind::SaveDialog);
    EXPECT_NE(user.Seen()[0].fileType.find("Rhino/OpenNURBS Files (*.3dm)"), std::string::npos);
    EXPECT_TRUE(Is3dmFile(m_out.File("model.3dm")));  // the dialog appended the extension
    EXPECT_FALSE(test_support::FileExists(TempStl()));
    EXPECT_EQ(m_host.Journal().Operations(), kExportCalls);
    // ProductTitle is set during the command from the host, which is why kTitle matches without a
    // SetUp call.
    EXPECT_STREQ(ProductTitle, kTitle);
    EXPECT_EQ(m_host.ApplicationRefCount(), 1u);
}

TEST_F(ExtractionTest, CancellingTheDialogWritesNothingAndSaysNothing)
{
    wintest::ScriptedUser user;
    user.Expect(Interaction::Cancel());
    // A cancel returns 0, and only the dialog itself was seen.
    EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 0);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    EXPECT_EQ(user.Seen().size(), 1u);
    EXPECT_TRUE(FilesIn(m_out.path()).empty());
    EXPECT_FALSE(test_support::FileExists(TempStl()));
}

TEST_F(ExtractionTest, AnExistingFileIsReplacedAfterTheOverwritePrompt)
{
    std::string target = m_out.File("existing.3dm");
    test_support::WriteFile(target, "old content");
    wintest::ScriptedUser user;
    user.Expect(Interaction::SaveAs(target)).Expect(Interaction::Message(IDYES));
    // A return of 1 after a Yes to the prompt means the existing file was replaced.
    EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 1);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    EXPECT_TRUE(Is3dmFile(target));
}

TEST_F(ExtractionTest, AWriterFailureShowsItsTextOnce)
{
    // A file held open without sharing cannot be replaced.
    std::string target = m_out.File("locked.3dm");
    test_support::WriteFile(target, "old content");
    HANDLE locked = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    // Built here because this fixture does not build the title, and the caption check depends on
    // it.
    BuildProductIdentity(Ref(m_host.Application()));

    wintest::ScriptedUser user;
    user.Expect(Interaction::SaveAs(target)).Expect(Interaction::Message(IDYES)).Expect(Interaction::Message(IDOK));
    EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 0);
    CloseHandle(locked);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    ASSERT_EQ(user.Seen().size(), 3u);
    const wintest::SeenDialog& message = user.Seen()[2];
    EXPECT_EQ(message.caption, kTitle);
    // The writer's message names the target file.
    EXPECT_NE(message.text.find("locked.3dm"), std::string::npos) << message.text;
    EXPECT_EQ(message.icon, UINT(MB_ICONEXCLAMATION));
    EXPECT_EQ(test_support::ReadFile(target), "old content");
}

TEST_F(ExtractionTest, EachExtractionFailureIsOneMessageWithoutADialog)
{
    struct Case {
        const char* what;
        int type;
        HRESULT saveResult;
        std::string model;
        const char* text;
    } cases[] = {
        {"draft", 2, S_OK, "part", kDraftText},
        {"other kind", 5, S_OK, "part", kOtherKindText},
        {"save not done", 1, S_FALSE, "part", kSaveNotDoneText},
        {"no mesh", 1, S_OK, "empty", kNoMeshText},
    };
    // Each failure ends the command before the save dialog, with a single OK message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_host.Config().activeDocumentType = c.type;
        m_host.Config().saveResult = c.saveResult;
        m_host.Config().model = c.model;
        wintest::ScriptedUser user;
        user.Expect(Interaction::Message(IDOK));
        OnExportCommand(Ref(m_host.Application()));
        ASSERT_TRUE(user.Satisfied()) << user.Report();
        ASSERT_EQ(user.Seen().size(), 1u);
        EXPECT_EQ(user.Seen()[0].text, c.text);
        EXPECT_EQ(user.Seen()[0].caption, kTitle);
        EXPECT_EQ(user.Seen()[0].icon, UINT(MB_ICONEXCLAMATION));
        EXPECT_EQ(user.Seen()[0].buttons, (std::vector<int>{IDOK}));
        EXPECT_EQ(m_host.ApplicationRefCount(), 1u);
    }
}

TEST_F(ExtractionTest, AFailingHostCallIsContainedInTheCommand)
{
    struct Case {
        HRESULT failure;
        const char* code;        // in the message
        const char* hostReason;  // in the message too, or null
    } cases[] = {
        {E_OUTOFMEMORY, "0x8007000E", nullptr},
        {DISP_E_EXCEPTION, "0x80004005", sehost::kHostExceptionDescription},  // the EXCEPINFO's scode and text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        sehost::SimHost host;
        // Only SaveAs fails, so the message has to name that step and the code.
        host.Config().failures["SaveAs"] = c.failure;
        wintest::ScriptedUser user;
        user.Expect(Interaction::Message(IDOK));
        OnExportCommand(Ref(host.Application()));
        ASSERT_TRUE(user.Satisfied()) << user.Report();
        const std::string& text = user.Seen()[0].text;
        EXPECT_EQ(user.Seen()[0].caption, kTitle);
        EXPECT_NE(text.find("saving the document as STL"), std::string::npos) << text;
        EXPECT_NE(text.find(c.code), std::string::npos) << text;
        if (c.hostReason) {
            EXPECT_NE(text.find(c.hostReason), std::string::npos) << text;
        }
        EXPECT_EQ(host.ApplicationRefCount(), 1u);
        EXPECT_EQ(host.DocumentRefCount(), 2u);
    }
}

TEST_F(ExtractionTest, WithoutATemporaryFolderExportSaysSoAndTheHostSavesNothing)
{
    // With temp cleared and GetTempPathW failing, there is no temporary folder at all.
    _putenv("temp=");
    wintest::ImportInterception tempPath(GetModuleHandleA(nullptr), "kernel32.dll", "GetTempPathW",
                                         reinterpret_cast<void*>(&NoTemporaryFolder));
    ASSERT_TRUE(tempPath.Active());
    EXPECT_EQ(std::string(TempStlPath()), "");

    wintest::ScriptedUser user;
    user.Expect(Interaction::Message(IDOK));
    OnExportCommand(Ref(m_host.Application()));
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    EXPECT_NE(user.Seen()[0].text.find("no temporary folder"), std::string::npos) << user.Seen()[0].text;
    // The command stops before asking the host to save.
    EXPECT_EQ(m_host.Journal().CountCalls("SaveAs"), 0u);
}

TEST_F(ExtractionTest, AStaleTemporaryFileThatCannotBeDeletedFailsTheExportNamingIt)
{
    test_support::WriteFile(TempStl(), "solid stale\nendsolid stale\n");
    // Another program holds it open without sharing: it can be neither deleted nor replaced.
    HANDLE held = CreateFileA(TempStl().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ON_ClassArray<ON_Mesh> meshes;
    int result = ExtractMeshes(Ref(m_host.Application()), meshes);
    CloseHandle(held);
    EXPECT_EQ(result, 0);
    EXPECT_NE(GetExtractionError().Find(TempStl().c_str()), -1) << GetExtractionError().GetString();
    // The failed deletion ends extraction before the host is asked to save.
    EXPECT_EQ(m_host.Journal().CountCalls("SaveAs"), 0u);
    EXPECT_EQ(meshes.Count(), 0);
}

TEST_F(ExtractionTest, ASaveDialogThatCannotBeShownIsOneMessageNotACancel)
{
    HMODULE self = GetModuleHandleA(nullptr);
    wintest::ImportInterception dialog(self, "comdlg32.dll", "GetSaveFileNameW",
                                       reinterpret_cast<void*>(&SaveDialogNotCreated));
    wintest::ImportInterception error(self, "comdlg32.dll", "CommDlgExtendedError",
                                      reinterpret_cast<void*>(&SaveDialogError));
    // FALSE with a nonzero extended error must produce a message rather than pass as a silent
    // cancel.
    ASSERT_TRUE(dialog.Active() && error.Active());
    wintest::ScriptedUser user;
    user.Expect(Interaction::Message(IDOK));
    OnExportCommand(Ref(m_host.Application()));
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].caption, kTitle);
    EXPECT_NE(user.Seen()[0].text.find("save dialog could not be shown"), std::string::npos) << user.Seen()[0].text;
    EXPECT_TRUE(FilesIn(m_out.path()).empty());
}

TEST_F(ExtractionTest, MessagesAreOwnedByTheActiveWindow)
{
    HWND frame = CreateWindowExA(0, "STATIC", "host frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(frame, nullptr);
    // The frame made active here is expected to own the refusal message.
    SetActiveWindow(frame);
    m_host.Config().activeDocumentType = 2;
    wintest::ScriptedUser user;
    user.Expect(Interaction::Message(IDOK));
    OnExportCommand(Ref(m_host.Application()));
    // Destroyed only after the command returns, so the window exists while the message box is
    // shown.
    DestroyWindow(frame);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    EXPECT_EQ(user.Seen()[0].owner, frame);
}

namespace {

// Every cursor the code under test sets, with what had happened by then: the host's calls and
// the dialogs the user had seen.
struct CursorChange {
    HCURSOR cursor;
    HCURSOR previous;  // what showed before: a closed dialog may leave another cursor than the arrow
    bool hostHadSaved;
    // Number of dialogs the scripted user had seen when the cursor was set.
    std::size_t dialogsSeen;
};

struct CursorRecorder {
    std::vector<CursorChange> changes;
    // The host and user are read at each SetCursor to capture what had happened by then, and
    // setCursor holds the real function.
    const sehost::SimHost* host = nullptr;
    const wintest::ScriptedUser* user = nullptr;
    HCURSOR(WINAPI* setCursor)(HCURSOR) = nullptr;
};
// Global because the SetCursor hook receives no context.
CursorRecorder g_cursors;

HCURSOR WINAPI RecordSetCursor(HCURSOR cursor)
{
    // The journal is read before forwarding the call, so the record shows the state at the moment
    // the cursor changed.
    const std::vector<std::string> calls = g_cursors.host->Journal().Operations();
    // Forwarded to the real SetCursor, so the screen still changes and the cursor shown before is
    // known.
    const HCURSOR previous = g_cursors.setCursor(cursor);
    g_cursors.changes.push_back(
        {cursor, previous, std::count(calls.begin(), calls.end(), "SaveAs") > 0, g_cursors.user->Seen().size()});
    return previous;
}

// Records the cursors that the test program's own code (the add-in's logic linked in) sets.
class CursorWatch {
public:
    CursorWatch(const sehost::SimHost& host, const wintest::ScriptedUser& user)
        : m_arrow(ShowArrow()), m_interception(GetModuleHandleA(nullptr), "user32.dll", "SetCursor",
                                               reinterpret_cast<void*>(&RecordSetCursor))
    {
        // Resets the recorded changes and stores the real SetCursor. m_arrow is declared before
        // m_interception, so the arrow is set before the hook exists and is not recorded.
        g_cursors =
            CursorRecorder{{}, &host, &user, reinterpret_cast<HCURSOR(WINAPI*)(HCURSOR)>(m_interception.Original())};
    }
    // Clears the stored host and user pointers, which would otherwise outlive the objects they
    // point to.
    ~CursorWatch() { g_cursors = CursorRecorder{}; }

    bool Active() const { return m_interception.Active(); }
    HCURSOR Arrow() const { return m_arrow; }
    // Shared system cursors load as the same handle each time, so handles can be compared
    // directly.
    static HCURSOR Wait() { return LoadCursor(nullptr, IDC_WAIT); }

private:
    // Set before the interception, so that only the code under test is recorded.
    static HCURSOR ShowArrow()
    {
        const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
        SetCursor(arrow);
        return arrow;
    }

    HCURSOR m_arrow;
    wintest::ImportInterception m_interception;
};

std::string Describe(const std::vector<CursorChange>& changes, HCURSOR wait)
{
    std::string text;
    // Gives one line per change for failure output, for example "wait before the save, 0 dialog(s)
    // seen".
    for (const CursorChange& change : changes)
        text += std::string(change.cursor == wait ? "wait" : "other") + (change.hostHadSaved ? " after" : " before") +
                " the save, " + std::to_string(change.dialogsSeen) + " dialog(s) seen\n";
    return text;
}

}  // namespace

TEST_F(ExtractionTest, TheWaitCursorShowsWhileSavingReadingAndWritingButNotInTheDialog)
{
    wintest::ScriptedUser user;
    user.Expect(Interaction::SaveAs(m_out.File("model")));
    CursorWatch watch(m_host, user);
    ASSERT_TRUE(watch.Active());
    OnExportCommand(Ref(m_host.Application()));
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    ASSERT_TRUE(Is3dmFile(m_out.File("model.3dm")));

    const std::vector<CursorChange>& changes = g_cursors.changes;
    // Two busy spells, each a wait cursor followed by a restore.
    ASSERT_EQ(changes.size(), 4u) << Describe(changes, watch.Wait());
    // Busy from before the host's save through the reading, the arrow back for the dialog ...
    EXPECT_EQ(changes[0].cursor, watch.Wait());
    EXPECT_FALSE(changes[0].hostHadSaved);
    // The first restore puts back the arrow that showed before the wait, after the save and before
    // the dialog opens.
    EXPECT_EQ(changes[1].cursor, watch.Arrow());
    EXPECT_TRUE(changes[1].hostHadSaved);
    EXPECT_EQ(changes[1].dialogsSeen, 0u);
    // ... and busy again once the dialog has closed, while the file is written.
    EXPECT_EQ(changes[2].cursor, watch.Wait());
    EXPECT_EQ(changes[2].dialogsSeen, 1u);
    // The last restore puts back what showed before the second wait, which the closed dialog may
    // have left as a cursor other than the arrow.
    EXPECT_EQ(changes[3].cursor, changes[2].previous);
    EXPECT_NE(changes[3].cursor, watch.Wait());
    EXPECT_EQ(GetCursor(), changes[2].previous);
}

TEST_F(ExtractionTest, TheCursorBeforeIsBackBeforeAnyMessage)
{
    const std::string locked = m_out.File("locked.3dm");
    // Created once; it is locked anew in every case, but only the writer case reaches it.
    test_support::WriteFile(locked, "old content");
    struct Case {
        const char* what;
        void (*setUp)(sehost::HostConfig&);
        std::vector<Interaction> script;
        std::size_t busySpells;
        // A busy spell is one wait followed by a restore. The count of dialogs checks that the
        // final restore came after those dialogs and before the message.
        std::size_t dialogsBeforeLastRestore;  // the message comes after it
    } cases[] = {
        {"the reader fails",
         [](sehost::HostConfig& config) {
             config.saveWrites = sehost::SaveWrites::Bytes;
             // The STL stops mid-facet, so reading fails after the host's save.
             config.saveBytes = "solid x\nfacet normal 0 0 1\n";
         },
         {Interaction::Message(IDOK)},
         1,
         0},
        {"the host's save fails",
         [](sehost::HostConfig& config) { config.failures["SaveAs"] = E_FAIL; },
         {Interaction::Message(IDOK)},
         1,
         0},
        {"the writer fails",
         [](sehost::HostConfig&) {},
         {Interaction::SaveAs(locked), Interaction::Message(IDYES), Interaction::Message(IDOK)},
         2,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sehost::SimHost host;
        c.setUp(host.Config());
        // A file held open without sharing cannot be replaced.
        HANDLE held = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        wintest::ScriptedUser user;
        for (const Interaction& step : c.script)
            user.Expect(step);
        {
            CursorWatch watch(host, user);
            ASSERT_TRUE(watch.Active());
            OnExportCommand(Ref(host.Application()));
            CloseHandle(held);
            ASSERT_TRUE(user.Satisfied()) << user.Report();

            const std::vector<CursorChange>& changes = g_cursors.changes;
            // Each busy spell gives exactly two changes.
            ASSERT_EQ(changes.size(), 2 * c.busySpells) << Describe(changes, watch.Wait());
            for (std::size_t i = 0; i < changes.size(); ++i)
                EXPECT_EQ(changes[i].cursor, i % 2 ? changes[i - 1].previous : watch.Wait()) << i;
            EXPECT_EQ(changes[0].previous, watch.Arrow());
            EXPECT_EQ(changes.back().dialogsSeen, c.dialogsBeforeLastRestore);
            // The cursor left showing is the last one restored.
            EXPECT_EQ(GetCursor(), changes.back().cursor);
        }
    }
}
