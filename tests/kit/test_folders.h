// The folders a test works in: the fixtures' folder (tests/data) and scratch folders of its own.
#pragma once

#include <string>

namespace test_kit {

// Absolute path of a file in tests/data.
std::string DataPath(const std::string& name);

// A fresh empty folder in the temporary folder, named after the process and a serial number,
// removed with everything in it when the object goes. Its path is UTF-8.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string File(const std::string& name) const;  // path of `name` inside the folder

private:
    std::string m_path;
};

}  // namespace test_kit
