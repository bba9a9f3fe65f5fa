// The compiled help file in the HTML Help viewer, for help on a command.
#pragma once

#include <windows.h>

// Shows `page` of the help file beside the module (GetHelpFilePath) in the HTML Help viewer,
// owned by `owner`; a null page shows the file's contents. False when nothing was shown: the
// help file is missing, the viewer cannot be loaded, or it opened no window.
bool ShowHelpPage(HWND owner, const char* page);
