// Paths as wide text and as 8-bit text at the library's interface: both reach one implementation,
// the wide form names any file (on Windows also one the ANSI code page cannot hold), and the error
// texts keep every character of the path in GetErrorW.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/kit/files.h"
#include "tests/kit/test_folders.h"
#include "tlmio/TLMIO.h"
#include "tlmio/path_text.h"

namespace {

using tlmio::Utf8FromWide;
using tlmio::WideFromUtf8;

// "Łódź Ελλάδα Модуль 東京 🦊": Latin-extended, Greek, Cyrillic, CJK and one beyond the BMP.
const std::string kName =
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
    "\xD0\x9C\xD0\xBE\xD0\xB4\xD1\x83\xD0\xBB\xD1\x8C \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\xA6\x8A";
const std::wstring kWideName =
    L"\u0141\u00f3d\u017a \u0395\u03bb\u03bb\u03ac\u03b4\u03b1 "
    L"\u041c\u043e\u0434\u0443\u043b\u044c \u6771\u4eac \U0001F98A";

std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::u8path(utf8);
}

std::string ReadBytes(const std::string& utf8Path)
{
    std::ifstream file(PathOf(utf8Path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::wstring WidePath(const std::string& utf8)
{
#ifdef _WIN32
    return PathOf(utf8).wstring();
#else
    return WideFromUtf8(utf8.c_str());
#endif
}

}  // namespace

TEST(PathText, UtfConversionsRoundTripEveryScriptAndKeepStrayBytes)
{
    EXPECT_EQ(WideFromUtf8(kName.c_str()), kWideName);
    EXPECT_EQ(Utf8FromWide(kWideName.c_str()), kName);
    EXPECT_EQ(WideFromUtf8(nullptr), L"");
    EXPECT_EQ(Utf8FromWide(nullptr), "");
    // Bytes that are not UTF-8 (a Latin-1 "é", a lone continuation byte, an overlong "/") are
    // each one Latin-1 character, so no 8-bit text is lost.
    EXPECT_EQ(WideFromUtf8("caf\xE9 \x80 \xC0\xAF"), std::wstring(L"caf\u00e9 \u0080 \u00c0\u00af"));
    if (sizeof(wchar_t) == 2) {
        // An unpaired surrogate has no UTF-8 form.
        const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD83E), L'b', 0};
        EXPECT_EQ(Utf8FromWide(lone),
                  "a\xEF\xBF\xBD"
                  "b");
    }
}

TEST(WidePathEntryPoints, ReadAndWriteFilesWhoseNamesNoCodePageHolds)
{
    test_kit::ScratchDir scratch;
    const std::string folder = scratch.path() + "/" + kName;
    std::filesystem::create_directory(PathOf(folder));
    const std::string input = folder + "/" + kName + ".stl";
    const std::string output = folder + "/" + kName + ".3dm";
    std::filesystem::copy_file(PathOf(test_kit::DataPath("sample.stl")), PathOf(input));

    ON_ClassArray<ON_Mesh> meshes;
    ASSERT_EQ(TLMSTL::STLToMesh(WidePath(input).c_str(), meshes), 1) << Utf8FromWide(TLMSTL::GetErrorW().c_str());
    ON_ClassArray<ON_Mesh> again;
    ASSERT_EQ(TLMSTL::STLToMesh(WidePath(input).c_str(), again, 10.0), 1);
    EXPECT_EQ(meshes.Count(), 1);

    ASSERT_EQ(TLM3DM::MeshTo3DM(meshes, WidePath(output).c_str(), 0, 3), 1)
        << Utf8FromWide(TLM3DM::GetErrorW().c_str());
    EXPECT_EQ(ReadBytes(output).rfind("3D Geometry File Format ", 0), 0u);
    // Only the file asked for: the writer's temporary file went in the rename.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder))) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2);

    // The source named by its wide path is refused as the output by any spelling.
    TLM3DMProvenance provenance;
    provenance.applicationName = "test";
    provenance.sourcePathW = WidePath(input);
    const std::string sum = ReadBytes(input);
    EXPECT_EQ(
        TLM3DM::MeshTo3DM(meshes, WidePath(folder + "/../" + kName + "/" + kName + ".stl").c_str(), 0, 3, provenance),
        0);
    EXPECT_EQ(ReadBytes(input), sum);
}

TEST(WidePathEntryPoints, ErrorTextsKeepThePathsCharactersInTheirWideForm)
{
    test_kit::ScratchDir scratch;
    const std::string missing = scratch.path() + "/" + kName + ".stl";
    ON_ClassArray<ON_Mesh> meshes;
    ASSERT_EQ(TLMSTL::STLToMesh(WidePath(missing).c_str(), meshes), 0);
    const std::wstring readError = TLMSTL::GetErrorW();
    EXPECT_NE(readError.find(kWideName + L".stl"), std::wstring::npos) << Utf8FromWide(readError.c_str());
    EXPECT_FALSE(TLMSTL::GetError().IsEmpty());  // the 8-bit form, in the code page

    meshes.Append(ON_Mesh());
    const std::string noFolder = scratch.path() + "/" + kName + "/model.3dm";
    ASSERT_EQ(TLM3DM::MeshTo3DM(meshes, WidePath(noFolder).c_str(), 0, 3), 0);
    const std::wstring writeError = TLM3DM::GetErrorW();
    EXPECT_NE(writeError.find(kWideName), std::wstring::npos) << Utf8FromWide(writeError.c_str());
}

#ifdef _WIN32
// The 8-bit entry points convert from the ANSI code page: a name it holds ("M\xFCller" in 1252)
// works as before.
TEST(EightBitEntryPoints, TakeNamesOfTheAnsiCodePage)
{
    test_kit::ScratchDir scratch;
    const std::wstring folder = PathOf(scratch.path()).wstring() + L"\\Konstruktion M\u00fcller";
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(PathOf(test_kit::DataPath("sample.stl")), folder + L"\\part.stl");
    const CString ansiFolder = CString(scratch.path().c_str()) + "\\Konstruktion M\xFCller";
    ON_ClassArray<ON_Mesh> meshes;
    ASSERT_EQ(TLMSTL::STLToMesh(ansiFolder + "\\part.stl", meshes), 1) << TLMSTL::GetError().GetString();
    ASSERT_EQ(TLM3DM::MeshTo3DM(meshes, ansiFolder + "\\part.3dm", 0, 3), 1) << TLM3DM::GetError().GetString();
    EXPECT_TRUE(std::filesystem::exists(folder + L"\\part.3dm"));
    ASSERT_EQ(TLMSTL::STLToMesh(ansiFolder + "\\missing.stl", meshes), 0);
    EXPECT_NE(TLMSTL::GetError().Find("Konstruktion M\xFCller\\missing.stl"), -1) << TLMSTL::GetError().GetString();
}
#else
// Elsewhere the 8-bit entry points take a path's bytes as the system does: any UTF-8 name, and
// bytes that are no UTF-8 at all.
TEST(EightBitEntryPoints, TakeAnyBytesTheSystemTakes)
{
    test_kit::ScratchDir scratch;
    for (const std::string& name : {kName, std::string("caf\xE9")}) {
        const std::string input = scratch.File(name + ".stl");
        std::filesystem::copy_file(test_kit::DataPath("sample.stl"), input);
        ON_ClassArray<ON_Mesh> meshes;
        ASSERT_EQ(TLMSTL::STLToMesh(input.c_str(), meshes), 1) << TLMSTL::GetError().GetString();
        ASSERT_EQ(TLM3DM::MeshTo3DM(meshes, scratch.File(name + ".3dm").c_str(), 0, 3), 1)
            << TLM3DM::GetError().GetString();
        EXPECT_TRUE(test_kit::FileExists(scratch.File(name + ".3dm")));
    }
}
#endif
