// The Export command against the simulated host, with the real dialogs: the save dialog, the
// overwrite question, the messages and the cursor.
#include <gtest/gtest.h>

#include <windows.h>
#include <cderr.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "export/ExportCommand.h"
#include "export/MeshExtraction.h"
#include "product/ProductIdentity.h"
#include "tests/kit/cursor_recorder.h"
#include "tests/kit/files.h"
#include "tests/kit/import_hook.h"
#include "tests/kit/scripted_user.h"
#include "tests/win/extraction_fixture.h"
#include "tools/sehost/sim_host.h"

using namespace extraction_test;

namespace {

using test_kit::Interaction;

// Must equal `ProductTitle`; every message and dialog caption below is compared with it.
constexpr char kTitle[] = "Pelorin for Solid Edge 20 version 1.0";

// The host calls of a successful export, in this order.
const std::vector<std::string> kExportCalls = {"Version", "ActiveDocumentType", "ActiveDocument", "SaveAs"};

// Lists plain file names only; `.`, `..` and subfolders are skipped. A folder that cannot be
// searched yields an empty list.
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

// Installed in place of `GetTempPathW`. It fails the way the API does, returning 0 with the last
// error set.
DWORD WINAPI NoTemporaryFolder(DWORD, LPWSTR)
{
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
}

// Installed in place of `GetSaveFileNameW`. Returning `FALSE` together with a nonzero
// `CommDlgExtendedError` means failure; a cancel would give 0 there.
BOOL WINAPI SaveDialogNotCreated(LPOPENFILENAMEW)
{
    return FALSE;
}

DWORD WINAPI SaveDialogError()
{
    return CDERR_INITIALIZATION;
}

// The file must exist and begin with the 3DM header text; `rfind(..., 0) == 0` is a starts-with
// check.
bool Is3dmFile(const std::string& path)
{
    return test_kit::FileExists(path) && test_kit::ReadFile(path).rfind("3D Geometry File Format ", 0) == 0;
}

}  // namespace
// Only the save dialog is seen, and the temporary STL is gone afterwards. The Application count of
// 1 shows the command kept no reference.
TEST_F(ExtractionTest, ExportWritesTheChosenFileAndShowsNothing)
{
    test_kit::ScriptedUser user;
    user.Expect(Interaction::SaveAs(m_out.File("model")));
    OnExportCommand(Ref(m_host.Application()));
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].kind, test_kit::DialogKind::SaveDialog);
    EXPECT_NE(user.Seen()[0].fileType.find("Rhino/OpenNURBS Files (*.3dm)"), std::string::npos);
    EXPECT_TRUE(Is3dmFile(m_out.File("model.3dm")));  // the dialog appended the extension
    EXPECT_FALSE(test_kit::FileExists(TempStl()));
    EXPECT_EQ(m_host.Journal().Operations(), kExportCalls);
    EXPECT_STREQ(ProductTitle, kTitle);
    EXPECT_EQ(m_host.ApplicationRefCount(), 1u);
}

TEST_F(ExtractionTest, CancellingTheDialogWritesNothingAndSaysNothing)
{
    test_kit::ScriptedUser user;
    user.Expect(Interaction::Cancel());
    // `ExportActiveDocument` returns 0 when cancelled and 1 once a file is written (see 512).
    EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 0);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    EXPECT_EQ(user.Seen().size(), 1u);
    EXPECT_TRUE(FilesIn(m_out.path()).empty());
    EXPECT_FALSE(test_kit::FileExists(TempStl()));
}

TEST_F(ExtractionTest, AnExistingFileIsReplacedAfterTheOverwritePrompt)
{
    std::string target = m_out.File("existing.3dm");
    test_kit::WriteFile(target, "old content");
    test_kit::ScriptedUser user;
    // The file exists, so the overwrite question follows the save dialog; IDYES lets the
    // replacement go ahead.
    user.Expect(Interaction::SaveAs(target)).Expect(Interaction::Message(IDYES));
    EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 1);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    EXPECT_TRUE(Is3dmFile(target));
}

TEST_F(ExtractionTest, AWriterFailureShowsItsTextOnce)
{
    // A file held open without sharing cannot be replaced.
    std::string target = m_out.File("locked.3dm");
    test_kit::WriteFile(target, "old content");
    // Share mode 0 makes the writer's attempt to replace the file fail.
    HANDLE locked = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    BuildProductIdentity(Ref(m_host.Application()));

    test_kit::ScriptedUser user;
    // Save dialog, overwrite yes, then the failure message. Its text is expected at index 2.
    user.Expect(Interaction::SaveAs(target)).Expect(Interaction::Message(IDYES)).Expect(Interaction::Message(IDOK));
    EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 0);
    // Closed right after the call, before any `ASSERT` could return early and leave the file
    // locked.
    CloseHandle(locked);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    ASSERT_EQ(user.Seen().size(), 3u);
    const test_kit::SeenDialog& message = user.Seen()[2];
    EXPECT_EQ(message.caption, kTitle);
    EXPECT_NE(message.text.find("locked.3dm"), std::string::npos) << message.text;
    EXPECT_EQ(message.icon, UINT(MB_ICONEXCLAMATION));
    // A failed write leaves the old file untouched.
    EXPECT_EQ(test_kit::ReadFile(target), "old content");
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
    // The shared host is reconfigured for each case. Each failure must produce one OK-only
    // exclamation message and no save dialog.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_host.Config().activeDocumentType = c.type;
        m_host.Config().saveResult = c.saveResult;
        m_host.Config().model = c.model;
        test_kit::ScriptedUser user;
        user.Expect(Interaction::Message(IDOK));
        OnExportCommand(Ref(m_host.Application()));
        ASSERT_TRUE(user.Satisfied()) << user.Report();
        ASSERT_EQ(user.Seen().size(), 1u);
        EXPECT_EQ(user.Seen()[0].text, c.text);
        EXPECT_EQ(user.Seen()[0].caption, kTitle);
        EXPECT_EQ(user.Seen()[0].icon, UINT(MB_ICONEXCLAMATION));
        EXPECT_EQ(user.Seen()[0].buttons, (std::vector<int>{IDOK}));
        // Each failure path releases the Application reference it took.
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
        // A fresh host per case, so one case's `failures` map does not carry into the next.
        sehost::SimHost host;
        host.Config().failures["SaveAs"] = c.failure;
        test_kit::ScriptedUser user;
        user.Expect(Interaction::Message(IDOK));
        OnExportCommand(Ref(host.Application()));
        ASSERT_TRUE(user.Satisfied()) << user.Report();
        const std::string& text = user.Seen()[0].text;
        EXPECT_EQ(user.Seen()[0].caption, kTitle);
        // The message names the failed step and the HRESULT in hex.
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
    // `GetTempPathW` is hooked in the test program's own imports, where the add-in logic is linked
    // in. `TempStlPath()` therefore yields an empty string.
    _putenv("temp=");
    test_kit::ImportInterception tempPath(GetModuleHandleA(nullptr), "kernel32.dll", "GetTempPathW",
                                          reinterpret_cast<void*>(&NoTemporaryFolder));
    ASSERT_TRUE(tempPath.Active());
    EXPECT_EQ(std::string(TempStlPath()), "");

    test_kit::ScriptedUser user;
    user.Expect(Interaction::Message(IDOK));
    OnExportCommand(Ref(m_host.Application()));
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    EXPECT_NE(user.Seen()[0].text.find("no temporary folder"), std::string::npos) << user.Seen()[0].text;
    // The missing temporary folder is caught before the host is asked to save.
    EXPECT_EQ(m_host.Journal().CountCalls("SaveAs"), 0u);
}

TEST_F(ExtractionTest, ASaveDialogThatCannotBeShownIsOneMessageNotACancel)
{
    // Both hooks go in the test program's import table for comdlg32.dll. A nonzero extended error
    // marks this as a failure, which must not be treated as a cancel.
    HMODULE self = GetModuleHandleA(nullptr);
    test_kit::ImportInterception dialog(self, "comdlg32.dll", "GetSaveFileNameW",
                                        reinterpret_cast<void*>(&SaveDialogNotCreated));
    test_kit::ImportInterception error(self, "comdlg32.dll", "CommDlgExtendedError",
                                       reinterpret_cast<void*>(&SaveDialogError));
    ASSERT_TRUE(dialog.Active() && error.Active());
    test_kit::ScriptedUser user;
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
    // A visible window made active, so the message's owner can be checked against it.
    HWND frame = CreateWindowExA(0, "STATIC", "host frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(frame, nullptr);
    SetActiveWindow(frame);
    // Type 2 is the draft case from the failure table: one message and no dialog.
    m_host.Config().activeDocumentType = 2;
    test_kit::ScriptedUser user;
    user.Expect(Interaction::Message(IDOK));
    OnExportCommand(Ref(m_host.Application()));
    // Destroyed before the asserts, so a failed assert cannot leave it open.
    DestroyWindow(frame);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    EXPECT_EQ(user.Seen()[0].owner, frame);
}

namespace {

// What had happened when the code under test set a cursor: the host's save, the dialogs seen.
struct Moment {
    // Whether `SaveAs` had been called, and how many dialogs the user had seen, at the moment the
    // cursor was set.
    bool hostHadSaved = false;
    std::size_t dialogsSeen = 0;
};
using CursorRecorder = test_kit::CursorRecorder<Moment>;
using CursorChange = test_kit::CursorChange<Moment>;

// Records the cursors that the test program's own code (the add-in's logic linked in) sets.
CursorRecorder WatchCursors(const sehost::SimHost& host, const test_kit::ScriptedUser& user)
{
    // The lambda keeps references, so `host` and `user` must outlive the recorder. In the tests
    // both are declared before it in the same or an outer scope.
    return CursorRecorder(GetModuleHandleA(nullptr), [&host, &user] {
        return Moment{host.Journal().CountCalls("SaveAs") > 0, user.Seen().size()};
    });
}

// One line per cursor change, shown when a count check fails.
std::string Describe(const std::vector<CursorChange>& changes)
{
    std::string text;
    for (const CursorChange& change : changes)
        text += std::string(change.cursor == test_kit::WaitCursor() ? "wait" : "other") +
                (change.moment.hostHadSaved ? " after" : " before") + " the save, " +
                std::to_string(change.moment.dialogsSeen) + " dialog(s) seen\n";
    return text;
}

}  // namespace

TEST_F(ExtractionTest, TheWaitCursorShowsWhileSavingReadingAndWritingButNotInTheDialog)
{
    test_kit::ScriptedUser user;
    user.Expect(Interaction::SaveAs(m_out.File("model")));
    const CursorRecorder cursors = WatchCursors(m_host, user);
    ASSERT_TRUE(cursors.Active());
    OnExportCommand(Ref(m_host.Application()));
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    ASSERT_TRUE(Is3dmFile(m_out.File("model.3dm")));

    const std::vector<CursorChange>& changes = cursors.Changes();
    // Two busy spells, each a set followed by a restore.
    ASSERT_EQ(changes.size(), 4u) << Describe(changes);
    // Busy from before the host's save through the reading, the arrow back for the dialog ...
    EXPECT_EQ(changes[0].cursor, test_kit::WaitCursor());
    EXPECT_FALSE(changes[0].moment.hostHadSaved);
    EXPECT_EQ(changes[1].cursor, cursors.Arrow());
    EXPECT_TRUE(changes[1].moment.hostHadSaved);
    EXPECT_EQ(changes[1].moment.dialogsSeen, 0u);
    // ... and busy again once the dialog has closed, while the file is written.
    EXPECT_EQ(changes[2].cursor, test_kit::WaitCursor());
    EXPECT_EQ(changes[2].moment.dialogsSeen, 1u);
    // The final restore puts back the cursor that the second wait cursor replaced; 703 checks it
    // is still current afterwards.
    EXPECT_EQ(changes[3].cursor, changes[2].previous);
    EXPECT_NE(changes[3].cursor, test_kit::WaitCursor());
    EXPECT_EQ(GetCursor(), changes[2].previous);
}

TEST_F(ExtractionTest, TheCursorBeforeIsBackBeforeAnyMessage)
{
    // Shared by all three cases. Only the writer case reaches it; the others fail before the save
    // dialog.
    const std::string locked = m_out.File("locked.3dm");
    test_kit::WriteFile(locked, "old content");
    struct Case {
        const char* what;
        void (*setUp)(sehost::HostConfig&);
        std::vector<Interaction> script;
        std::size_t busySpells;
        std::size_t dialogsBeforeLastRestore;  // the message comes after it
    } cases[] = {
        {"the reader fails",
         [](sehost::HostConfig& config) {
             // The host writes these bytes as its STL: a facet header with no vertices, which the
             // reader rejects.
             config.saveWrites = sehost::SaveWrites::Bytes;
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
        test_kit::ScriptedUser user;
        for (const Interaction& step : c.script)
            user.Expect(step);
        {
            const CursorRecorder cursors = WatchCursors(host, user);
            ASSERT_TRUE(cursors.Active());
            OnExportCommand(Ref(host.Application()));
            CloseHandle(held);
            ASSERT_TRUE(user.Satisfied()) << user.Report();

            const std::vector<CursorChange>& changes = cursors.Changes();
            ASSERT_EQ(changes.size(), 2 * c.busySpells) << Describe(changes);
            for (std::size_t i = 0; i < changes.size(); ++i)
                EXPECT_EQ(changes[i].cursor, i % 2 ? changes[i - 1].previous : test_kit::WaitCursor()) << i;
            EXPECT_EQ(changes[0].previous, cursors.Arrow());
            // The count of dialogs at the last restore shows that any message comes after the
            // cursor is back. In the writer case the save dialog and the overwrite question came
            // before.
            EXPECT_EQ(changes.back().moment.dialogsSeen, c.dialogsBeforeLastRestore);
            EXPECT_EQ(GetCursor(), changes.back().cursor);
        }
    }
}
