// A whole session with Pelorin.dll as the host runs one, through the COM runtime: registration,
// creation from the registered class, connection, two environments, each command, disconnection,
// and the runtime unloading the DLL once it says it may go.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "com/Bstr.h"
#include "tests/kit/scripted_user.h"
#include "tests/kit/shell_call_recorder.h"
#include "tests/kit/files.h"
#include "tests/kit/test_folders.h"
#include "tests/win/addin_fixture.h"

using test_kit::Interaction;

namespace {

HRESULT ConnectEnvironment(ISolidEdgeAddIn* addIn, const char* categoryId, IDispatch* environment)
{
    Bstr id(categoryId);
    return addIn->OnConnectToEnvironment(id.Get(), environment, VARIANT_TRUE);
}

}  // namespace

TEST(AddInSession, ThroughTheComRuntimeFromCreationToUnload)
{
    win_test::AddInRegistration registration;
    ASSERT_EQ(registration.Result(), S_OK);
    ASSERT_EQ(GetModuleHandleW(L"Pelorin.dll"), nullptr);

    sehost::SimHost host;
    test_kit::ScratchDir folder;
    {
        ComPtr<ISolidEdgeAddIn> addIn;
        ASSERT_EQ(sehost::CreateRegisteredAddIn(win_test::kClsidPelorinAddIn, addIn), S_OK);
        HMODULE module = GetModuleHandleW(L"Pelorin.dll");
        ASSERT_NE(module, nullptr);
        test_kit::ShellCallRecorder shell(module);
        ASSERT_TRUE(shell.Active());

        ASSERT_EQ(addIn->OnConnection(host.Application(), 0, host.AddIn()), S_OK);
        ComPtr<sehost::Environment> part = host.CreateEnvironment(win_test::kPartEnvironment);
        ComPtr<sehost::Environment> assembly = host.CreateEnvironment(win_test::kAssemblyEnvironment);
        EXPECT_EQ(ConnectEnvironment(addIn.Get(), win_test::kPartEnvironment, part.Get()), S_OK);
        EXPECT_EQ(ConnectEnvironment(addIn.Get(), win_test::kAssemblyEnvironment, assembly.Get()), S_OK);
        EXPECT_EQ(host.AddInInfoCalls().size(), 2u);
        EXPECT_EQ(host.Journal().CountCalls("AddCommandBarButton"), 6u);
        EXPECT_EQ(host.Journal().CountCalls("Visible"), 2u);

        test_kit::ScriptedUser user;
        user.Expect(Interaction::SaveAs(folder.File("session"))).Expect(Interaction::Dialog(IDOK));
        EXPECT_EQ(host.FireCommand(0), S_OK);
        EXPECT_EQ(host.FireCommand(1), S_OK);
        EXPECT_EQ(host.FireCommand(2), S_OK);
        EXPECT_TRUE(user.Satisfied()) << user.Report();
        EXPECT_EQ(user.Seen().size(), 2u) << user.Report();  // no message: every command succeeded
        EXPECT_EQ(test_kit::ReadFile(folder.File("session.3dm")).substr(0, 24), "3D Geometry File Format ");
        EXPECT_EQ(shell.Calls().size(), 1u);

        EXPECT_EQ(addIn->OnDisconnection(0), S_OK);
        EXPECT_EQ(host.AdvisedSinkCount(), 0u);
    }
    // The add-in object is released: the runtime may unload the DLL, which lets the host's objects go.
    CoFreeUnusedLibraries();
    EXPECT_EQ(GetModuleHandleW(L"Pelorin.dll"), nullptr);
    EXPECT_EQ(host.ApplicationRefCount(), 1u);
    EXPECT_EQ(host.AddInRefCount(), 1u);
}
