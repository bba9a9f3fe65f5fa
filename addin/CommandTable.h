// The add-in's commands: what the host shows of each, what runs it and its help page. A command's
// identifier is its index here; the host reports the user's choice by it.
#pragma once

#include <oaidl.h>

#include "com/ComPtr.h"

struct Command {
    const char* text;  // for the host: unique name, caption, description and tip, separated by line feeds
    void (*handler)(ComPtr<IDispatch> application);  // owns the reference it is given
    const char* helpPage;                            // its page of the compiled help file
};

constexpr int kCommandCount = 3;
extern const Command CommandTable[kCommandCount];

// The command with this identifier; null outside the table, for negative identifiers too.
const Command* FindCommand(long commandId);
