// The callee's own words about a failed call, from the error information it left.
#pragma once

#include "afx/CString.h"

class ComError;

// The description the callee left in the error's information, as 8-bit text; empty without one,
// and when it cannot be converted (the caller's own message still stands without it).
CString ErrorInfoDescription(const ComError& error);
