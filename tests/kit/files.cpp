/*
 * Reads, writes and lists whole files for tests, converting each UTF-8 path with u8path and
 * reporting failure by exception or by a false result.
 */
#include "tests/kit/files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace test_kit {

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(fs::u8path(path), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a file that failed to open also throws.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    // The error_code overload turns a missing or unreadable path into false instead of throwing.
    return fs::is_regular_file(fs::u8path(path), ignored);
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    // Throws std::filesystem::filesystem_error when the folder cannot be opened.
    for (const auto& entry : fs::directory_iterator(fs::u8path(path)))
        names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string FolderOf(const std::string& path)
{
    // "C:\t\a.stl" gives "C:\t"; "a.stl" has no separator and gives ".".
    const std::string::size_type cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

}  // namespace test_kit
