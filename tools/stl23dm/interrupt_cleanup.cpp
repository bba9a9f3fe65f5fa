#include "tools/stl23dm/interrupt_cleanup.h"

#include "tlmio/TLMIO.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace stl23dm {

#ifndef _WIN32

namespace {

extern "C" void RemoveTempFilesAndDie(int signalNumber)
{
    TLM3DM::RemovePendingFiles();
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

namespace {

// Runs on a thread of its own; the default handler, called next, ends the program.
BOOL WINAPI RemoveTempFilesAndGoOn(DWORD)
{
    TLM3DM::RemovePendingFiles();
    return FALSE;
}

}  // namespace

void RemoveTempFilesWhenInterrupted()
{
    SetConsoleCtrlHandler(RemoveTempFilesAndGoOn, TRUE);
}

#endif

}  // namespace stl23dm
