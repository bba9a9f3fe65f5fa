// The Export command where the mesh library has no reason to give, where the save dialog is set
// up, and where a failure that is no COM error ends the command; and the host's error texts where
// memory for them runs out.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <stdexcept>
#include <string>

#include "com/Bstr.h"
#include "com/ComError.h"
#include "com/ErrorInfoDescription.h"
#include "export/ExportCommand.h"
#include "export/MeshExtraction.h"
#include "product/ProductIdentity.h"
#include "tests/kit/host_error_info.h"
#include "tests/kit/import_hooked_malloc.h"
#include "tests/kit/import_hook.h"
#include "tests/kit/scripted_user.h"
#include "tests/kit/stack_com_object.h"
#include "tests/kit/files.h"
#include "tests/kit/wide_text.h"
#include "tests/win/extraction_fixture.h"
#include "tlmio/TLMIO.h"
#include "tools/sehost/sim_host.h"

using extraction_test::Ref;

namespace {

using test_kit::Interaction;

// Caption that every message box in these tests is expected to carry, once SetUp has run
// BuildProductIdentity against the simulated host.
constexpr char kTitle[] = "Pelorin for Solid Edge 20 version 1.0";

// The library's error getters as the test program imports them from TLMIO.dll.
constexpr char kStlGetError[] = "_ZN6TLMSTL9GetErrorWB5cxx11Ev";
constexpr char k3dmGetError[] = "_ZN6TLM3DM9GetErrorWB5cxx11Ev";

// A library that could not keep its reason (no memory for the text).
std::wstring NoReason()
{
    // Takes the place of a library error getter, so the command reads an empty reason and has to
    // fall back on a text of its own.
    return std::wstring();
}

// The extraction's fixture, with the product's title built.
class ExportFailureTest : public ExtractionTest {
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first, so the host and folders exist before the title is
        // built from the host application.
        ExtractionTest::SetUp();
        // Without this, messages would carry a caption other than kTitle.
        BuildProductIdentity(Ref(m_host.Application()));
    }

    // Exports to `target`, which exists and is held open without sharing, so the writer fails;
    // the one message the user saw.
    test_kit::SeenDialog ExportToLockedFile()
    {
        std::string target = m_out.File("locked.3dm");
        test_kit::WriteFile(target, "old content");
        // Share mode 0 keeps the file open with no sharing, so the export's writer can neither
        // open it nor replace it.
        HANDLE locked = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(locked, INVALID_HANDLE_VALUE);
        test_kit::ScriptedUser user;
        // The dialog returns the existing target, so an overwrite prompt follows (answered Yes),
        // and then the writer's failure message is acknowledged with OK.
        user.Expect(Interaction::SaveAs(target)).Expect(Interaction::Message(IDYES)).Expect(Interaction::Message(IDOK));
        EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 0);
        // The lock is released only after the command has returned, so it covers the whole write
        // attempt.
        CloseHandle(locked);
        EXPECT_TRUE(user.Satisfied()) << user.Report();
        // The old content is unchanged, which shows the failed write did not truncate the target
        // first.
        EXPECT_EQ(test_kit::ReadFile(target), "old content");
        // The third dialog seen is the failure message. Any other count gives an empty SeenDialog,
        // so the caller's comparisons fail instead of indexing past the end.
        return user.Seen().size() == 3 ? user.Seen()[2] : test_kit::SeenDialog();
    }
};

// What the save dialog was given.
struct DialogSeen {
    DWORD flags = 0;
    std::string defaultExtension;
    std::string filter;  // up to its closing double zero
};
// Kept global because the intercepted import replaces a plain function and passes no context of
// its own.
DialogSeen g_dialogSeen;

BOOL WINAPI RecordSaveDialog(LPOPENFILENAMEW dialog)
{
    g_dialogSeen.flags = dialog->Flags;
    // A null default extension is recorded as "(none)" so it can be told apart from an empty one.
    g_dialogSeen.defaultExtension = dialog->lpstrDefExt ? test_kit::Utf8(dialog->lpstrDefExt) : "(none)";
    // The filter is a sequence of zero-terminated strings ended by an empty one. Each part is
    // joined with '|': for example, "X (*.3dm)\0*.3dm\0\0" becomes "X (*.3dm)|*.3dm|".
    for (const wchar_t* part = dialog->lpstrFilter; part && *part; part += std::wcslen(part) + 1)
        g_dialogSeen.filter += test_kit::Utf8(part) + '|';
    return FALSE;  // as if cancelled
}

DWORD WINAPI NoDialogError()
{
    // An extended error of 0 after a FALSE result means the user cancelled, so the command is
    // expected to show no message.
    return 0;
}

// What a command meets inside: thrown where the save dialog would open.
enum class Inside { NoMemory, StandardException, ForeignException };
// Set by the test before each run to choose which exception the dialog hook throws.
Inside g_thrown = Inside::NoMemory;

// The exception is thrown from inside the intercepted call, so it unwinds through the command's
// own code.
BOOL WINAPI ThrowingSaveDialog(LPOPENFILENAMEW)
{
    switch (g_thrown) {
        case Inside::NoMemory:
            throw std::bad_alloc();
        case Inside::StandardException:
            throw std::runtime_error("the disk went away");
        case Inside::ForeignException:
            // An int, which derives from no standard exception type, so no message text can be
            // taken from it.
            throw 42;
    }
    // Reached by none of the enumerators, but gives every control path a return.
    return FALSE;
}

// Net count of blocks handed out through the intercepted task allocator. Zero after a run means
// each block was freed.
LONG g_taskBlocks = 0;
using TaskAlloc = LPVOID(WINAPI*)(SIZE_T);
using TaskFree = void(WINAPI*)(LPVOID);
// Filled from the interceptions' originals, so the counting wrappers forward to the real
// functions.
TaskAlloc g_realTaskAlloc = nullptr;
TaskFree g_realTaskFree = nullptr;

LPVOID WINAPI CountedTaskAlloc(SIZE_T size)
{
    LPVOID block = g_realTaskAlloc(size);
    // Only successful allocations are counted, and freeing null is ignored, so a failed allocation
    // cannot skew the balance.
    if (block)
        ++g_taskBlocks;
    return block;
}

void WINAPI CountedTaskFree(LPVOID block)
{
    if (block)
        --g_taskBlocks;
    g_realTaskFree(block);
}

}  // namespace

TEST_F(ExportFailureTest, WithoutTheReadersReasonTheMessageNamesReadingTheModel)
{
    // Only this executable's import of the STL getter is replaced. The interception ends when
    // `reason` leaves scope.
    test_kit::ImportInterception reason(GetModuleHandleA(nullptr), "TLMIO.dll", kStlGetError,
                                        reinterpret_cast<void*>(&NoReason));
    ASSERT_TRUE(reason.Active());
    m_host.Config().saveWrites = sehost::SaveWrites::Bytes;
    // The host writes an STL that ends in the middle of a facet, so the reader fails.
    m_host.Config().saveBytes = "solid x\nfacet normal 0 0 1\nouter loop\n";

    test_kit::ScriptedUser user;
    user.Expect(Interaction::Message(IDOK));
    EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 0);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    // With an empty reason, the command's own text names the step that failed.
    EXPECT_EQ(user.Seen()[0].text, "Unable to read the model's mesh data from the host's STL file");
    EXPECT_EQ(user.Seen()[0].caption, kTitle);
}

TEST_F(ExportFailureTest, TheWritersFailureIsItsTextExactlyOrWithoutOneNamesWritingTheFile)
{
    test_kit::SeenDialog message = ExportToLockedFile();
    // Read after the failed export, so the library's error getter still holds that failure's
    // reason.
    std::string writerText = test_kit::Utf8(TLM3DM::GetErrorW());
    ASSERT_FALSE(writerText.empty());
    EXPECT_EQ(message.text, writerText);
    EXPECT_EQ(message.caption, kTitle);
    EXPECT_EQ(message.icon, UINT(MB_ICONEXCLAMATION));

    // Second run, now with the 3DM getter removed. The fallback text must replace the empty
    // reason.
    test_kit::ImportInterception reason(GetModuleHandleA(nullptr), "TLMIO.dll", k3dmGetError,
                                        reinterpret_cast<void*>(&NoReason));
    ASSERT_TRUE(reason.Active());
    message = ExportToLockedFile();
    EXPECT_EQ(message.text, "Unable to write the 3DM file");
    EXPECT_EQ(message.caption, kTitle);
}

TEST_F(ExportFailureTest, TheSaveDialogHidesTheReadOnlyBoxAndPromptsBeforeReplacing)
{
    test_kit::ImportInterception dialog(GetModuleHandleA(nullptr), "comdlg32.dll", "GetSaveFileNameW",
                                        reinterpret_cast<void*>(&RecordSaveDialog));
    // Both hooks are needed: the dialog returns FALSE, and the zero extended error makes that a
    // cancel.
    test_kit::ImportInterception error(GetModuleHandleA(nullptr), "comdlg32.dll", "CommDlgExtendedError",
                                       reinterpret_cast<void*>(&NoDialogError));
    ASSERT_TRUE(dialog.Active() && error.Active());
    // Reset because the global outlives each test.
    g_dialogSeen = DialogSeen();
    test_kit::ScriptedUser user;
    EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 0);
    EXPECT_TRUE(user.Seen().empty()) << user.Report();

    EXPECT_EQ(g_dialogSeen.flags & (OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT),
              DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
    // Flags the command must leave clear: a read-only result, multiple selection and must-exist do
    // not fit saving one new file.
    EXPECT_EQ(g_dialogSeen.flags & (OFN_READONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST), 0u);
    EXPECT_EQ(g_dialogSeen.defaultExtension, "3dm");
    // Exactly one description/pattern pair, and nothing after it.
    EXPECT_EQ(g_dialogSeen.filter, "Rhino/OpenNURBS Files (*.3dm)|*.3dm|");
}

TEST_F(ExportFailureTest, AFailureInsideTheCommandThatIsNoComErrorIsOneMessageAndTheCommandReturns)
{
    test_kit::ImportInterception dialog(GetModuleHandleA(nullptr), "comdlg32.dll", "GetSaveFileNameW",
                                        reinterpret_cast<void*>(&ThrowingSaveDialog));
    ASSERT_TRUE(dialog.Active());
    const struct {
        Inside thrown;
        const char* text;
    } cases[] = {
        {Inside::NoMemory, "The Export command could not finish: not enough memory."},
        {Inside::StandardException, "The Export command could not finish: the disk went away."},
        {Inside::ForeignException, "The Export command could not finish."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The hook throws the chosen exception on this run of the command.
        g_thrown = c.thrown;
        test_kit::ScriptedUser user;
        user.Expect(Interaction::Message(IDOK));
        // No exception of any of the three kinds may escape the command.
        EXPECT_NO_THROW(OnExportCommand(Ref(m_host.Application())));
        ASSERT_TRUE(user.Satisfied()) << user.Report();
        EXPECT_EQ(user.Seen()[0].text, c.text);
        EXPECT_EQ(user.Seen()[0].caption, kTitle);
        // A count back at 1 shows the command released the application reference while unwinding.
        EXPECT_EQ(m_host.ApplicationRefCount(), 1u);
        // The temporary STL file must also be gone after an exception.
        EXPECT_FALSE(test_kit::FileExists(m_temp.File("TLMTemp.stl")));
    }
}

TEST(HostErrorText, WithoutMemoryForTheHostsReasonTheCallersMessageStaysAndNothingLeaks)
{
    test_kit::HostErrorInfo info;
    // A DISP_E_EXCEPTION failure whose description comes from the stack-held error info object.
    ComError error(DISP_E_EXCEPTION, "saving the document as STL", ComPtr<IErrorInfo>(&info));
    // Baseline taken before any allocation hook exists, so the later empty result can only come
    // from the failed allocation.
    ASSERT_EQ(std::string(ErrorInfoDescription(error)), "The host could not complete the request.");

    HMODULE self = GetModuleHandleA(nullptr);
    test_kit::ImportInterception alloc(self, "ole32.dll", "CoTaskMemAlloc", reinterpret_cast<void*>(&CountedTaskAlloc));
    test_kit::ImportInterception taskFree(self, "ole32.dll", "CoTaskMemFree",
                                          reinterpret_cast<void*>(&CountedTaskFree));
    ASSERT_TRUE(alloc.Active() && taskFree.Active());
    g_realTaskAlloc = reinterpret_cast<TaskAlloc>(alloc.Original());
    // The real functions must be stored before any hooked call happens, because the wrappers call
    // through these pointers.
    g_realTaskFree = reinterpret_cast<TaskFree>(taskFree.Original());
    g_taskBlocks = 0;

    // The conversion's buffer is taken; the text made from it finds no memory.
    test_kit::NextAllocationFails memory(self);
    ASSERT_TRUE(memory.Active());
    // Starts as "unchanged" so the check below can see that an assignment happened.
    CString reason("unchanged");
    memory.Arm();
    EXPECT_NO_THROW(reason = ErrorInfoDescription(error));
    // A disarmed state shows the armed failure was actually used up inside the call.
    EXPECT_FALSE(memory.Armed());
    memory.Disarm();
    EXPECT_EQ(std::string(reason), "");
    // Even when the text cannot be built, the converted buffer must go back to the task allocator.
    EXPECT_EQ(g_taskBlocks, 0) << "the conversion's buffer was not given back";

    memory.Arm();
    // Called directly, the same conversion throws bad_alloc instead of returning an empty text,
    // and the buffer still has to be freed.
    EXPECT_THROW(BstrToAnsi(Bstr("a text from the host").Get()), std::bad_alloc);
    memory.Disarm();
    EXPECT_EQ(g_taskBlocks, 0) << "the conversion's buffer was not given back";
}
