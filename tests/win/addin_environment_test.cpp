// Environments connecting to Pelorin.dll's add-in: the command set handed to the host's AddIn
// object, the buttons and the command bar on first set-up, and failing host calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com/Bstr.h"
#include "tests/kit/import_hook.h"
#include "tests/win/addin_fixture.h"

using Operations = std::vector<std::string>;
using win_test::AddInTest;
using win_test::kAssemblyEnvironment;
using win_test::kPartEnvironment;

namespace {

// The category text that every SetAddInInfo and AddCommandBarButton call carries; the set-up also
// passes it to the command bars' Item and expects a bar stored under it.
constexpr char kCategory[] = "Pelorin for Solid Edge";

// Each test starts with the add-in already connected to the fixture's host and the journal empty,
// so the journal holds only the environment calls.
class EnvironmentTest : public AddInTest {
protected:
    void SetUp() override
    {
        AddInTest::SetUp();
        ASSERT_EQ(Connect(), S_OK);
        host.Journal().Clear();
    }

    // Converts the ANSI identifier into a BSTR that stays alive until the add-in's call returns.
    HRESULT ConnectEnvironment(const char* categoryId, IDispatch* environment, VARIANT_BOOL firstTime)
    {
        Bstr id(categoryId);
        return addIn->OnConnectToEnvironment(id.Get(), environment, firstTime);
    }
};

}  // namespace

TEST_F(EnvironmentTest, EveryEnvironmentGetsTheSameCommandSetUnderItsOwnId)
{
    ComPtr<sehost::Environment> part = host.CreateEnvironment(kPartEnvironment);
    ComPtr<sehost::Environment> assembly = host.CreateEnvironment(kAssemblyEnvironment);
    EXPECT_EQ(ConnectEnvironment(kPartEnvironment, part.Get(), VARIANT_FALSE), S_OK);
    EXPECT_EQ(ConnectEnvironment(kAssemblyEnvironment, assembly.Get(), VARIANT_FALSE), S_OK);
    EXPECT_EQ(host.Journal().Operations(), (Operations{"SetAddInInfo", "SetAddInInfo"})) << host.Journal().Describe();

    // One entry per SetAddInInfo call, in call order, so entry 0 is the part environment's and
    // entry 1 the assembly's.
    const std::vector<sehost::AddInInfoCall>& calls = host.AddInInfoCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].environment, kPartEnvironment);
    EXPECT_EQ(calls[1].environment, kAssemblyEnvironment);
    for (const sehost::AddInInfoCall& call : calls) {
        SCOPED_TRACE(call.environment);
        // The instance handed to the host must be the DLL's own module handle, the one the library
        // loaded.
        EXPECT_EQ(call.instance, reinterpret_cast<ULONG_PTR>(library.Module()));
        EXPECT_EQ(call.category, kCategory);
        // The four bitmap values are compared in the order the add-in passes them; the test fixes
        // the values, not their meaning.
        EXPECT_EQ(std::vector<LONG>(call.bitmaps, call.bitmaps + 4), (std::vector<LONG>{128, 129, 131, 130}));
        EXPECT_EQ(call.commandCount, 3);

        EXPECT_TRUE(call.names.present);
        EXPECT_EQ(call.names.type, VARTYPE(VT_BSTR));
        EXPECT_EQ(call.names.dimensions, 1u);
        EXPECT_EQ(call.names.lowerBound, 0);
        // Bounds 0 to 2 make three elements, the same count as commandCount.
        EXPECT_EQ(call.names.upperBound, 2);
        // Each name joins four newline-separated fields, and the entries come in the same order as
        // the ids below.
        EXPECT_EQ(call.names.texts,
                  (Operations{"Pelorin_Export\nExport\nExport a 3DM file\nExport",
                              "Pelorin_Help\nHelp\nDisplay the Pelorin for Solid Edge help file\nHelp",
                              "Pelorin_About\nAbout\nDisplay the Pelorin for Solid Edge about box\nAbout"}));

        EXPECT_TRUE(call.ids.present);
        EXPECT_EQ(call.ids.type, VARTYPE(VT_I4));
        EXPECT_EQ(call.ids.dimensions, 1u);
        EXPECT_EQ(call.ids.lowerBound, 0);
        EXPECT_EQ(call.ids.upperBound, 2);
        // The ids match the names index for index, so command 0 is the Export entry.
        EXPECT_EQ(call.ids.numbers, (std::vector<LONG>{0, 1, 2}));
    }
    // A count of 1 is the test's own reference: the add-in keeps none of the environment once the
    // call returns.
    EXPECT_EQ(part->References(), 1u);
    EXPECT_EQ(assembly->References(), 1u);
}

// Only the exact value VARIANT_TRUE (-1) counts as a first set-up; 1 is true in C but gets the
// same single SetAddInInfo as VARIANT_FALSE.
TEST_F(EnvironmentTest, OnlyAFirstSetUpWithVariantTrueAddsTheButtonsAndShowsTheBar)
{
    const Operations setUp{
        "SetAddInInfo", "AddCommandBarButton", "AddCommandBarButton", "AddCommandBarButton", "CommandBars", "Item",
        "Visible"};
    // With a null environment the buttons are still added, but the command bar step has no object
    // to work on.
    const Operations buttonsOnly{"SetAddInInfo", "AddCommandBarButton", "AddCommandBarButton", "AddCommandBarButton"};
    const Operations infoOnly{"SetAddInInfo"};
    const struct {
        const char* what;
        VARIANT_BOOL firstTime;
        bool withEnvironment;
        // A reference to the lists declared above, which outlive the loop.
        const Operations& expected;
    } cases[] = {
        {"VARIANT_TRUE", VARIANT_TRUE, true, setUp},
        {"1, true but not VARIANT_TRUE", 1, true, infoOnly},
        {"VARIANT_FALSE", VARIANT_FALSE, true, infoOnly},
        {"VARIANT_TRUE without an environment", VARIANT_TRUE, false, buttonsOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh environment for each case, so a bar made visible in an earlier case is not
        // carried over.
        ComPtr<sehost::Environment> part = host.CreateEnvironment(kPartEnvironment);
        host.Journal().Clear();
        EXPECT_EQ(ConnectEnvironment(kPartEnvironment, c.withEnvironment ? part.Get() : nullptr, c.firstTime), S_OK);
        EXPECT_EQ(host.Journal().Operations(), c.expected) << host.Journal().Describe();
        EXPECT_EQ(part->References(), 1u);
    }

    // The first set-up's calls in detail.
    ComPtr<sehost::Environment> part = host.CreateEnvironment(kPartEnvironment);
    host.Journal().Clear();
    ASSERT_EQ(ConnectEnvironment(kPartEnvironment, part.Get(), VARIANT_TRUE), S_OK);
    const std::vector<sehost::JournalEntry>& calls = host.Journal().Entries();
    ASSERT_EQ(calls.size(), setUp.size());
    // Entries 1 to 3 are the three AddCommandBarButton calls; each carries the environment id, the
    // category and the command id as text.
    for (int id = 0; id < 3; ++id)
        EXPECT_EQ(calls[1 + id].arguments, (Operations{kPartEnvironment, kCategory, std::to_string(id)}));
    // Entry 4 reads the environment's CommandBars as a property; entry 5 calls Item on them with
    // the category as its one BSTR argument.
    EXPECT_EQ(calls[4].flags, WORD(DISPATCH_PROPERTYGET));
    EXPECT_EQ(calls[5].flags, WORD(DISPATCH_METHOD));
    EXPECT_EQ(calls[5].argumentTypes, std::vector<VARTYPE>{VT_BSTR});
    EXPECT_EQ(calls[5].arguments, Operations{kCategory});
    // Entry 6 sets Visible with a VT_I4 value; the stored bar then reports 1.
    EXPECT_EQ(calls[6].flags, WORD(DISPATCH_PROPERTYPUT));
    EXPECT_EQ(calls[6].argumentTypes, std::vector<VARTYPE>{VT_I4});
    ASSERT_NE(part->Bars().Bar(kCategory), nullptr);
    EXPECT_EQ(part->Bars().Bar(kCategory)->Visible(), 1);
    EXPECT_EQ(part->References(), 1u);
}

// Each missing object stops the set-up at the call that produced it, yet the set-up still returns
// S_OK.
TEST_F(EnvironmentTest, AMissingEnvironmentObjectEndsTheBarStepQuietly)
{
    const struct {
        const char* what;
        void (*configure)(sehost::HostConfig&);
        const char* lastCall;
    } cases[] = {
        {"environment without IDispatch", [](sehost::HostConfig& c) { c.environmentAnswersDispatch = false; },
         "AddCommandBarButton"},
        {"no command bars", [](sehost::HostConfig& c) { c.commandBarsNull = true; }, "CommandBars"},
        {"no command bar", [](sehost::HostConfig& c) { c.commandBarNull = true; }, "Item"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the whole configuration, so that the previous case's missing object does not stay
        // missing.
        sehost::HostConfig defaults;
        host.Config() = defaults;
        c.configure(host.Config());
        ComPtr<sehost::Environment> part = host.CreateEnvironment(kPartEnvironment);
        host.Journal().Clear();
        EXPECT_EQ(ConnectEnvironment(kPartEnvironment, part.Get(), VARIANT_TRUE), S_OK);
        // The last journal entry shows where the set-up stopped: without IDispatch no CommandBars
        // call follows the buttons.
        EXPECT_EQ(host.Journal().Operations().back(), c.lastCall) << host.Journal().Describe();
        // All three buttons are added in every case, because they come before the bar step.
        EXPECT_EQ(host.Journal().CountCalls("AddCommandBarButton"), 3u);
        EXPECT_EQ(part->References(), 1u);
    }
}

TEST_F(EnvironmentTest, AFailingHostCallIsReturnedAndEndsTheSetUp)
{
    const struct {
        const char* failure;
        HRESULT injected;
        const char* lastCall;
        HRESULT returned;
    } cases[] = {
        {"SetAddInInfo", E_ACCESSDENIED, "SetAddInInfo", E_ACCESSDENIED},
        {"AddCommandBarButton", E_OUTOFMEMORY, "AddCommandBarButton", E_OUTOFMEMORY},
        {"CommandBars", DISP_E_EXCEPTION, "CommandBars", E_FAIL},  // the code in the host's EXCEPINFO
        {"Item", E_INVALIDARG, "Item", E_INVALIDARG},
        {"Visible", E_FAIL, "Visible", E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        // Replaces the failure map with one entry, which removes the previous case's injected
        // failure.
        host.Config().failures = {{c.failure, c.injected}};
        ComPtr<sehost::Environment> part = host.CreateEnvironment(kPartEnvironment);
        host.Journal().Clear();
        // Compared with the expected result rather than the injected one: for CommandBars the
        // add-in returns E_FAIL instead of DISP_E_EXCEPTION.
        EXPECT_EQ(ConnectEnvironment(kPartEnvironment, part.Get(), VARIANT_TRUE), c.returned);
        EXPECT_EQ(host.Journal().Operations().back(), c.lastCall) << host.Journal().Describe();
        EXPECT_EQ(part->References(), 1u);
    }
}

namespace {

// Stands in for SysAllocStringLen in the DLL's import table and never allocates, so every string
// the add-in makes comes back null.
BSTR WINAPI NoStringMemory(const OLECHAR*, UINT)
{
    return nullptr;
}

}  // namespace

TEST_F(EnvironmentTest, ASetUpThatRunsOutOfMemoryFailsWithoutErrorInformation)
{
    // Declared outside the block so that the result survives the end of the interception's scope.
    HRESULT hr;
    {
        test_kit::ImportInterception strings(library.Module(), "oleaut32.dll", "SysAllocStringLen",
                                             reinterpret_cast<void*>(&NoStringMemory));
        // The test is meaningful only if the import was actually replaced.
        ASSERT_TRUE(strings.Active());
        // No text can be made: the set-up fails, and no description goes with it, as the add-in
        // object denies error information for its interface.
        hr = ConnectEnvironment(kPartEnvironment, nullptr, VARIANT_TRUE);
    }
    // The failed string allocation surfaces as E_OUTOFMEMORY even though no environment object was
    // passed.
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    ComPtr<IErrorInfo> info;
    // S_FALSE means no error object was set on the thread.
    EXPECT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_FALSE);
}
