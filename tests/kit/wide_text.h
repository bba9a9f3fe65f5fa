// UTF-8 text of the test kit and the wide text of the system: the kit's texts (dialog texts,
// typed names, recorded paths) are UTF-8, so that tests can name any file.
#pragma once

#include <string>
#include <vector>

namespace test_kit {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);
std::string Utf8(const wchar_t* wide);  // null is the empty text

// A program's wide command line (wmain's) as UTF-8 texts, with a null-ended argv over them.
class Utf8Arguments {
public:
    Utf8Arguments(int argc, wchar_t** argv);
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;
    char** Argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_pointers;
};

}  // namespace test_kit
