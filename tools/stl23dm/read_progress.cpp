/*
 * Draws a self-rewriting progress line on stderr while the STL reader reports, and only when
 * stderr is a terminal. Attach gives the reader the static Report with this object as its context.
 * Report throttles the line by time, and the destructor blanks it if one was drawn, so the object
 * must outlive the read.
 */
#include "tools/stl23dm/read_progress.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace stl23dm {

namespace {

// A read shorter than this shows nothing; the line changes at most this often.
constexpr std::chrono::milliseconds kQuietStart(1000);
constexpr std::chrono::milliseconds kRedrawInterval(200);

bool StderrIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

}  // namespace

ReadProgress::ReadProgress(const std::string& input) : m_input(input), m_start(std::chrono::steady_clock::now()) {}

ReadProgress::~ReadProgress()
{
    if (m_lineShown) {
        // Spaces as wide as the name plus 40 cover the "reading NAME: N of M MB" text at common
        // sizes; the closing \r returns to the line's start.
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_input.size()) + 40, "");
        std::fflush(stderr);
    }
}

void ReadProgress::Attach(tlmio::StlReadOptions& options)
{
    if (!StderrIsTerminal())
        return;
    options.progress = &ReadProgress::Report;
    options.progressContext = this;
}

void ReadProgress::Report(void* context, std::uint64_t bytesRead, std::uint64_t bytesInAll)
{
    ReadProgress& self = *static_cast<ReadProgress*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (now - self.m_start < kQuietStart || (self.m_lineShown && now - self.m_shown < kRedrawInterval))
        return;
    const double megabyte = 1024.0 * 1024.0;
    std::fprintf(stderr, "\rreading %s: %.0f of %.0f MB", self.m_input.c_str(), bytesRead / megabyte,
                 bytesInAll / megabyte);
    std::fflush(stderr);
    self.m_shown = now;
    self.m_lineShown = true;
}

}  // namespace stl23dm
