/*
 * Turns a model into STL bytes, binary or ASCII, through the test kit's encoder, and writes bytes
 * to a file. Each facet's normal and corners are first copied into the encoder's float arrays.
 */
#include "tools/sehost/stl_file.h"

#include <algorithm>
#include <cstdint>

#include "tests/kit/stl_encoder.h"

namespace sehost {

namespace {

test_kit::StlFacet ToStlFacet(const Facet& facet)
{
    test_kit::StlFacet out;
    auto copy = [](const Vec3f& from, float to[3]) {
        to[0] = from.x;
        to[1] = from.y;
        to[2] = from.z;
    };
    copy(facet.normal, out.normal);
    for (int k = 0; k < 3; ++k)
        copy(facet.corners[k], out.corner[k]);
    return out;
}

std::string BinaryStl(const Model& model)
{
    std::string out;
    // 84 header bytes plus 50 per facet: 10 facets reserve 584 bytes.
    out.reserve(84 + 50 * model.FacetCount());
    // The header's count is the total over all bodies, matching what the loops below append.
    test_kit::AppendStlHeader(out, "sehost binary STL: " + model.name, static_cast<std::uint32_t>(model.FacetCount()));
    for (const Body& body : model.bodies)
        for (const Facet& facet : body.facets)
            test_kit::AppendStlFacet(out, ToStlFacet(facet));
    return out;
}

std::string AsciiStl(const Model& model)
{
    std::string out;
    // ASCII output gets one solid per body, named after it; binary output puts every body's facets
    // under a single header.
    for (const Body& body : model.bodies) {
        test_kit::AppendSolidBegin(out, body.name);
        for (const Facet& facet : body.facets)
            test_kit::AppendAsciiFacet(out, ToStlFacet(facet), test_kit::StlNumbers::Exponent);
        test_kit::AppendSolidEnd(out, body.name);
    }
    return out;
}

// Closes a file handle on every way out.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) noexcept : m_handle(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    HANDLE Get() const noexcept { return m_handle; }

private:
    HANDLE m_handle;
};

HRESULT LastError()
{
    DWORD error = GetLastError();
    // HRESULT_FROM_WIN32(0) would be S_OK, so a failure that left no error code is still reported,
    // as E_FAIL.
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

std::string StlBytes(const Model& model, StlFormat format)
{
    return format == StlFormat::Binary ? BinaryStl(model) : AsciiStl(model);
}

HRESULT WriteFileBytes(const wchar_t* path, const std::string& bytes)
{
    if (!path || !*path)
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    // CREATE_ALWAYS replaces an existing file; share mode 0 keeps other opens out while writing.
    FileHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return LastError();
    std::size_t done = 0;
    while (done < bytes.size()) {
        // At most 1 MiB per call keeps the count within a DWORD; a 3 MiB string takes three calls.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        // A write that moves zero bytes counts as failure, which also keeps the loop from
        // spinning.
        if (!WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return LastError();
        done += written;
    }
    return S_OK;
}

}  // namespace sehost
