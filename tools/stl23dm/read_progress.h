// How far the reading of a large STL file has come, shown on stderr while it lasts when stderr is
// a terminal: a line "reading NAME: 120 of 1060 MB" that rewrites itself and is cleared at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "tlmio/stl_reader.h"

namespace stl23dm {

class ReadProgress {
public:
    explicit ReadProgress(const std::string& input);
    ~ReadProgress();
    ReadProgress(const ReadProgress&) = delete;
    ReadProgress& operator=(const ReadProgress&) = delete;

    // Makes the reader report to this object (nothing when stderr is not a terminal).
    void Attach(tlmio::StlReadOptions& options);

private:
    static void Report(void* context, std::uint64_t bytesRead, std::uint64_t bytesInAll);

    std::string m_input;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_shown;
    bool m_lineShown = false;
};

}  // namespace stl23dm
