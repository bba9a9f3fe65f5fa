// UTF-8 text of the test kit and the wide text of the system: the kit's texts (dialog texts,
// typed names, recorded paths) are UTF-8, so that tests can name any file.
#pragma once

#include <string>

namespace test_kit {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::string Utf8(const wchar_t* wide);  // null is the empty text

}  // namespace test_kit
