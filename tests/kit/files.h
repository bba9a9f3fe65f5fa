// Whole files for tests and the simulated host. Paths are UTF-8 on every system, so that a test
// can name any file; no GoogleTest, so that programs built without the tests can use them too.
#pragma once

#include <string>
#include <vector>

namespace test_kit {

// Both throw std::runtime_error when the file cannot be written or read.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

bool FileExists(const std::string& path);                      // a file, not a folder
std::vector<std::string> ListFolder(const std::string& path);  // file names, sorted, UTF-8

// The folder that holds `path` ("." for a bare name), split at the last '/' or '\'.
std::string FolderOf(const std::string& path);

}  // namespace test_kit
