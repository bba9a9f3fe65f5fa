/*
 * Maps an archive version to the writer's format settings, leaving the output untouched for an
 * unknown version, and builds the version list used in messages.
 */
#include "tlmio/3dm_archive_format.h"

#include <string>

namespace tlmio {

bool FindArchiveFormat(int version, ArchiveFormat& format)
{
    bool known = false;
    for (int supported : kArchiveVersions)
        known = known || supported == version;
    if (!known)
        return false;
    format.version = version;
    format.eightByteValues = version >= 50;
    // For example, 50 gives 8-byte values and INT64_MAX, while 4 gives UINT32_MAX.
    format.maxFileSize = format.eightByteValues ? uint64_t(INT64_MAX) : uint64_t(UINT32_MAX);
    return true;
}

const char* SupportedArchiveVersionsText()
{
    // Built once, on the first call; the static string keeps the returned pointer valid.
    static const std::string text = [] {
        constexpr std::size_t count = sizeof kArchiveVersions / sizeof kArchiveVersions[0];
        std::string list;
        for (std::size_t i = 0; i < count; ++i)
            list += (i == 0 ? "" : i + 1 == count ? " and " : ", ") + std::to_string(kArchiveVersions[i]);
        return list;
    }();
    return text.c_str();
}

}  // namespace tlmio
