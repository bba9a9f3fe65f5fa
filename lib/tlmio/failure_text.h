// Failure texts that must be set even when memory has run out. Formatting a text needs memory
// too, so these never throw: without memory the text is left empty rather than stale, and the
// failure itself is still reported by the caller's result.
#pragma once

#include "afx/CString.h"

namespace tlmio {

void FormatFailure(CString& text, const char* format, ...) noexcept AFX_PRINTF_FORMAT(2, 3);

// A copy of `text`, or the empty string when there is no memory for one.
CString CopyFailure(const CString& text) noexcept;

}  // namespace tlmio
