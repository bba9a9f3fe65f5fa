// The host's scripted session: discover the registered add-ins, create and connect the one that
// connects automatically, set up a part environment, run each of its commands with a scripted
// user answering the dialogs, disconnect, release and unload it. Prints what happens at each step.
//
// Host calls may be made to fail (SessionOptions::failures). The session then goes on through
// every step and checks what must hold whatever failed: every method the host calls returns, a
// command shows at most one message, captioned with the product title and naming the failed
// call; the host objects' references are back where they started; no BSTR, VARIANT or SAFEARRAY
// is left alive; the DLL unloads; no temporary STL file is left and the 3DM path holds a new file
// or what it held before. Those checks are in session_invariants.h, the printing in session_log.h;
// session.cpp holds the steps.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/sehost/host_config.h"
#include "tools/sehost/journal.h"

namespace sehost {

struct SessionOptions {
    std::string exportPath;      // what the user types into the save dialog; an existing file is replaced
    std::string model = "part";  // the active document's model
    std::string modelFile;       // an STL file the document's save copies instead, when given
    std::string readRefusal;     // when given, the add-in must refuse the model with a message holding it
    std::map<std::string, HostFailure> failures;  // host calls made to fail (HostConfig::failures)
    bool print = true;                            // each step and check on standard output
};

struct SessionResult {
    std::vector<std::string> failedChecks;  // empty when every check held
    std::vector<JournalEntry> hostCalls;    // every call the add-in made on the host, in order
};

SessionResult RunScriptedSession(const SessionOptions& options);

// The session as the program runs it: 0 when every check held.
int RunSession(const SessionOptions& options);

}  // namespace sehost
