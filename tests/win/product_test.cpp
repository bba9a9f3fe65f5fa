// Product identity, Help and About against the simulated host.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>

#include "com/ComError.h"
#include "product/HelpCommand.h"
#include "product/ProductIdentity.h"
#include "product/UserMessage.h"
#include "tests/kit/automation_ledger.h"
#include "tests/kit/host_error_info.h"
#include "tests/kit/import_hooked_malloc.h"
#include "tests/kit/import_hook.h"
#include "tests/kit/scripted_user.h"
#include "tests/kit/shell_call_recorder.h"
#include "tests/kit/stack_com_object.h"
#include "tlmgui/TLMGUI.h"
#include "tools/sehost/sim_host.h"

namespace {

// Wraps a raw host pointer so it can be passed where the code under test takes a ComPtr.
ComPtr<IDispatch> Ref(IDispatch* object)
{
    return ComPtr<IDispatch>(object);
}

// Gives the executable's folder with its trailing backslash; without any backslash, npos + 1 wraps
// to 0 and the result is empty.
std::string ExeFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path);
    return text.substr(0, text.find_last_of('\\') + 1);
}

}  // namespace

TEST(ProductIdentity, VersionTextsNameTheHostRelease)
{
    struct Case {
        std::optional<std::string> version;
        int index;
        const char* title;
    } cases[] = {
        {"20.00", 11, "Pelorin for Solid Edge 20 version 1.0"},
        {"100.00.00", 12, "Pelorin for Solid Edge ST version 1.0"},
        {"10.5", 1, "Pelorin for Solid Edge 10 version 1.0"},
        {"19.0", 10, "Pelorin for Solid Edge 19 version 1.0"},
        {"9.0", 0, "Pelorin for Solid Edge ???? version 1.0"},
        {"21.0", 0, "Pelorin for Solid Edge ???? version 1.0"},
        {"101.00", 0, "Pelorin for Solid Edge ???? version 1.0"},
        {"20", 0, "Pelorin for Solid Edge ???? version 1.0"},  // no dot: no major version
        {"", 0, "Pelorin for Solid Edge ???? version 1.0"},
        {std::nullopt, 0, "Pelorin for Solid Edge ???? version 1.0"},
        {" 15.1", 6, "Pelorin for Solid Edge 15 version 1.0"},
        {"20abc.1", 11, "Pelorin for Solid Edge 20 version 1.0"},
    };
    for (const Case& c : cases) {
        sehost::SimHost host;
        host.Config().version = c.version;
        SCOPED_TRACE(c.version ? "\"" + *c.version + "\"" : "null BSTR");
        EXPECT_EQ(GetHostVersionIndex(Ref(host.Application())), c.index);
        BuildProductIdentity(Ref(host.Application()));
        EXPECT_STREQ(ProductTitle, c.title);
        EXPECT_EQ(host.ApplicationRefCount(), 1u);
        // Version is read twice, once by GetHostVersionIndex and once by BuildProductIdentity.
        EXPECT_EQ(host.Journal().Operations(), (std::vector<std::string>{"Version", "Version"}));
    }
}

// The first build, with the simulated host's default version, sets the "20" title; the failing
// second build throws and must keep that title.
TEST(ProductIdentity, AFailingVersionPropertyKeepsTheLastTitle)
{
    sehost::SimHost host;
    BuildProductIdentity(Ref(host.Application()));
    host.Config().failures["Version"] = RPC_E_DISCONNECTED;
    try {
        BuildProductIdentity(Ref(host.Application()));
        FAIL() << "no COM error raised";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Result(), RPC_E_DISCONNECTED);
    }
    EXPECT_STREQ(ProductTitle, "Pelorin for Solid Edge 20 version 1.0");
    EXPECT_EQ(host.ApplicationRefCount(), 1u);

    try {
        // A null application is reported as a COM error with E_POINTER, not as a crash.
        GetHostVersionIndex(ComPtr<IDispatch>());
        FAIL() << "no COM error for a missing application";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Result(), E_POINTER);
    }
}

TEST(HelpCommand, HelpFileLiesBesideTheModule)
{
    EXPECT_EQ(std::string(GetHelpFilePath()), ExeFolder() + "Pelorin.chm");
}

// Shell answers above 32 count as success and show nothing; 32 and below, including SE_ERR_FNF and
// SE_ERR_NOASSOC, show exactly one message, which is why 32 and 33 are both in the table.
TEST(HelpCommand, OpensTheHelpFileOrSaysItCannot)
{
    test_kit::ShellCallRecorder shell(GetModuleHandleA(nullptr));
    ASSERT_TRUE(shell.Active());
    struct Case {
        INT_PTR shellAnswer;
        bool message;
    } cases[] = {{42, false}, {SE_ERR_FNF, true}, {SE_ERR_NOASSOC, true}, {32, true}, {33, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shellAnswer);
        sehost::SimHost host;
        host.Config().version = "100.00.00";
        shell.Clear();
        shell.Answer(c.shellAnswer);
        test_kit::ScriptedUser user;
        if (c.message)
            user.Expect(test_kit::Interaction::Message(IDOK));
        OnHelpCommand(Ref(host.Application()));

        ASSERT_TRUE(user.Satisfied()) << user.Report();
        EXPECT_EQ(shell.Calls().size(), 1u);
        // Copying the call, or an empty one, keeps a missing call from indexing an empty vector;
        // the size check above already reports it.
        const test_kit::ShellCall call = shell.Calls().empty() ? test_kit::ShellCall() : shell.Calls().back();
        EXPECT_EQ(call.owner, nullptr);
        EXPECT_EQ(call.verb, "open");
        EXPECT_EQ(call.file, ExeFolder() + "Pelorin.chm");
        // The parameters must be an empty string rather than null, while the folder must be null.
        EXPECT_FALSE(call.parametersNull);
        EXPECT_EQ(call.parameters, "");
        EXPECT_TRUE(call.folderNull);
        EXPECT_EQ(call.show, SW_SHOW);
        if (c.message) {
            EXPECT_EQ(user.Seen()[0].text, "Error displaying Pelorin for Solid Edge help file.");
            // The caption is the "ST" title because this host's version is "100.00.00".
            EXPECT_EQ(user.Seen()[0].caption, "Pelorin for Solid Edge ST version 1.0");
            EXPECT_EQ(user.Seen()[0].icon, UINT(MB_ICONEXCLAMATION));
        }
        EXPECT_EQ(host.ApplicationRefCount(), 1u);
    }
}

TEST(AboutCommand, ShowsTheAboutBoxWithTheTitleAndNoOwner)
{
    sehost::SimHost host;
    host.Config().version = "100.00.00";
    test_kit::ScriptedUser user;
    user.Expect(test_kit::Interaction::Dialog(IDOK));
    OnAboutCommand(Ref(host.Application()));
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    const test_kit::SeenDialog& about = user.Seen()[0];
    EXPECT_EQ(about.caption, "Pelorin for Solid Edge ST version 1.0");
    EXPECT_EQ(about.owner, nullptr);
    std::string texts;
    for (const std::string& text : about.staticTexts)
        texts += text + "\n";
    EXPECT_NE(texts.find("Version 1.0.4.0"), std::string::npos) << texts;
    EXPECT_NE(texts.find("TALMIR"), std::string::npos) << texts;
    EXPECT_NE(texts.find("https://"), std::string::npos) << texts;
    EXPECT_EQ(about.buttons, (std::vector<int>{IDOK}));
    EXPECT_EQ(host.ApplicationRefCount(), 1u);
}

// With Version failing, each command shows one message and stops: the caption falls back since no
// title exists, and the text names the step and the HRESULT in hex (0x80070005 is E_ACCESSDENIED).
TEST(Commands, AFailingHostCallShowsOneMessageAndGoesNoFurther)
{
    sehost::SimHost host;
    host.Config().failures["Version"] = E_ACCESSDENIED;
    ProductTitle[0] = 0;  // no title built yet: the message needs its fallback caption
    test_kit::ScriptedUser user;
    user.Expect(test_kit::Interaction::Message(IDOK)).Expect(test_kit::Interaction::Message(IDOK));
    OnAboutCommand(Ref(host.Application()));
    OnHelpCommand(Ref(host.Application()));
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    for (const test_kit::SeenDialog& seen : user.Seen()) {
        EXPECT_EQ(seen.caption, "Pelorin for Solid Edge");
        EXPECT_NE(seen.text.find("reading the host's version"), std::string::npos) << seen.text;
        EXPECT_NE(seen.text.find("0x80070005"), std::string::npos) << seen.text;
        EXPECT_EQ(seen.icon, UINT(MB_ICONEXCLAMATION));
    }
    EXPECT_EQ(host.ApplicationRefCount(), 1u);
}

namespace {

// Stands in for CoTaskMemAlloc and fails every request.
LPVOID WINAPI NoTaskMemory(SIZE_T)
{
    return nullptr;
}

}  // namespace

// Only the next allocation made through the GUI DLL's imports fails; About must then still show a
// message carrying the title, without throwing.
TEST(AboutCommand, AnAboutBoxWithoutMemoryStillShowsTheTitleAndThrowsNothing)
{
    HMODULE gui = GetModuleHandleA("TLMGUI.dll");
    ASSERT_NE(gui, nullptr);
    test_kit::NextAllocationFails memory(gui);
    ASSERT_TRUE(memory.Active());
    test_kit::ScriptedUser user;
    user.Expect(test_kit::Interaction::Message(IDOK));
    memory.Arm();
    EXPECT_NO_THROW(TLMGUIUtils::About(CString("Pelorin for Solid Edge 20 version 1.0"), nullptr));
    EXPECT_FALSE(memory.Armed()) << "the about box allocated nothing";
    memory.Disarm();
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    EXPECT_EQ(user.Seen()[0].caption, "Pelorin for Solid Edge 20 version 1.0");
    EXPECT_NE(user.Seen()[0].text.find("TALMIR"), std::string::npos) << user.Seen()[0].text;
}

TEST(Commands, AHostReasonThatCannotBeConvertedLeavesNoStringBehind)
{
    test_kit::HostErrorInfo info;
    // The host's error info comes with DISP_E_EXCEPTION, which is 0x80020009 in the expected text.
    ComError error(DISP_E_EXCEPTION, "saving the document as STL", ComPtr<IErrorInfo>(&info));
    test_kit::AutomationLedger ledger;
    ASSERT_TRUE(ledger.Watch(GetModuleHandleA(nullptr)));
    CString text;
    {
        // CoTaskMemAlloc fails only in this program's imports and only for this scope, so
        // converting the host's reason cannot get memory.
        test_kit::ImportInterception noMemory(GetModuleHandleA(nullptr), "ole32.dll", "CoTaskMemAlloc",
                                              reinterpret_cast<void*>(&NoTaskMemory));
        ASSERT_TRUE(noMemory.Active());
        EXPECT_NO_THROW(text = DescribeCommandFailure("Export", error));
    }
    // The ledger must show that no BSTR from the failed conversion is still allocated.
    EXPECT_EQ(ledger.LiveBstrs(), 0u) << ledger.Report();
    EXPECT_NE(std::string(text).find("saving the document as STL failed with 0x80020009"), std::string::npos) << text;
    // The text must keep the step and result rather than fall back to the generic wording.
    EXPECT_EQ(std::string(text).find("could not complete"), std::string::npos) << text;
}
