/*
 * Parses and names HRESULTs and "CALL=HRESULT" failure arguments: ParseFailureArgument splits the
 * text at its last '=', takes an "@N" occurrence off the key with ParseCount, and reads the
 * HRESULT with ParseHResult, which tries the table of names before hexadecimal; HResultName maps
 * back the same way.
 */
#include "tools/sehost/failure_argument.h"

#include <olectl.h>

#include <cstdio>
#include <cstdlib>

namespace sehost {

namespace {

struct NamedResult {
    const char* name;
    HRESULT result;
};

const NamedResult kNamedResults[] = {
    {"S_OK", S_OK},
    {"S_FALSE", S_FALSE},
    {"E_FAIL", E_FAIL},
    {"E_OUTOFMEMORY", E_OUTOFMEMORY},
    {"E_UNEXPECTED", E_UNEXPECTED},
    {"E_POINTER", E_POINTER},
    {"E_NOINTERFACE", E_NOINTERFACE},
    {"E_ACCESSDENIED", E_ACCESSDENIED},
    {"E_INVALIDARG", E_INVALIDARG},
    {"E_NOTIMPL", E_NOTIMPL},
    {"RPC_E_DISCONNECTED", RPC_E_DISCONNECTED},
    {"RPC_E_SERVERFAULT", RPC_E_SERVERFAULT},
    {"DISP_E_EXCEPTION", DISP_E_EXCEPTION},
    {"DISP_E_MEMBERNOTFOUND", DISP_E_MEMBERNOTFOUND},
    {"CONNECT_E_CANNOTCONNECT", CONNECT_E_CANNOTCONNECT},
    {"CONNECT_E_NOCONNECTION", CONNECT_E_NOCONNECTION},
};

bool ParseCount(const std::string& text, unsigned& count)
{
    // At most nine digits keeps the value below 10^9, inside an unsigned; zero is refused because
    // occurrence 0 means every call.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return false;
    count = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return count > 0;
}

}  // namespace

bool ParseHResult(const std::string& text, HRESULT& result)
{
    for (const NamedResult& named : kNamedResults)
        if (text == named.name) {
            result = named.result;
            return true;
        }
    // The prefix is optional, so "80004005" is read as hexadecimal too.
    std::string digits = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? text.substr(2) : text;
    // Eight hex digits fit the 32-bit unsigned long of Windows, so strtoul cannot overflow;
    // "0x80004005" gives E_FAIL.
    if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    result = static_cast<HRESULT>(std::strtoul(digits.c_str(), nullptr, 16));
    return true;
}

std::string HResultName(HRESULT result)
{
    for (const NamedResult& named : kNamedResults)
        if (named.result == result)
            return named.name;
    char text[16];
    // Values without a name print as eight uppercase hex digits.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

bool ParseFailureArgument(const std::string& text, std::string& key, HostFailure& failure, std::string& error)
{
    // The last '=' splits, so the key may contain '=' but the HRESULT cannot; a leading '=' leaves
    // an empty key and is refused.
    std::string::size_type equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0) {
        error = "\"" + text + "\" is not CALL=HRESULT";
        return false;
    }
    key = text.substr(0, equals);
    // Reset to E_FAIL and occurrence 0, so a key without "@N" fails every matching call.
    failure = HostFailure();
    std::string::size_type at = key.rfind('@');
    if (at != std::string::npos) {
        // "SaveAs@2=E_FAIL" leaves key "SaveAs" with occurrence 2; "@2" alone is refused for its
        // empty call name.
        if (!ParseCount(key.substr(at + 1), failure.occurrence) || at == 0) {
            error = "\"" + key + "\": a call is counted from 1, as in SaveAs@1";
            return false;
        }
        key.erase(at);
    }
    // S_OK and S_FALSE parse but are refused, since an injected failure must fail.
    if (!ParseHResult(text.substr(equals + 1), failure.result) || SUCCEEDED(failure.result)) {
        error = "\"" + text.substr(equals + 1) + "\" is not a failure HRESULT (e.g. E_FAIL, RPC_E_DISCONNECTED, " +
                "DISP_E_EXCEPTION, E_OUTOFMEMORY or 0x80004005)";
        return false;
    }
    return true;
}

}  // namespace sehost
