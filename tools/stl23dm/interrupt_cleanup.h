// An interrupted conversion (Ctrl+C, a terminal that closes, kill) leaves no temporary file: the
// signal's handler removes the outputs' pending temporary files, then the program dies of that
// signal as it would have without the handler.
#pragma once

namespace stl23dm {

// SIGINT, SIGTERM and SIGHUP, each unless it was ignored when the program started (as under
// nohup); on Windows Ctrl+C, Ctrl+Break and a console window that closes.
void RemoveTempFilesWhenInterrupted();

}  // namespace stl23dm
