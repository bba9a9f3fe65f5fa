// The arguments of `sehost --session OUT.3dm [MODEL | --model-file PATH.stl] [--fail CALL=HRESULT]...`.
#pragma once

#include <string>

#include "tools/sehost/session.h"

namespace sehost {

// `arguments` are those after "--session". False with `error` saying why when they do not fit.
bool ParseSessionArguments(int count, char** arguments, SessionOptions& options, std::string& error);

}  // namespace sehost
