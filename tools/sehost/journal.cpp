/*
 * Turns calls into text for test assertions: VariantText and VarTypeName render argument values
 * and types, FlagsText the invoke flags, and JournalEntry::Describe joins them into one line per
 * call. CallJournal answers counts, the operation sequence, the last call of an operation and the
 * whole record, matching by operation name alone, without the object.
 */
#include "tools/sehost/journal.h"

#include <cstdio>

#include "com/Bstr.h"
#include "tests/kit/wide_text.h"

namespace sehost {

namespace {

std::string FlagsText(WORD flags)
{
    std::string text;
    // Set flags are joined with '|' in the order below, e.g. DISPATCH_METHOD |
    // DISPATCH_PROPERTYGET gives "method|get"; none of them gives "no flags".
    auto add = [&](WORD flag, const char* name) {
        if (flags & flag) {
            if (!text.empty())
                text += '|';
            text += name;
        }
    };
    add(DISPATCH_METHOD, "method");
    add(DISPATCH_PROPERTYGET, "get");
    add(DISPATCH_PROPERTYPUT, "put");
    add(DISPATCH_PROPERTYPUTREF, "putref");
    return text.empty() ? "no flags" : text;
}

}  // namespace

std::string VarTypeName(VARTYPE type)
{
    switch (type) {
        case VT_EMPTY:
            return "EMPTY";
        case VT_NULL:
            return "NULL";
        case VT_I2:
            return "I2";
        case VT_I4:
            return "I4";
        case VT_R4:
            return "R4";
        case VT_R8:
            return "R8";
        case VT_BSTR:
            return "BSTR";
        case VT_DISPATCH:
            return "DISPATCH";
        case VT_BOOL:
            return "BOOL";
        case VT_VARIANT:
            return "VARIANT";
        case VT_UNKNOWN:
            return "UNKNOWN";
        case VT_UI4:
            return "UI4";
        case VT_INT:
            return "INT";
        default:
            break;
    }
    // Other types show as "vt 0x" and four hexadecimal digits.
    char text[32];
    std::snprintf(text, sizeof text, "vt 0x%04X", static_cast<unsigned>(type));
    return text;
}

std::string VariantText(const VARIANT& value)
{
    char text[64];
    switch (value.vt) {
        case VT_EMPTY:
            return "(empty)";
        case VT_NULL:
            return "(null)";
        case VT_BSTR:  // UTF-8: a path keeps every character
            return test_kit::Utf8(value.bstrVal);
        case VT_I2:
            std::snprintf(text, sizeof text, "%d", value.iVal);
            return text;
        case VT_I4:
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(value.lVal));
            return text;
        case VT_INT:
            std::snprintf(text, sizeof text, "%d", value.intVal);
            return text;
        case VT_UI4:
            std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value.ulVal));
            return text;
        case VT_R4:
            // Nine significant digits for a float and seventeen for a double are enough to read
            // back the exact value.
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value.fltVal));
            return text;
        case VT_R8:
            std::snprintf(text, sizeof text, "%.17g", value.dblVal);
            return text;
        case VT_BOOL:
            // Any nonzero VARIANT_BOOL, not only VARIANT_TRUE, reads as "true".
            return value.boolVal ? "true" : "false";
        case VT_DISPATCH:
            // Object arguments show only whether a pointer was given, not which object.
            return value.pdispVal ? "(object)" : "(null)";
        case VT_UNKNOWN:
            return value.punkVal ? "(object)" : "(null)";
        default:
            break;
    }
    std::snprintf(text, sizeof text, "(vt 0x%04X)", static_cast<unsigned>(value.vt));
    return text;
}

std::string JournalEntry::Describe() const
{
    std::string text = object + "." + operation + "(" + FlagsText(flags);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // An entry built by hand may have fewer types than arguments; a missing type prints as
        // EMPTY.
        VARTYPE type = i < argumentTypes.size() ? argumentTypes[i] : VARTYPE(VT_EMPTY);
        text += "; " + VarTypeName(type) + " \"" + arguments[i] + "\"";
    }
    // E.g. ") dispid 36 -> 0x00000000" for a successful SaveAs, then the note in brackets when
    // there is one.
    char tail[48];
    std::snprintf(tail, sizeof tail, ") dispid %ld -> 0x%08lX", static_cast<long>(dispid),
                  static_cast<unsigned long>(result));
    text += tail;
    if (!note.empty())
        text += " [" + note + "]";
    return text;
}

std::size_t CallJournal::CountCalls(const std::string& operation) const
{
    std::size_t count = 0;
    for (const JournalEntry& entry : m_entries)
        count += entry.operation == operation;
    return count;
}

std::vector<std::string> CallJournal::Operations() const
{
    std::vector<std::string> names;
    names.reserve(m_entries.size());
    for (const JournalEntry& entry : m_entries)
        names.push_back(entry.operation);
    return names;
}

const JournalEntry* CallJournal::Last(const std::string& operation) const
{
    // Searching from the end finds the latest such call.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->operation == operation)
            return &*it;
    return nullptr;
}

std::string CallJournal::Describe() const
{
    std::string text;
    for (const JournalEntry& entry : m_entries)
        text += entry.Describe() + "\n";
    // An empty journal still yields a line, so an assertion message is never blank.
    return text.empty() ? "(no calls)\n" : text;
}

}  // namespace sehost
