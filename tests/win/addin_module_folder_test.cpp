// Pelorin.dll installed where users install it: in a folder whose path has blanks and letters
// beyond ASCII (also ones that the ANSI code page cannot hold), and as a copy under another file
// name. Help and help on a command find the help file beside the module it runs from, and a
// missing help file shows nothing. ShellExecuteW and HtmlHelpW are recorded, so no other program
// and no viewer starts.
#include <gtest/gtest.h>

#include <windows.h>
#include <htmlhelp.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "tests/kit/html_help_recorder.h"
#include "tests/kit/scripted_user.h"
#include "tests/kit/shell_call_recorder.h"
#include "tests/kit/test_folders.h"
#include "tests/kit/wide_text.h"
#include "tests/win/addin_fixture.h"

namespace {

using test_kit::Utf8;
using test_kit::Wide;

// Pelorin.dll, renamed to `dllName`, and the libraries it needs (with or without the help file),
// copied into `folder` below a fresh temporary folder; all of it goes at the end of scope.
class PlacedAddIn {
public:
    PlacedAddIn(const std::wstring& folder, const std::wstring& dllName, bool withHelpFile)
    {
        std::wstring source = win_test::PelorinDllPath();
        source.resize(source.find_last_of(L'\\') + 1);
        m_folder = Wide(m_root.path());  // ASCII
        for (std::size_t start = 0; start <= folder.size();) {
            std::size_t end = folder.find(L'\\', start);
            if (end == std::wstring::npos)
                end = folder.size();
            m_folder += L"\\" + folder.substr(start, end - start);
            CreateDirectoryW(m_folder.c_str(), nullptr);
            m_folders.push_back(m_folder);
            start = end + 1;
        }
        std::vector<std::pair<std::wstring, std::wstring>> copies = {
            {L"Pelorin.dll", dllName}, {L"TLMIO.dll", L"TLMIO.dll"}, {L"TLMGUI.dll", L"TLMGUI.dll"}};
        if (withHelpFile)
            copies.emplace_back(L"Pelorin.chm", L"Pelorin.chm");
        for (const auto& copy : copies) {
            std::wstring target = m_folder + L"\\" + copy.second;
            if (CopyFileW((source + copy.first).c_str(), target.c_str(), FALSE))
                m_files.push_back(target);
            else
                ADD_FAILURE() << "cannot copy " << Utf8(copy.first) << ": error " << GetLastError();
        }
    }
    PlacedAddIn(const PlacedAddIn&) = delete;
    PlacedAddIn& operator=(const PlacedAddIn&) = delete;
    ~PlacedAddIn()
    {
        for (const std::wstring& file : m_files)
            DeleteFileW(file.c_str());
        for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder)
            RemoveDirectoryW(folder->c_str());
    }

    std::wstring DllPath() const { return m_files.empty() ? std::wstring() : m_files.front(); }
    std::wstring Folder() const { return m_folder; }

private:
    test_kit::ScratchDir m_root;
    std::wstring m_folder;
    std::vector<std::wstring> m_folders;
    std::vector<std::wstring> m_files;
};

// What the Help command (when asked) and help on the Export command did, run by the simulated
// host on the add-in loaded from `dllPath`.
struct HelpRun {
    std::vector<std::string> shellFiles;
    HRESULT commandHelp = E_FAIL;
    std::vector<test_kit::HtmlHelpCall> viewerCalls;
    std::vector<test_kit::SeenDialog> dialogs;
};

HelpRun RunHelp(const std::wstring& dllPath, bool helpCommand)
{
    HelpRun run;
    // In this order, so that they go in reverse: the add-in object, the host, the DLL.
    sehost::AddInLibrary library(dllPath);
    sehost::SimHost host;
    ComPtr<ISolidEdgeAddIn> addIn;
    EXPECT_TRUE(library.Loaded()) << "LoadLibrary failed with " << library.LoadError();
    if (!library.Loaded() || library.CreateAddIn(win_test::kClsidPelorinAddIn, addIn) != S_OK ||
        addIn->OnConnection(host.Application(), 0, host.AddIn()) != S_OK) {
        ADD_FAILURE() << "the add-in did not connect";
        return run;
    }
    {
        test_kit::ShellCallRecorder shell(library.Module());
        test_kit::HtmlHelpRecorder viewer(library.Module());
        EXPECT_TRUE(shell.Active() && viewer.Active());
        test_kit::ScriptedUser user;
        if (helpCommand) {
            EXPECT_EQ(host.FireCommand(1), S_OK);
        }
        run.commandHelp = host.FireCommandHelp(0, HELP_CONTEXT, 0);
        for (const test_kit::ShellCall& call : shell.Calls())
            run.shellFiles.push_back(call.file);
        run.viewerCalls = viewer.Calls();
        run.dialogs = user.Seen();
    }
    EXPECT_EQ(addIn->OnDisconnection(0), S_OK);
    return run;
}

}  // namespace

TEST(ModuleFolder, HelpFindsTheHelpFileBesideTheModuleWhereverItIsAndWhateverItIsCalled)
{
    const struct {
        const wchar_t* folder;
        const wchar_t* dllName;
    } cases[] = {
        {L"Program Files\\Konstruktion M\u00fcller\\Pelorin", L"Pelorin.dll"},
        {L"Renamed copy", L"Pelorin Export.dll"},
        // Beyond the ANSI code page: Latin-extended with a look-alike there ("Lodz"), Cyrillic,
        // Greek, CJK.
        {L"Łódź\\Модуль Ελλάδα 東京", L"Pelorin.dll"},
    };
    for (const auto& c : cases) {
        PlacedAddIn placed(c.folder, c.dllName, true);
        const std::string folder = Utf8(placed.Folder());
        SCOPED_TRACE(folder);
        const std::string helpFile = folder + "\\Pelorin.chm";

        HelpRun run = RunHelp(placed.DllPath(), true);
        EXPECT_EQ(run.shellFiles, std::vector<std::string>{helpFile});  // whole, without quotes
        EXPECT_EQ(run.commandHelp, S_OK);
        ASSERT_EQ(run.viewerCalls.size(), 1u);
        EXPECT_EQ(run.viewerCalls[0].file, helpFile);
        EXPECT_EQ(run.viewerCalls[0].command, UINT(HH_DISPLAY_TOPIC));
        EXPECT_EQ(run.viewerCalls[0].page, "export.html");
        EXPECT_TRUE(run.dialogs.empty());
    }
}

TEST(ModuleFolder, WithoutTheHelpFileHelpOnACommandShowsNothing)
{
    PlacedAddIn placed(L"No help here", L"Pelorin.dll", false);
    HelpRun run = RunHelp(placed.DllPath(), false);
    EXPECT_EQ(run.commandHelp, S_FALSE);
    EXPECT_TRUE(run.viewerCalls.empty());
    EXPECT_TRUE(run.dialogs.empty());
}
