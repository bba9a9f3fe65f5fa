/*
 * Prints a session's progress as headings and indented lines when printing is on, and records each
 * failed check either way, so FailedChecks stays complete with printing off. The other members
 * turn the host's records (journal entries, injected failures, discovered add-ins, SetAddInInfo
 * calls) into Say lines.
 */
#include "tools/sehost/session_log.h"

#include <cstdio>

#include "tools/sehost/failure_argument.h"

namespace sehost {

void SessionLog::Step(const std::string& title) const
{
    if (m_print)
        std::printf("\n== %s\n", title.c_str());
}

void SessionLog::Say(const std::string& line) const
{
    if (m_print)
        std::printf("   %s\n", line.c_str());
}

// The failure is recorded independently of m_print, after the line is printed.
void SessionLog::Check(bool ok, const std::string& what)
{
    Say((ok ? "ok: " : "FAILED: ") + what);
    if (!ok)
        m_failedChecks.push_back(what);
}

void SessionLog::StepDetails(const CallJournal& journal, std::size_t begin, const test_kit::ScriptedUser* user) const
{
    const std::vector<JournalEntry>& entries = journal.Entries();
    for (std::size_t i = begin; i < entries.size(); ++i)
        if (FAILED(entries[i].result) || entries[i].operation == "SaveAs")
            Say("host: " + entries[i].Describe());
    if (user)
        for (const test_kit::SeenDialog& seen : user->Seen())
            Say("user saw: " + seen.Describe());
}

void SessionLog::InjectedFailures(const std::map<std::string, HostFailure>& failures) const
{
    if (!failures.empty())
        Step("Host calls made to fail");
    for (const auto& failure : failures)
        Say("the host makes " + failure.first +
            (failure.second.occurrence ? " (call " + std::to_string(failure.second.occurrence) + ")" : std::string()) +
            " fail with " + HResultName(failure.second.result) +
            (failure.second.result == DISP_E_EXCEPTION ? std::string(": \"") + kHostExceptionDescription + "\"" : ""));
}

void SessionLog::Discovered(const DiscoveredAddIn& addIn) const
{
    Say(addIn.clsidText + " \"" + addIn.displayName + "\"\n      summary: " + addIn.summary + "\n      AutoConnect " +
        (addIn.autoConnect ? "1" : "0") + ", " + std::to_string(addIn.environmentCategories.size()) +
        " environments, help " + addIn.helpFile + "\n      server " + addIn.server);
}

void SessionLog::AddInInfo(const std::vector<AddInInfoCall>& calls) const
{
    for (const AddInInfoCall& info : calls) {
        Say("SetAddInInfo: category \"" + info.category + "\", " + std::to_string(info.commandCount) + " commands");
        for (std::size_t i = 0; i < info.names.texts.size(); ++i) {
            std::string text = info.names.texts[i];
            // Newlines in a command's text become '|', so each command stays on one printed line.
            for (char& c : text)
                if (c == '\n')
                    c = '|';
            // A name with no matching id prints -1 as its number.
            Say("   command " + std::to_string(i < info.ids.numbers.size() ? info.ids.numbers[i] : -1L) + ": " + text);
        }
    }
}

}  // namespace sehost
