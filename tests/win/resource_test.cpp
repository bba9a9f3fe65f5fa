// What Pelorin.dll carries as resources: its strings, version, command bitmaps and type library.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <string>
#include <vector>

#include "com/Bstr.h"
#include "com/ComPtr.h"

namespace {

// Returns the folder of the running test program, backslash included. If there were no backslash,
// npos + 1 wraps to 0 and the result is empty, so the DLL is looked up by bare name.
std::string BinFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path);
    return text.substr(0, text.find_last_of('\\') + 1);
}

class PelorinResources : public ::testing::Test {
protected:
    // Loaded once and shared by every PelorinResources test. Loading as a data file maps the
    // resources without running the DLL's entry point.
    static void SetUpTestSuite()
    {
        s_module = LoadLibraryExA((BinFolder() + "Pelorin.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite() { FreeLibrary(s_module); }

    // Each fixture test stops at once when the load failed, before any resource lookup uses a null
    // module.
    void SetUp() override { ASSERT_NE(s_module, nullptr) << "Pelorin.dll did not load"; }

    static std::string String(UINT id)
    {
        // String tables are stored in blocks of 16, so string 107 lives in block 107 / 16 + 1 = 7.
        // Looking that block up in US English first means a string that exists only in another
        // language yields the marker text instead of a match.
        HRSRC block = FindResourceExA(s_module, RT_STRING, MAKEINTRESOURCEA(id / 16 + 1),
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        if (!block)
            return "(no block in 1033)";
        char text[1024] = "";
        int length = LoadStringA(s_module, id, text, sizeof(text));
        // LoadStringA returns the number of characters copied, so a missing string (0) or a
        // failure gives an empty result rather than a negative size.
        return std::string(text, static_cast<std::size_t>(length > 0 ? length : 0));
    }

    static HMODULE s_module;
};
HMODULE PelorinResources::s_module = nullptr;

// What ReadBitmap reports; it stays zero and empty when the bitmap resource is not found.
struct BitmapFacts {
    LONG width, height;
    WORD bits;
    DWORD compression;
    std::vector<RGBQUAD> palette;
    std::vector<unsigned char> pixels;  // one palette index per pixel, top row first
};

BitmapFacts ReadBitmap(HMODULE module, int id)
{
    BitmapFacts facts{};
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP);
    if (!found)
        return facts;
    const auto* info = static_cast<const BITMAPINFO*>(LockResource(LoadResource(module, found)));
    const BITMAPINFOHEADER& header = info->bmiHeader;
    facts.width = header.biWidth;
    facts.height = header.biHeight;
    facts.bits = header.biBitCount;
    facts.compression = header.biCompression;
    // Copies exactly 16 colour entries, the table size of the 4-bit bitmaps the tests expect.
    facts.palette.assign(info->bmiColors, info->bmiColors + 16);

    // The pixels as the system decodes them, uncompressed, 8 bits per pixel.
    HDC screen = GetDC(nullptr);
    // Room for 256 colours, because GetDIBits writes an 8-bit colour table after the header when
    // asked for 8 bits per pixel.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } request{};
    request.header.biSize = sizeof(BITMAPINFOHEADER);
    request.header.biWidth = facts.width;
    // A negative height asks for top-down rows, so pixels[0] is the top-left pixel even though the
    // resource is stored bottom-up.
    request.header.biHeight = -facts.height;
    request.header.biPlanes = 1;
    request.header.biBitCount = 8;
    request.header.biCompression = BI_RGB;
    // The pixel bits start right after the header and its 16-entry colour table. Decoding through
    // a bitmap turns BI_RLE4 data into plain pixels, so compressed and uncompressed resources can
    // be compared.
    HBITMAP bitmap = CreateDIBitmap(screen, &header, CBM_INIT,
                                    reinterpret_cast<const BYTE*>(info) + header.biSize + 16 * sizeof(RGBQUAD), info,
                                    DIB_RGB_COLORS);
    // Each 8-bit row is padded to a multiple of 4 bytes: width 48 stays 48, while a width of 50
    // would become 52.
    LONG stride = (facts.width + 3) & ~3;
    std::vector<unsigned char> rows(static_cast<std::size_t>(stride * facts.height));
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(facts.height), rows.data(), reinterpret_cast<BITMAPINFO*>(&request),
              DIB_RGB_COLORS);
    // Copies only the first `width` bytes of each row, dropping the padding so pixels holds width
    // × height entries.
    for (LONG y = 0; y < facts.height; ++y)
        facts.pixels.insert(facts.pixels.end(), rows.begin() + y * stride, rows.begin() + y * stride + facts.width);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    return facts;
}

std::string VersionString(const std::vector<char>& block, const char* name)
{
    char* value = nullptr;
    UINT length = 0;
    // The block name 040904b0 is language 0x0409 with code page 0x04B0, the pair the translation
    // check below expects.
    std::string path = std::string("\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
        return "(missing)";
    // The "(missing)" text keeps an absent value apart from a present but empty one such as
    // OLESelfRegister.
    return length > 0 ? std::string(value) : std::string();
}

}  // namespace

TEST_F(PelorinResources, StringTableInUsEnglish)
{
    EXPECT_EQ(String(101), "Pelorin for Solid Edge");
    EXPECT_EQ(String(104), "Pelorin for Solid Edge");
    // rfind with position 0 matches only at the start, so this checks the comment's leading text.
    EXPECT_EQ(String(107).rfind("Rhinoceros/OpenNURBS 3DM file export add-in for Solid Edge", 0), 0u) << String(107);
    EXPECT_NE(String(107).find("TALMIR"), std::string::npos);
    EXPECT_EQ(String(108), "CPelorin.hlp");
}

TEST_F(PelorinResources, VersionResource)
{
    std::string path = BinFolder() + "Pelorin.dll";
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word holds the first number and the low word the second, so 0x00010000 and
    // 0x00040000 read as 1, 0 and 4, 0, matching the FileVersion text.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00040000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00040000u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed->dwFileSubtype, 0u);

    struct Entry {
        const char* name;
        std::string text;
    } entries[] = {
        {"Comments", String(107)},           {"CompanyName", "TALMIR"},   {"FileDescription", "Pelorin Module"},
        {"FileVersion", "1, 0, 4, 0"},       {"InternalName", "Pelorin"}, {"OLESelfRegister", ""},
        {"OriginalFilename", "Pelorin.DLL"}, {"PrivateBuild", ""},        {"ProductName", "Pelorin Module"},
        {"ProductVersion", "1, 0, 4, 0"},    {"SpecialBuild", ""},
    };
    for (const Entry& entry : entries)
        EXPECT_EQ(VersionString(block, entry.name), entry.text) << entry.name;
    // For these two values only presence is checked, not their text.
    EXPECT_NE(VersionString(block, "LegalCopyright"), "(missing)");
    EXPECT_NE(VersionString(block, "LegalTrademarks"), "(missing)");

    WORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // Four bytes hold exactly one language and code page pair of two WORDs.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04B0);
}

TEST_F(PelorinResources, CommandBitmaps)
{
    struct Case {
        int id;
        LONG width, height;
        DWORD compression;
    } cases[] = {
        {128, 48, 15, BI_RGB},
        {131, 48, 15, BI_RGB},
        {129, 72, 23, BI_RLE4},
        {130, 72, 23, BI_RGB},
    };
    // RGBQUAD order is blue, green, red, reserved, so this is 192 in every channel.
    const RGBQUAD lightGrey = {192, 192, 192, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        BitmapFacts facts = ReadBitmap(s_module, c.id);
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);  // positive: stored bottom-up
        EXPECT_EQ(facts.bits, 4);
        EXPECT_EQ(facts.compression, c.compression);
        ASSERT_EQ(facts.palette.size(), 16u);
        EXPECT_EQ(std::memcmp(&facts.palette[7], &lightGrey, sizeof(RGBQUAD)), 0);
        EXPECT_EQ(facts.palette[15].rgbRed, 255);
        ASSERT_FALSE(facts.pixels.empty());
        // Each cell's corner is background.
        for (LONG cell = 0; cell < 3; ++cell)
            EXPECT_EQ(facts.pixels[static_cast<std::size_t>(cell * c.width / 3)], 7) << "cell " << cell;
    }
    // Resources 128 and 131 must decode to identical images.
    EXPECT_EQ(ReadBitmap(s_module, 128).pixels, ReadBitmap(s_module, 131).pixels);
    // The RLE4 bitmap 129 must decode to the same pixels as the uncompressed 130.
    EXPECT_EQ(ReadBitmap(s_module, 129).pixels, ReadBitmap(s_module, 130).pixels);
}

TEST(PelorinTypeLibrary, SixHiddenCreatableCoclassesWithImportedDefaults)
{
    std::wstring path;
    {
        std::string narrow = BinFolder() + "Pelorin.dll";
        path.assign(narrow.begin(), narrow.end());
    }
    ComPtr<ITypeLib> library;
    // REGKIND_NONE reads the type library straight from the DLL without registering it.
    ASSERT_EQ(LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.ReleaseAndGetAddressOf()), S_OK);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    const GUID libraryId = {0xD8FBFAF3, 0x6891, 0x4C76, {0xAB, 0x75, 0x01, 0x11, 0x79, 0x3B, 0xF4, 0x6C}};
    EXPECT_TRUE(IsEqualGUID(attributes->guid, libraryId));
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    EXPECT_EQ(attributes->lcid, 0x0409u);
    // A pointer size of 4 means a 32-bit test build, which must match a SYS_WIN32 library.
    EXPECT_EQ(attributes->syskind, sizeof(void*) == 4 ? SYS_WIN32 : SYS_WIN64) << "built for the other architecture";
    EXPECT_EQ(attributes->wLibFlags & ~LIBFLAG_FHASDISKIMAGE, 0);  // the reader adds that one on load
    library->ReleaseTLibAttr(attributes);

    Bstr name, doc;
    // Index -1 asks for the documentation of the library itself rather than of one of its types.
    ASSERT_EQ(
        library->GetDocumentation(-1, name.ReleaseAndGetAddressOf(), doc.ReleaseAndGetAddressOf(), nullptr, nullptr),
        S_OK);
    EXPECT_STREQ(name.Get(), L"CPelorinLib");
    EXPECT_STREQ(doc.Get(), L"CPelorin 1.0 Type Library");

    const GUID kIUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    struct Expected {
        const wchar_t* name;
        const wchar_t* defaultInterface;
        GUID clsid;
        GUID defaultIid;
    } expected[] = {
        {L"CPELORINAddInEvents",
         L"ISEAddInEvents",
         {0x8FF79A3B, 0x2526, 0x43D3, {0x80, 0x32, 0xC7, 0x94, 0x23, 0xCC, 0xE3, 0x63}},
         {0x0F539244, 0x4816, 0x11D2, {0xB5, 0xAC, 0x08, 0x00, 0x36, 0xE8, 0xB8, 0x02}}},
        {L"Commands",
         L"IUnknown",
         {0x0B69BBBA, 0x50E5, 0x471C, {0x88, 0x40, 0x82, 0xBF, 0x88, 0x59, 0xA8, 0x00}},
         kIUnknown},
        {L"CPELORINCommand",
         L"IUnknown",
         {0x703BA9CD, 0x69B1, 0x422E, {0xA2, 0x32, 0xA6, 0x71, 0x7C, 0xB8, 0x60, 0x10}},
         kIUnknown},
        {L"CommandEvents",
         L"ISECommandEvents",
         {0x749E1E09, 0x5CCF, 0x4EF0, {0xAB, 0x71, 0x83, 0xEF, 0x0B, 0x1A, 0x5D, 0xA3}},
         {0x19466B47, 0x2A10, 0x11D1, {0xBA, 0x2E, 0x08, 0x00, 0x36, 0x23, 0x06, 0x02}}},
        {L"MouseEvents",
         L"ISEMouseEvents",
         {0x784DBDCF, 0xAB5A, 0x4ABA, {0xA0, 0xA7, 0xE4, 0x77, 0x51, 0x55, 0x5E, 0xA9}},
         {0x19466B48, 0x2A10, 0x11D1, {0xBA, 0x2E, 0x08, 0x00, 0x36, 0x23, 0x06, 0x02}}},
        {L"CommandWindowEvents",
         L"ISECommandWindowEvents",
         {0xA7B636B5, 0x790E, 0x4D7D, {0xA9, 0xD2, 0x3C, 0xD9, 0xE3, 0x0B, 0xA1, 0xB8}},
         {0x8460FFD7, 0x2A24, 0x11D1, {0xBA, 0x2E, 0x08, 0x00, 0x36, 0x23, 0x06, 0x02}}},
    };
    // Type infos are compared by index, so the coclasses must appear in the library in the order
    // of `expected`.
    ASSERT_EQ(library->GetTypeInfoCount(), 6u);
    for (UINT i = 0; i < 6; ++i) {
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(library->GetTypeInfo(i, info.ReleaseAndGetAddressOf()), S_OK);
        TYPEATTR* type = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
        Bstr coclassName;
        info->GetDocumentation(MEMBERID_NIL, coclassName.ReleaseAndGetAddressOf(), nullptr, nullptr, nullptr);
        EXPECT_STREQ(coclassName.Get(), expected[i].name);
        EXPECT_EQ(type->typekind, TKIND_COCLASS);
        EXPECT_TRUE(IsEqualGUID(type->guid, expected[i].clsid)) << "the CLSID of " << i;
        // 0x12 is TYPEFLAG_FHIDDEN together with TYPEFLAG_FCANCREATE.
        EXPECT_EQ(type->wTypeFlags, 0x12);
        // Each coclass lists one interface and declares no functions of its own.
        EXPECT_EQ(type->cImplTypes, 1);
        EXPECT_EQ(type->cFuncs, 0);

        INT flags = 0;
        EXPECT_EQ(info->GetImplTypeFlags(0, &flags), S_OK);
        EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
        HREFTYPE reference = 0;
        ComPtr<ITypeInfo> implemented;
        ASSERT_EQ(info->GetRefTypeOfImplType(0, &reference), S_OK);
        // The default interface is resolved through a reference, which needs the library it lives
        // in.
        ASSERT_EQ(info->GetRefTypeInfo(reference, implemented.ReleaseAndGetAddressOf()), S_OK)
            << "the imported library did not resolve";
        Bstr interfaceName;
        implemented->GetDocumentation(MEMBERID_NIL, interfaceName.ReleaseAndGetAddressOf(), nullptr, nullptr, nullptr);
        EXPECT_STREQ(interfaceName.Get(), expected[i].defaultInterface);
        TYPEATTR* interfaceType = nullptr;
        ASSERT_EQ(implemented->GetTypeAttr(&interfaceType), S_OK);
        EXPECT_TRUE(IsEqualGUID(interfaceType->guid, expected[i].defaultIid)) << "the default interface of " << i;
        implemented->ReleaseTypeAttr(interfaceType);
        ComPtr<ITypeLib> home;
        UINT index = 0;
        // The library that holds the default interface must be a different object from the
        // add-in's own library.
        ASSERT_EQ(implemented->GetContainingTypeLib(home.ReleaseAndGetAddressOf(), &index), S_OK);
        EXPECT_NE(home.Get(), library.Get()) << "the interface was copied into the add-in's library";
        info->ReleaseTypeAttr(type);
    }
}
