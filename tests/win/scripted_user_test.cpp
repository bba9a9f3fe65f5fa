// The scripted user against the real dialogs: message boxes, the common save dialog with its
// overwrite prompt, a dialog of our own, and dialogs nobody expected.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "tests/kit/scripted_user.h"
#include "tests/kit/files.h"
#include "tests/kit/test_folders.h"
#include "tests/win/watchdog.h"

using test_kit::DialogKind;
using test_kit::Interaction;
using test_kit::ScriptedUser;

namespace {

// A window to own the dialogs, as the host's main window does.
class OwnerWindow {
public:
    // Creates a 10 by 10 popup of the system STATIC class with no parent and without WS_VISIBLE,
    // so it never shows on screen but can still be passed as the owner of message boxes and
    // dialogs.
    OwnerWindow()
        : m_window(CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr))
    {
    }
    // Copying is disabled because the destructor destroys the handle, and two copies would destroy
    // the same window twice.
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    ~OwnerWindow() { DestroyWindow(m_window); }
    HWND Get() const { return m_window; }

private:
    HWND m_window;
};

// Holds what AskForPath saw. ok is the BOOL from GetSaveFileNameA, and path is the file buffer as
// it stood afterwards.
struct SaveAnswer {
    BOOL ok;
    // The tests read a zero here after a refusal as a cancel rather than a dialog failure, which
    // is how the common dialogs report a user cancel.
    DWORD error;  // CommDlgExtendedError
    std::string path;
};

// The save dialog as the export command opens it.
SaveAnswer AskForPath(const std::string& initialName = std::string())
{
    // The buffer both seeds the file name field and receives the chosen path. lstrcpynA cuts an
    // initial name longer than MAX_PATH - 1 characters so it always fits with its terminator.
    char file[MAX_PATH] = {};
    lstrcpynA(file, initialName.c_str(), MAX_PATH);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    // The filter is a list of display-text and pattern pairs, each NUL-terminated, ended by an
    // empty string. The seen fileType in the tests is the display half of this pair.
    dialog.lpstrFilter = "Rhino/OpenNURBS Files (*.3dm)\0*.3dm\0\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    // The default extension is appended when the typed name has none. For example, "model" comes
    // back as "model.3dm", which the save and overwrite tests rely on.
    dialog.lpstrDefExt = "3dm";
    // OFN_OVERWRITEPROMPT makes the dialog itself ask a Yes/No question when the chosen file
    // exists. That nested message box is what AnswersTheOverwritePrompt scripts.
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    BOOL ok = GetSaveFileNameA(&dialog);
    // CommDlgExtendedError is read right after the dialog returns, before any other common dialog
    // call can replace its value. The path is taken up to the buffer's first NUL.
    return {ok, CommDlgExtendedError(), file};
}

// A dialog template in memory: caption, text statics and an OK button, like an about box.
std::vector<WORD> AboutTemplate(const char* caption, const std::vector<const char*>& texts)
{
    // Builds a DLGTEMPLATE followed by one DLGITEMTEMPLATE per control as a sequence of WORDs.
    // Each char becomes one WORD, which gives UTF-16 text only for single-byte characters.
    std::vector<WORD> t;
    // Alignment is counted from the start of the vector. Padding to an even WORD count puts each
    // item on a DWORD boundary, as the template format requires.
    auto align = [&] {
        if (t.size() % 2)
            t.push_back(0);
    };  // items start on a DWORD boundary
    auto text = [&](const char* s) {
        for (; *s; ++s)
            t.push_back(static_cast<unsigned char>(*s));
        t.push_back(0);
    };
    // The low word is pushed first, which matches the in-memory layout of a DWORD on little-endian
    // Windows.
    auto dword = [&](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    // Writes one item: style, extended style 0, position and size, control id, then 0xFFFF and a
    // predefined class atom (0x0080 button, 0x0082 static), the title, and a zero creation-data
    // size.
    auto item = [&](DWORD style, short y, WORD id, WORD cls, const char* title) {
        align();
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        for (short v : {short(10), y, short(150), short(12)})
            t.push_back(static_cast<WORD>(v));
        t.push_back(id);
        t.push_back(0xFFFF);
        t.push_back(cls);
        text(title);
        t.push_back(0);  // no creation data
    };
    // There is no DS_SETFONT in the style, so the header carries no font fields after the caption,
    // and the first item follows directly.
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    dword(0);
    // The item count must equal the item() calls below: one static per text plus the OK button.
    // With two texts, that is 3.
    t.push_back(static_cast<WORD>(texts.size() + 1));
    for (short v : {short(0), short(0), short(170), short(90)})
        t.push_back(static_cast<WORD>(v));
    t.push_back(0);  // no menu
    t.push_back(0);  // the standard class
    text(caption);
    // Controls stack 16 dialog units apart from y = 8. With two texts, the statics sit at 8 and 24
    // and the button at 40.
    short y = 8;
    for (const char* s : texts) {
        item(SS_LEFT, y, 0xFFFF, 0x0082, s);
        y += 16;
    }
    // The button id IDOK makes a click arrive in AboutProc as WM_COMMAND with IDOK, which then
    // becomes the dialog's result.
    item(BS_DEFPUSHBUTTON, y, IDOK, 0x0080, "OK");
    return t;
}

// Returning TRUE from WM_INITDIALOG lets the system set the default focus. IDOK or IDCANCEL ends
// the dialog with that id as its result, and every other message returns FALSE for default
// handling.
INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// Each case shows one message box and checks what the scripted user recorded: kind, caption, text,
// icon, buttons in order and owner. A style without an icon flag is recorded as icon 0.
TEST(ScriptedUser, ReadsAndAnswersMessageBoxes)
{
    struct Case {
        UINT style;
        int answer;
        UINT icon;
        std::vector<int> buttons;
    };
    // Where there are two buttons, the scripted answer is the second, non-default one. The return
    // value therefore proves the button was pressed rather than the default taken.
    const Case cases[] = {
        {MB_OK | MB_ICONWARNING, IDOK, MB_ICONWARNING, {IDOK}},
        {MB_OK | MB_ICONERROR, IDOK, MB_ICONERROR, {IDOK}},
        {MB_OK | MB_ICONINFORMATION, IDOK, MB_ICONINFORMATION, {IDOK}},
        {MB_YESNO | MB_ICONQUESTION, IDNO, MB_ICONQUESTION, {IDYES, IDNO}},
        {MB_OKCANCEL, IDCANCEL, 0, {IDOK, IDCANCEL}},
    };
    OwnerWindow owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // A fresh ScriptedUser per case keeps Seen() to the single box of that case.
        ScriptedUser user;
        user.Expect(Interaction::Message(c.answer));
        EXPECT_EQ(MessageBoxA(owner.Get(), "Unable to write\nC:\\out\\model.3dm",
                              "Pelorin for Solid Edge 20 version 1.0", c.style),
                  c.answer);
        ASSERT_TRUE(user.Satisfied()) << user.Report();
        // This is an ASSERT so that indexing Seen()[0] below is never reached on an empty list.
        ASSERT_EQ(user.Seen().size(), 1u);
        const test_kit::SeenDialog& seen = user.Seen()[0];
        EXPECT_EQ(seen.kind, DialogKind::Message);
        EXPECT_EQ(seen.caption, "Pelorin for Solid Edge 20 version 1.0");
        EXPECT_EQ(seen.text, "Unable to write\nC:\\out\\model.3dm");
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.owner, owner.Get());
    }
}

// The dialog opens with "suggested" in its name field, which is recorded as the seen text. The
// script replaces it with a name lacking an extension.
TEST(ScriptedUser, TypesANameIntoTheSaveDialog)
{
    test_kit::ScratchDir folder;
    ScriptedUser user;
    user.Expect(Interaction::SaveAs(folder.File("model")));
    SaveAnswer answer = AskForPath("suggested");
    ASSERT_TRUE(answer.ok) << user.Report() << " error " << answer.error;
    EXPECT_EQ(answer.path, folder.File("model.3dm"));  // the default extension appended
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].kind, DialogKind::SaveDialog);
    EXPECT_EQ(user.Seen()[0].text, "suggested");
    EXPECT_EQ(user.Seen()[0].fileType, "Rhino/OpenNURBS Files (*.3dm)");
}

TEST(ScriptedUser, CancelsTheSaveDialog)
{
    ScriptedUser user;
    user.Expect(Interaction::Cancel());
    // With no initial name, the buffer starts empty.
    SaveAnswer answer = AskForPath();
    EXPECT_FALSE(answer.ok);
    // Zero here distinguishes the user's cancel from a dialog failure, which would also make ok
    // false.
    EXPECT_EQ(answer.error, 0u);
    EXPECT_TRUE(user.Satisfied()) << user.Report();
}

TEST(ScriptedUser, AnswersTheOverwritePrompt)
{
    test_kit::ScratchDir folder;
    const std::string existing = folder.File("model.3dm");
    // The file must exist before the dialog runs. Only then does the typed "model", completed to
    // "model.3dm", trigger the overwrite prompt.
    test_kit::WriteFile(existing, "old");
    {
        ScriptedUser user;
        // Expect returns the user, so steps chain, and they are consumed in the order the dialogs
        // appear: first the save dialog, then its prompt.
        user.Expect(Interaction::SaveAs(folder.File("model"))).Expect(Interaction::Message(IDYES));
        SaveAnswer answer = AskForPath();
        EXPECT_TRUE(answer.ok) << user.Report();
        EXPECT_EQ(answer.path, existing);
        ASSERT_TRUE(user.Satisfied()) << user.Report();
        ASSERT_EQ(user.Seen().size(), 2u);
        const test_kit::SeenDialog& prompt = user.Seen()[1];
        EXPECT_EQ(prompt.kind, DialogKind::Message);
        EXPECT_EQ(prompt.owner, user.Seen()[0].window);  // nested in the save dialog
        EXPECT_EQ(prompt.icon, UINT(MB_ICONWARNING));
        EXPECT_EQ(prompt.buttons, (std::vector<int>{IDYES, IDNO}));
    }
    {
        // No keeps the dialog open; the script's next step then cancels it.
        ScriptedUser user;
        // Answering No returns to the same save dialog. Without the final Cancel step, it would
        // stay open with no step left to answer it.
        user.Expect(Interaction::SaveAs(existing)).Expect(Interaction::Message(IDNO)).Expect(Interaction::Cancel());
        SaveAnswer answer = AskForPath();
        EXPECT_FALSE(answer.ok) << user.Report();
        EXPECT_EQ(answer.error, 0u);
        ASSERT_TRUE(user.Satisfied()) << user.Report();
        ASSERT_EQ(user.Seen().size(), 3u);
        EXPECT_EQ(user.Seen()[2].kind, DialogKind::SaveDialog);
        // The third seen dialog is the first window again, which shows that No did not close the
        // save dialog.
        EXPECT_EQ(user.Seen()[2].window, user.Seen()[0].window);
    }
    // AskForPath only asks for a name, so whichever answer was given, the existing file keeps its
    // contents.
    EXPECT_EQ(test_kit::ReadFile(existing), "old");
}

TEST(ScriptedUser, RecordsOtherDialogs)
{
    ScriptedUser user;
    user.Expect(Interaction::Dialog(IDOK));
    std::vector<WORD> about = AboutTemplate("About Pelorin", {"Pelorin for Solid Edge 20 version 1.0", "Copyright"});
    // The template is used straight from the vector's storage, with no owner window and AboutProc
    // as the procedure. The vector must outlive the call.
    INT_PTR result = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(about.data()),
                                             nullptr, AboutProc, 0);
    // IDOK comes back because the script's Dialog(IDOK) step presses OK, and AboutProc passes that
    // id to EndDialog.
    EXPECT_EQ(result, IDOK);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].kind, DialogKind::Other);
    EXPECT_EQ(user.Seen()[0].caption, "About Pelorin");
    EXPECT_EQ(user.Seen()[0].staticTexts,
              (std::vector<std::string>{"Pelorin for Solid Edge 20 version 1.0", "Copyright"}));
    EXPECT_EQ(user.Seen()[0].buttons, std::vector<int>{IDOK});
}

TEST(ScriptedUser, ClosesWhatTheScriptDidNotExpect)
{
    {
        ScriptedUser user;
        // The only step expects a save dialog, so the message box shown first matches nothing. It
        // is closed anyway, with No, as the next line checks.
        user.Expect(Interaction::Cancel());  // a save dialog is expected, a message box comes first
        EXPECT_EQ(MessageBoxA(nullptr, "Really?", "Question", MB_YESNO), IDNO);
        EXPECT_FALSE(AskForPath().ok);  // the expected save dialog, cancelled
        // No step is left for a second save dialog. It is still cancelled, and it is recorded as
        // unexpected.
        EXPECT_FALSE(AskForPath().ok);  // a second one, unexpected: cancelled too
        ASSERT_EQ(user.Seen().size(), 3u) << user.Report();
        EXPECT_FALSE(user.Seen()[0].expected);
        EXPECT_TRUE(user.Seen()[1].expected);
        EXPECT_FALSE(user.Seen()[2].expected);
        // Every step was used, yet unexpected dialogs alone make the user unsatisfied.
        EXPECT_FALSE(user.Satisfied());
        EXPECT_NE(user.Report().find("UNEXPECTED"), std::string::npos);

        // A step whose dialog never came is a failure too.
        user.Expect(Interaction::Message(IDOK));
        EXPECT_EQ(user.PendingSteps(), 1u);
        EXPECT_NE(user.Report().find("steps never used:\n  Message -> IDOK"), std::string::npos) << user.Report();
    }
    {
        // A question expected, a plain notice shown: answered, but not what the script meant.
        ScriptedUser user;
        user.Expect(Interaction::Message(IDYES));
        // The box offers only OK, so the Message(IDYES) step cannot be carried out as written, and
        // the dialog counts as unexpected.
        MessageBoxA(nullptr, "Done.", "Notice", MB_OK);
        ASSERT_EQ(user.Seen().size(), 1u);
        EXPECT_FALSE(user.Seen()[0].expected);
        EXPECT_FALSE(user.Satisfied());
    }
}

// EXPECT_EXIT runs the block in a child process. A one-second watchdog must end that process with
// kWatchdogExitCode and the matching message long before the 10 s sleep finishes.
TEST(ScriptedUserDeathTest, WatchdogEndsAStuckTest)
{
    EXPECT_EXIT(
        {
            win_test::Watchdog guard(1, "the stuck dialog");
            Sleep(10000);
        },
        ::testing::ExitedWithCode(win_test::kWatchdogExitCode), "the stuck dialog still running after 1 s");
}
