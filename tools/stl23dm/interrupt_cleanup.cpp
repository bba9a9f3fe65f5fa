#include "tools/stl23dm/interrupt_cleanup.h"

#include "tlmio/pending_temp_files.h"

#ifndef _WIN32
#include <csignal>
#endif

namespace stl23dm {

#ifndef _WIN32

namespace {

extern "C" void RemoveTempFilesAndDie(int signalNumber)
{
    tlmio::RemovePendingTempFiles();
    // SA_RESETHAND restored the default action; the signal, blocked while this runs, ends the
    // program once the handler returns.
    raise(signalNumber);
}

}  // namespace

void RemoveTempFilesWhenInterrupted()
{
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveTempFilesAndDie;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signalNumber, &action, nullptr);
    }
}

#else

// The temporary file is open without delete sharing while it is written, so a console control
// handler (which runs on a thread of its own) could not remove it.
void RemoveTempFilesWhenInterrupted() {}

#endif

}  // namespace stl23dm
