// The system's words for an error, as the library sets them inside its own sentences.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tlmio/system_error_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

TEST(SystemErrorText, ReadsInsideASentenceAndIsEmptyForNoError)
{
    EXPECT_STREQ(tlmio::FileErrorText(0).GetString(), "");
#ifdef _WIN32
    // FormatMessage ends its texts with a full stop and a line break; neither may remain.
    for (unsigned long code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_PATH_NOT_FOUND}) {
        const std::string text = tlmio::FileErrorText(static_cast<int>(code)).GetString();
        SCOPED_TRACE(text);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_EQ(std::string(".\r\n ").find(text.back()), std::string::npos) << code;
    }
    EXPECT_STREQ(tlmio::WindowsErrorText(0xDEADBEEFul).GetString(), "system error 3735928559");
#else
    EXPECT_STREQ(tlmio::FileErrorText(ENOENT).GetString(), std::strerror(ENOENT));
#endif
}
