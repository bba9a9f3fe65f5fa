// Placing the add-in's commands in a host environment.
#pragma once

#include "framewrk.h"

// Hands the command set to the host's AddIn object for the environment and, on its first set-up
// (VARIANT_TRUE only), adds the buttons and shows the command bar. Raises ComError for a failed
// host call, std::bad_alloc when the command lists cannot be made.
void ConnectToEnvironment(ISEAddIn& addIn, BSTR environmentCatId, IDispatch* environment, VARIANT_BOOL firstTime);
