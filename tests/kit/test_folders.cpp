/*
 * Gives tests the fixtures' folder path and scratch folders in the system temporary folder. A
 * ScratchDir creates its folder at construction, keeps the path as UTF-8 for File to join names
 * onto, and removes the whole tree when destroyed.
 */
#include "tests/kit/test_folders.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace test_kit {

namespace {

// Part of every scratch name, so concurrent test processes pick different names.
long ProcessId()
{
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

// "pelorin-<process>-<clock>-<serial>": unique among the process's folders by the serial, and
// apart from those a process of the same id left behind by the clock.
fs::path FreshScratchName()
{
    // Atomic, so ScratchDirs built on several threads still get distinct serials; the
    // post-increment gives 0 to the first.
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return "pelorin-" + std::to_string(ProcessId()) + "-" + std::to_string(stamp) + "-" + std::to_string(serial++);
}

}  // namespace

std::string DataPath(const std::string& name)
{
    return std::string(PELORIN_TEST_DATA_DIR) + "/" + name;
}

ScratchDir::ScratchDir()
{
    const fs::path dir = fs::temp_directory_path() / FreshScratchName();
    // create_directories returns false when the folder already exists, so a clash throws rather
    // than sharing another folder.
    if (!fs::create_directories(dir))
        throw std::runtime_error("scratch folder already there: " + dir.u8string());
    m_path = dir.u8string();
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    const fs::path dir = fs::u8path(m_path);
    // Owner rights go back on the top folder first, for tests that made it read-only; the
    // error_code overloads keep the destructor from throwing.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
}

std::string ScratchDir::File(const std::string& name) const
{
    return (fs::u8path(m_path) / fs::u8path(name)).u8string();
}

}  // namespace test_kit
