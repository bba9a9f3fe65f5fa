// Export with a temporary folder and file names that the ANSI code page cannot hold (Wine's is
// 1252 here): the host saves at the exact temporary path, the file lands at the exact path chosen,
// a file at the name's look-alike in the code page ("Lodz.3dm", "Lódz.3dm") stays byte for byte,
// the overwrite question comes only for the chosen file, and every message that names a path
// shows it with all its characters.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export/ExportCommand.h"
#include "product/ProductIdentity.h"
#include "tests/kit/scripted_user.h"
#include "tests/kit/test_folders.h"
#include "tests/kit/wide_text.h"
#include "tools/sehost/sim_host.h"

namespace {

using test_kit::Interaction;
using test_kit::Utf8;
using test_kit::Wide;

constexpr char k3dmSignature[] = "3D Geometry File Format ";

ComPtr<IDispatch> Ref(IDispatch* object)
{
    return ComPtr<IDispatch>(object);
}

// Paths are UTF-8 here, as the scripted user types them.
std::string ReadBytes(const std::string& path)
{
    std::ifstream file(std::filesystem::path(Wide(path)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(std::filesystem::path(Wide(path)), std::ios::binary) << bytes;
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(Wide(folder))))
        names.push_back(Utf8(entry.path().filename().wstring()));
    std::sort(names.begin(), names.end());
    return names;
}

// A file held open without sharing: it can be neither replaced nor deleted while this lives.
class HeldFile {
public:
    explicit HeldFile(const std::string& path)
        : m_handle(CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~HeldFile() { CloseHandle(m_handle); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

class WidePathExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_temp = m_root.path() + "\\Temp Ελλάδα 東京";
        m_out = m_root.path() + "\\Výstup";  // the code page holds this one: only file names differ
        ASSERT_TRUE(CreateDirectoryW(Wide(m_temp).c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(Wide(m_out).c_str(), nullptr));
        const DWORD length = GetEnvironmentVariableW(L"temp", nullptr, 0);
        m_previousTemp.assign(length, L'\0');
        GetEnvironmentVariableW(L"temp", &m_previousTemp[0], length);
        m_previousTemp.resize(length ? length - 1 : 0);
        SetEnvironmentVariableW(L"temp", Wide(m_temp).c_str());
        BuildProductIdentity(Ref(m_host.Application()));
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"temp", m_previousTemp.c_str());
        for (const std::string& folder : {m_temp, m_out}) {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(Wide(folder)), ignored);
        }
    }

    test_kit::ScratchDir m_root;
    std::string m_temp;
    std::string m_out;
    sehost::SimHost m_host;

private:
    std::wstring m_previousTemp;
};

}  // namespace

TEST_F(WidePathExport, WritesTheChosenFileAndLeavesItsLookAlikesByteForByte)
{
    const std::string chosen = m_out + "\\Łódź.3dm";
    WriteBytes(m_out + "\\Lodz.3dm", "another program's Lodz");
    WriteBytes(m_out + "\\Lódz.3dm", "another program's Lódz");

    {
        test_kit::ScriptedUser user;
        user.Expect(Interaction::SaveAs(chosen));
        EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 1);
        // No overwrite question: the chosen file does not exist yet.
        ASSERT_TRUE(user.Satisfied()) << user.Report();
        EXPECT_EQ(user.Seen().size(), 1u) << user.Report();
    }
    EXPECT_EQ(ReadBytes(chosen).rfind(k3dmSignature, 0), 0u);
    EXPECT_EQ(ReadBytes(m_out + "\\Lodz.3dm"), "another program's Lodz");
    EXPECT_EQ(ReadBytes(m_out + "\\Lódz.3dm"), "another program's Lódz");
    EXPECT_EQ(Names(m_out), (std::vector<std::string>{"Lodz.3dm", "Lódz.3dm", "Łódź.3dm"}));
    // The host saved at the exact temporary path, which the export then removed.
    const sehost::JournalEntry* save = m_host.Journal().Last("SaveAs");
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(save->arguments.size(), 1u);
    EXPECT_EQ(save->arguments[0], m_temp + "\\TLMTemp.stl");
    EXPECT_TRUE(Names(m_temp).empty());

    // Now the chosen file exists: the question comes, and Yes replaces it.
    WriteBytes(chosen, "an earlier export");
    test_kit::ScriptedUser user;
    user.Expect(Interaction::SaveAs(chosen)).Expect(Interaction::Message(IDYES));
    EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 1);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    EXPECT_EQ(ReadBytes(chosen).rfind(k3dmSignature, 0), 0u);
    EXPECT_EQ(ReadBytes(m_out + "\\Lódz.3dm"), "another program's Lódz");
}

TEST_F(WidePathExport, MessagesShowThePathWithAllItsCharacters)
{
    // The writer cannot replace a file held open.
    const std::string chosen = m_out + "\\Модель Łódź.3dm";
    WriteBytes(chosen, "held");
    {
        HeldFile held(chosen);
        ASSERT_TRUE(held.Held());
        test_kit::ScriptedUser user;
        user.Expect(Interaction::SaveAs(chosen)).Expect(Interaction::Message(IDYES)).Expect(Interaction::Message(IDOK));
        EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 0);
        ASSERT_TRUE(user.Satisfied()) << user.Report();
        ASSERT_EQ(user.Seen().size(), 3u);
        EXPECT_NE(user.Seen()[2].text.find(chosen), std::string::npos) << user.Seen()[2].text;
    }
    EXPECT_EQ(ReadBytes(chosen), "held");

    // A stale temporary file that cannot be deleted: the message names it.
    const std::string stale = m_temp + "\\TLMTemp.stl";
    WriteBytes(stale, "solid stale\nendsolid stale\n");
    HeldFile held(stale);
    ASSERT_TRUE(held.Held());
    test_kit::ScriptedUser user;
    user.Expect(Interaction::Message(IDOK));
    EXPECT_EQ(ExportActiveDocument(Ref(m_host.Application())), 0);
    ASSERT_TRUE(user.Satisfied()) << user.Report();
    EXPECT_NE(user.Seen()[0].text.find(stale), std::string::npos) << user.Seen()[0].text;
    EXPECT_EQ(user.Seen()[0].caption, "Pelorin for Solid Edge 20 version 1.0");
}
