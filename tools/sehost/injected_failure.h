// The failure a test configured for one call (HostConfig::failures), and what the host tells the
// caller about it beyond the HRESULT.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "tools/sehost/host_state.h"

namespace sehost {

// Looks the call up as "operation", "Object.operation" and "Object#id" (a dispatch identifier or
// a function-table slot); true and the HRESULT when one is configured for this occurrence of it
// (counted in the journal, which does not hold this call yet).
bool FindInjectedFailure(const HostState& state, const std::string& object, const std::string& operation, long id,
                         HRESULT& failure);

// Whether a journalled call answers to a failure key.
bool CallMatchesKey(const JournalEntry& entry, const std::string& key);

// DISP_E_EXCEPTION from an automation call: the EXCEPINFO the caller receives (when it gave one).
void FillHostException(const HostConfig& config, const std::string& object, EXCEPINFO* exception);

// The thread's error information after a failed function-table call of an object that supports it:
// the host's description for DISP_E_EXCEPTION, cleared for every other failure.
void SetHostErrorInfo(HRESULT failure, const std::string& object, REFIID iid);

}  // namespace sehost
