// Injected failures as the command line names them: "CALL=HRESULT", where CALL is a failure key
// of HostConfig::failures ("SaveAs", "Document.SaveAs", "Document#36"), optionally followed by
// "@N" for only the N-th such call, and HRESULT is hexadecimal ("0x80004005") or a symbolic name.
#pragma once

#include <windows.h>

#include <string>

#include "tools/sehost/host_config.h"

namespace sehost {

// E_FAIL, RPC_E_DISCONNECTED, DISP_E_EXCEPTION, E_OUTOFMEMORY and a few more; or hexadecimal.
bool ParseHResult(const std::string& text, HRESULT& result);

// The symbolic name when it has one, else "0x80004005".
std::string HResultName(HRESULT result);

// False with `error` saying why when the text is not of the form above.
bool ParseFailureArgument(const std::string& text, std::string& key, HostFailure& failure, std::string& error);

}  // namespace sehost
