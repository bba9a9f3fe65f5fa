/*
 * Implements the session's invariant checks. Each one reads the simulated host's journal,
 * configuration or reference counts, or the scripted user's record, and files a pass or failure
 * with the SessionLog. Checks on a step take `begin`, the journal size recorded before that step,
 * so FailedCallSince sees only the calls the step caused. CheckCommand then matches that first
 * failed call against the single message AddInMessages finds, by its hex code and the operation
 * words below. Reference checks compare against a CountHostReferences snapshot, so that snapshot
 * must be taken before the add-in connects.
 */
#include "tools/sehost/session_invariants.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "com/ComError.h"
#include "tests/kit/wide_text.h"
#include "tools/sehost/command_bar.h"
#include "tools/sehost/command_bar_button.h"
#include "tools/sehost/command_bars.h"

namespace sehost {
namespace {

// What the add-in says it was doing when a host call failed, by the call's "Object.Operation".
const std::map<std::string, std::string> kOperationWords = {
    {"Application.Version", "reading the host's version"},
    {"Application.ActiveDocumentType", "reading the active document's type"},
    {"Application.ActiveDocument", "getting the active document"},
    {"Document.SaveAs", "saving the document as STL"},
};

// Pads to eight upper-case hex digits, so a value of 5 becomes "0x00000005"; CheckCommand looks
// for exactly this form in a message text.
std::string HexCode(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// An entry on object "Document" with operation "SaveAs" gives "Document.SaveAs", the form
// kOperationWords is keyed by.
std::string CallKey(const JournalEntry& entry)
{
    return entry.object + "." + entry.operation;
}

}  // namespace

std::string ResultText(HRESULT hr)
{
    return std::string(DescribeHResult(hr));
}

const JournalEntry* FailedCallSince(const CallJournal& journal, std::size_t begin)
{
    const std::vector<JournalEntry>& entries = journal.Entries();
    // A `begin` at or past the end of the journal skips the loop and yields null.
    for (std::size_t i = begin; i < entries.size(); ++i)
        if (FAILED(entries[i].result))
            return &entries[i];
    return nullptr;
}

// A message counts as a save dialog's prompt only when its owner is a save dialog listed earlier
// in Seen. A prompt recorded before its save dialog would therefore be taken for the add-in's
// message.
std::vector<const test_kit::SeenDialog*> AddInMessages(const test_kit::ScriptedUser& user)
{
    std::vector<HWND> saveDialogs;
    std::vector<const test_kit::SeenDialog*> messages;
    for (const test_kit::SeenDialog& seen : user.Seen()) {
        if (seen.kind == test_kit::DialogKind::SaveDialog)
            saveDialogs.push_back(seen.window);
        bool prompt = std::find(saveDialogs.begin(), saveDialogs.end(), seen.owner) != saveDialogs.end();
        if (seen.kind == test_kit::DialogKind::Message && !prompt)
            messages.push_back(&seen);
    }
    return messages;
}

void CheckMethodResult(SessionLog& log, SimHost& host, const std::string& name, HRESULT hr, std::size_t begin)
{
    // With a failing host call the method may pass the host's HRESULT on (for DISP_E_EXCEPTION the
    // code of its EXCEPINFO); anything else means the failure went astray.
    bool passedOn = false;
    // Any one configured failure can be the one passed on, so a match with any entry is enough.
    // For DISP_E_EXCEPTION the configured exceptionCode also counts.
    for (const auto& failure : host.Config().failures)
        passedOn = passedOn || hr == failure.second.result ||
                   (failure.second.result == DISP_E_EXCEPTION && hr == host.Config().exceptionCode);
    // S_OK passes here even when a host call failed; the check below catches a failure that was
    // swallowed.
    log.Check(hr == S_OK || passedOn, name + " returned " + ResultText(hr));
    // A failed host call is the method's failure too, but for the connected flag's, whose
    // result is not the add-in's concern.
    const JournalEntry* failed = FailedCallSince(host.Journal(), begin);
    // For example, a failed SaveAs followed by an S_OK return fails this check. A failed
    // SetConnectedFlag leaves the result unchecked.
    if (failed && failed->operation != "SetConnectedFlag")
        log.Check(FAILED(hr), name + " passed on the failed " + CallKey(*failed) + ", returning " + ResultText(hr));
}

void CheckCommand(SessionLog& log, SimHost& host, const std::string& name, HRESULT hr, std::size_t begin,
                  const test_kit::ScriptedUser& user)
{
    // A command must return S_OK to the host even when a host call failed; the failure has to show
    // up as a message instead.
    log.Check(hr == S_OK, name + " returned " + ResultText(hr));
    std::vector<const test_kit::SeenDialog*> messages = AddInMessages(user);
    const JournalEntry* failed = FailedCallSince(host.Journal(), begin);
    if (!failed) {
        log.Check(messages.empty(), "no message");
        return;
    }
    // When two messages came, this fails, but the first one is still examined below.
    log.Check(messages.size() == 1, "one message for the failed " + CallKey(*failed));
    if (messages.empty())
        return;
    const test_kit::SeenDialog& message = *messages.front();
    log.Check(message.caption == kProductTitle || message.caption == kFallbackTitle,
              "the message is captioned with the product title");
    bool exception = failed->result == DISP_E_EXCEPTION;
    // With DISP_E_EXCEPTION the message must carry the host's exception code, not DISP_E_EXCEPTION
    // itself.
    HRESULT code = exception ? host.Config().exceptionCode : failed->result;
    auto words = kOperationWords.find(CallKey(*failed));
    // A failed call with no entry in kOperationWords only needs its hex code in the text.
    bool named = message.text.find(HexCode(code)) != std::string::npos &&
                 (words == kOperationWords.end() || message.text.find(words->second) != std::string::npos);
    log.Check(named, "the message names what failed and its " + HexCode(code));
    if (exception)
        log.Check(message.text.find(kHostExceptionDescription) != std::string::npos,
                  "the message gives the host's own description");
}

void CheckNoStrayTemporary(SessionLog& log, const std::string& folder)
{
    WIN32_FIND_DATAW found;
    // The handle is closed at once, since only whether any match exists matters.
    HANDLE search = FindFirstFileW(test_kit::Wide(folder + "\\.tlmio-*.tmp").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    log.Check(search == INVALID_HANDLE_VALUE, "no temporary file of the writer beside it");
}

HostReferences CountHostReferences(const SimHost& host)
{
    HostReferences counts;
    counts.application = host.ApplicationRefCount();
    counts.document = host.DocumentRefCount();
    counts.addIn = host.AddInRefCount();
    counts.eventSource = host.EventSourceRefCount();
    return counts;
}

// Passes only when the four host counts equal the snapshot and the environment, its command bars,
// the add-in's bar and each button are down to one reference. Every count is logged either way, so
// a failure shows which object kept a reference.
void CheckHostReferences(SessionLog& log, const SimHost& host, const HostReferences& before,
                         const ComPtr<Environment>& part)
{
    const HostReferences now = CountHostReferences(host);
    std::string counts = "application " + std::to_string(now.application) + ", document " +
                         std::to_string(now.document) + ", AddIn " + std::to_string(now.addIn) + ", event source " +
                         std::to_string(now.eventSource) + ", environment " + std::to_string(part->References()) +
                         ", command bars " + std::to_string(part->Bars().References());
    bool back = now.application == before.application && now.document == before.document && now.addIn == before.addIn &&
                now.eventSource == before.eventSource && part->References() == 1 && part->Bars().References() == 1;
    // The bar is looked up by its title and checked only when it exists.
    if (CommandBar* bar = part->Bars().Bar("Pelorin for Solid Edge")) {
        counts += ", command bar " + std::to_string(bar->References());
        back = back && bar->References() == 1;
    }
    for (const ComPtr<CommandBarButton>& button : host.Buttons()) {
        counts += ", button " + std::to_string(button->References());
        back = back && button->References() == 1;
    }
    log.Check(back, "the host objects' references are back where they started: " + counts);
}

void CheckNoLiveAutomationValues(SessionLog& log, const test_kit::AutomationLedger& ledger)
{
    log.Check(ledger.LiveCount() == 0, "no BSTR, VARIANT or SAFEARRAY left alive: " + ledger.Report());
}

}  // namespace sehost
