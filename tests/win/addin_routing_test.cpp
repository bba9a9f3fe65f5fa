// The host's command events through the sink Pelorin.dll advised: routing to Export, Help and
// About, help on a command in the HTML Help viewer, and the update query. ShellExecuteA is
// intercepted in the DLL's import table and HtmlHelpA where the DLL asks GetProcAddress for it,
// so no other program and no viewer ever starts.
#include <gtest/gtest.h>

#include <windows.h>
#include <htmlhelp.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "tests/kit/html_help_recorder.h"
#include "tests/kit/scripted_user.h"
#include "tests/kit/shell_call_recorder.h"
#include "tests/kit/files.h"
#include "com/Bstr.h"
#include "tests/win/addin_fixture.h"

using test_kit::Interaction;

namespace {

// True only when `tail` matches the last `tail.size()` characters. The size test comes first so
// that `text.size() - tail.size()` cannot wrap around. An empty tail always matches.
bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Each test starts with the add-in connected, the recorders hooked into the loaded module, and
// both the host journal and the shell record emptied, so every count a test checks covers only
// that test's own calls.
class RoutingTest : public win_test::AddInTest {
protected:
    void SetUp() override
    {
        AddInTest::SetUp();
        // The recorders go in before `Connect()`, so nothing the connection does can start another
        // program or the viewer. They are built here because they need `library.Module()`, which
        // exists only after `AddInTest::SetUp`.
        shell = std::make_unique<test_kit::ShellCallRecorder>(library.Module());
        viewer = std::make_unique<test_kit::HtmlHelpRecorder>(library.Module());
        ASSERT_TRUE(shell->Active());
        ASSERT_TRUE(viewer->Active());
        ASSERT_EQ(Connect(), S_OK);
        // The calls made while connecting are cleared. The viewer record is not cleared here; the
        // help test clears it per case.
        host.Journal().Clear();
        shell->Clear();
    }

    std::size_t ShellCalls() const { return shell->Calls().size(); }
    // Returns a default `ShellCall` when nothing was recorded, so the checks fail on its empty
    // fields instead of calling `back()` on an empty vector.
    test_kit::ShellCall LastShellCall() const
    {
        return shell->Calls().empty() ? test_kit::ShellCall() : shell->Calls().back();
    }

    // Destroyed before the fixture's DLL is freed.
    std::unique_ptr<test_kit::ShellCallRecorder> shell;
    std::unique_ptr<test_kit::HtmlHelpRecorder> viewer;
};

}  // namespace

TEST_F(RoutingTest, OnCommandRunsTheCommandOfItsIdAndNothingElse)
{
    // Taken once, after connecting. Each command must leave this count unchanged, so a command
    // that keeps an extra reference to the Application fails.
    const ULONG applicationReferences = host.ApplicationRefCount();

    {
        SCOPED_TRACE("0: Export, as far as the save dialog");
        test_kit::ScriptedUser user;
        // `SaveAs` is still counted once although the user cancels, because the host's save
        // happens before the save dialog appears.
        user.Expect(Interaction::Cancel());
        EXPECT_EQ(host.FireCommand(0), S_OK);
        EXPECT_TRUE(user.Satisfied()) << user.Report();
        EXPECT_EQ(host.Journal().CountCalls("SaveAs"), 1u) << host.Journal().Describe();
        EXPECT_EQ(ShellCalls(), 0u);
        EXPECT_EQ(host.ApplicationRefCount(), applicationReferences);
    }
    {
        SCOPED_TRACE("1: Help");
        host.Journal().Clear();
        test_kit::ScriptedUser user;
        EXPECT_EQ(host.FireCommand(1), S_OK);
        EXPECT_TRUE(user.Seen().empty()) << user.Report();
        // The shell record is not cleared again in this test. The later checks for 1 therefore
        // mean that About and the unknown ids started nothing.
        EXPECT_EQ(ShellCalls(), 1u);
        EXPECT_EQ(LastShellCall().verb, "open");
        EXPECT_TRUE(EndsWith(LastShellCall().file, "\\Pelorin.chm")) << LastShellCall().file;
        EXPECT_EQ(host.Journal().Operations(), std::vector<std::string>{"Version"});
        EXPECT_EQ(host.ApplicationRefCount(), applicationReferences);
    }
    {
        SCOPED_TRACE("2: About");
        host.Journal().Clear();
        test_kit::ScriptedUser user;
        user.Expect(Interaction::Dialog(IDOK));
        EXPECT_EQ(host.FireCommand(2), S_OK);
        ASSERT_TRUE(user.Satisfied()) << user.Report();
        // The About box caption is the product title with the version taken from the host's
        // `Version` call.
        EXPECT_EQ(user.Seen()[0].caption, "Pelorin for Solid Edge 20 version 1.0");
        EXPECT_EQ(host.Journal().Operations(), std::vector<std::string>{"Version"});
        EXPECT_EQ(ShellCalls(), 1u);
        EXPECT_EQ(host.ApplicationRefCount(), applicationReferences);
    }
    // Ids outside 0 to 2 return `S_FALSE` and show, ask and start nothing. This covers 3 (one past
    // Export, Help and About), a negative id and the largest `LONG`.
    for (LONG id : {3L, -1L, 2147483647L}) {
        SCOPED_TRACE(id);
        host.Journal().Clear();
        test_kit::ScriptedUser user;
        EXPECT_EQ(host.FireCommand(id), S_FALSE);
        EXPECT_TRUE(user.Seen().empty()) << user.Report();
        EXPECT_TRUE(host.Journal().Entries().empty()) << host.Journal().Describe();
        EXPECT_EQ(ShellCalls(), 1u);
        EXPECT_EQ(host.ApplicationRefCount(), applicationReferences);
    }
}

TEST_F(RoutingTest, HelpOnACommandOpensItsPageOfTheCompiledHelpFile)
{
    // The compiled help file beside the test binaries is read as bytes, so each expected page name
    // can be looked up inside it.
    const std::string helpFile = win_test::BinFolder() + "Pelorin.chm";
    const std::string compiledHelp = test_kit::ReadFile(helpFile);
    ASSERT_FALSE(compiledHelp.empty()) << helpFile;
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, MAX_PATH);
    // Wider than 32 bits: the handle must cross as a whole pointer.
    const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x123456789ALL));
    const struct {
        LONG helpCommand;  // the host's WinHelp command: no bearing on the page
        LONG commandId;
        bool viewerOpens;
        UINT expectedCommand;
        const char* expectedPage;  // null: the contents, no page
        HRESULT expected;
    } cases[] = {
        {HELP_CONTEXT, 0, true, HH_DISPLAY_TOPIC, "export.html", S_OK},
        {HELP_CONTEXT, 1, true, HH_DISPLAY_TOPIC, "help.html", S_OK},
        {HELP_FINDER, 2, true, HH_DISPLAY_TOPIC, "about.html", S_OK},
        {1, -1, true, HH_DISPLAY_TOC, nullptr, S_OK},
        {HELP_CONTEXT, 0, false, HH_DISPLAY_TOPIC, "export.html", S_FALSE},  // the viewer opened no window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.helpCommand << ", " << c.commandId);
        viewer->Clear();
        // The recorded `HtmlHelp` returns this window, or null to act as a viewer that opened
        // nothing; the last case then expects `S_FALSE`.
        viewer->Answer(c.viewerOpens ? GetDesktopWindow() : nullptr);
        test_kit::ScriptedUser user;
        EXPECT_EQ(host.FireCommandHelp(reinterpret_cast<__int3264>(window), c.helpCommand, c.commandId), c.expected);
        EXPECT_TRUE(user.Seen().empty()) << user.Report();
        ASSERT_EQ(viewer->Calls().size(), 1u);
        const test_kit::HtmlHelpCall& call = viewer->Calls()[0];
        // The viewer must be loaded from hhctrl.ocx in the system directory. The path is compared
        // without regard to case.
        EXPECT_EQ(lstrcmpiA(call.library.c_str(), (std::string(system) + "\\hhctrl.ocx").c_str()), 0) << call.library;
        EXPECT_EQ(call.owner, window);
        EXPECT_EQ(call.file, helpFile);
        EXPECT_EQ(call.command, c.expectedCommand);
        if (c.expectedPage) {
            EXPECT_EQ(call.page, c.expectedPage);
            // The page name must appear after a "/" somewhere in the compiled help, so each routed
            // page really exists in the file.
            EXPECT_NE(compiledHelp.find(std::string("/") + c.expectedPage), std::string::npos)
                << "not in the help file";
        } else {
            // For the contents (`HH_DISPLAY_TOC`) no topic data is passed.
            EXPECT_EQ(call.data, 0u);
        }
    }
    // Only -1 opens the contents. Other unknown ids, -2 among them, return `S_FALSE` without
    // calling the viewer at all.
    for (LONG id : {3L, -2L, 2147483647L}) {
        SCOPED_TRACE(id);
        viewer->Clear();
        EXPECT_EQ(host.FireCommandHelp(reinterpret_cast<__int3264>(window), HELP_CONTEXT, id), S_FALSE);
        EXPECT_TRUE(viewer->Calls().empty());
    }
    // Help on a command never goes through the shell and makes no host calls.
    EXPECT_EQ(ShellCalls(), 0u);
    EXPECT_TRUE(host.Journal().Entries().empty()) << host.Journal().Describe();
}

TEST_F(RoutingTest, UpdateUILeavesTheCommandAsTheHostHasIt)
{
    // Distinctive starting values: after each call they must be unchanged, and the text must be
    // the very same `BSTR`.
    LONG flags = 0x5A5A;
    BSTR text = SysAllocString(L"Export...");
    // Kept to compare pointers, so a `BSTR` that was freed and reallocated fails even if its text
    // is equal.
    const BSTR given = text;
    LONG bitmap = 77;
    for (LONG id : {0L, 2L, 3L, -1L}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(host.FireCommandUpdateUI(id, &flags, &text, &bitmap), S_OK);
        EXPECT_EQ(flags, 0x5A5A);
        EXPECT_EQ(text, given);
        EXPECT_EQ(bitmap, 77);
    }
    EXPECT_STREQ(text, L"Export...");
    // Attached so that the text is freed at the end of scope.
    const Bstr left = Bstr::Attach(text);  // whatever text the calls left is the test's to free
    // Null out-pointers must be accepted and still return `S_OK`.
    EXPECT_EQ(host.FireCommandUpdateUI(0, nullptr, nullptr, nullptr), S_OK);
}
