// What must hold in every session, whatever host calls were made to fail: each method the host
// calls returns S_OK or passes the failure on; a command shows at most one message, captioned
// with the product title and naming the failed call; the writer leaves no temporary file; the
// host objects' references are back where they started; no BSTR, VARIANT or SAFEARRAY is left.
// Each check is printed and kept by the session's log.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "com/ComPtr.h"
#include "tests/kit/automation_ledger.h"
#include "tests/kit/scripted_user.h"
#include "tools/sehost/environment.h"
#include "tools/sehost/session_log.h"
#include "tools/sehost/sim_host.h"

namespace sehost {

constexpr char kProductTitle[] = "Pelorin for Solid Edge 20 version 1.0";
constexpr char kFallbackTitle[] = "Pelorin for Solid Edge";  // before a title was ever built

// The system's text for an HRESULT.
std::string ResultText(HRESULT hr);

// The first host call since `begin` that failed, or null.
const JournalEntry* FailedCallSince(const CallJournal& journal, std::size_t begin);

// The add-in's message boxes among what the user saw (not the save dialog's own prompts).
std::vector<const test_kit::SeenDialog*> AddInMessages(const test_kit::ScriptedUser& user);

// A method the host called since `begin` returned S_OK or passed a failed host call on.
void CheckMethodResult(SessionLog& log, SimHost& host, const std::string& name, HRESULT hr, std::size_t begin);

// A command returned S_OK; a failed host call since `begin` gave one message naming it, else none came.
void CheckCommand(SessionLog& log, SimHost& host, const std::string& name, HRESULT hr, std::size_t begin,
                  const test_kit::ScriptedUser& user);

// The writer's temporary files (".tlmio-*.tmp") are gone from the folder.
void CheckNoStrayTemporary(SessionLog& log, const std::string& folder);

struct HostReferences {
    ULONG application = 0, document = 0, addIn = 0, eventSource = 0;
};
HostReferences CountHostReferences(const SimHost& host);

// Every host object the add-in touched holds the references it held before the add-in came.
void CheckHostReferences(SessionLog& log, const SimHost& host, const HostReferences& before,
                         const ComPtr<Environment>& part);

void CheckNoLiveAutomationValues(SessionLog& log, const test_kit::AutomationLedger& ledger);

}  // namespace sehost
