// What the scripted session prints and what it keeps of its checks: a heading for each step,
// indented lines under it, each check as "ok:" or "FAILED:", the host calls and dialogs a step
// brought about. Printing can be turned off; the failed checks are kept either way.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tests/kit/scripted_user.h"
#include "tools/sehost/addin_discovery.h"
#include "tools/sehost/addin_info.h"
#include "tools/sehost/host_config.h"
#include "tools/sehost/journal.h"

namespace sehost {

class SessionLog {
public:
    explicit SessionLog(bool print) : m_print(print) {}

    void Step(const std::string& title) const;
    void Say(const std::string& line) const;
    void Check(bool ok, const std::string& what);
    const std::vector<std::string>& FailedChecks() const noexcept { return m_failedChecks; }

    // The host calls since `begin` that failed or saved the document, then what the user saw.
    void StepDetails(const CallJournal& journal, std::size_t begin, const test_kit::ScriptedUser* user) const;
    void InjectedFailures(const std::map<std::string, HostFailure>& failures) const;
    void Discovered(const DiscoveredAddIn& addIn) const;
    void AddInInfo(const std::vector<AddInInfoCall>& calls) const;

private:
    bool m_print;
    std::vector<std::string> m_failedChecks;
};

}  // namespace sehost
