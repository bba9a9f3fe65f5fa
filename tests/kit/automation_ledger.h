// Keeps account of the OLE automation values that chosen modules make and free: BSTRs, VARIANTs
// and SAFEARRAYs, through their imports of the allocation and free functions.
//
//   wintest::AutomationLedger ledger;                  // one at a time
//   ledger.Watch(GetModuleHandleA(nullptr));           // the host's side
//   ledger.Watch(addInModule);                         // the add-in's side
//   ... run the session ...
//   EXPECT_EQ(ledger.LiveCount(), 0u) << ledger.Report();
//
// A BSTR counts from the watched allocation that made it (or the VariantCopy / VariantChangeType
// that made it into a watched VARIANT) until a watched SysFreeString, or a watched VariantClear of
// a VARIANT holding it, frees it; so a string one side makes and the other frees balances. A
// VARIANT counts from a watched VariantInit until a watched VariantClear of the same address; a
// SAFEARRAY from a watched SafeArrayCreate* until a watched SafeArrayDestroy. Frees of values the
// ledger never saw (made inside the system's libraries) are ignored.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace wintest {

class AutomationLedger {
public:
    AutomationLedger();
    AutomationLedger(const AutomationLedger&) = delete;
    AutomationLedger& operator=(const AutomationLedger&) = delete;
    // Puts the system's functions back into every watched module that is still loaded.
    ~AutomationLedger();

    // Intercepts the module's imports of the automation functions; false when it imports none.
    bool Watch(HMODULE module);

    std::size_t LiveBstrs() const;
    std::size_t LiveVariants() const;
    std::size_t LiveSafeArrays() const;
    std::size_t LiveCount() const { return LiveBstrs() + LiveVariants() + LiveSafeArrays(); }
    // "2 BSTRs ("C:\t.stl", "20.00"), 0 VARIANTs, 0 SAFEARRAYs"
    std::string Report() const;

private:
    std::vector<HMODULE> m_watched;
};

}  // namespace wintest
