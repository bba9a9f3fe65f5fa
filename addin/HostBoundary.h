// The boundary of everything the host or COM calls in the add-in: the module's COM methods, the
// command handlers and the DLL's exports. Each is one GuardEntry: it makes the add-in module's
// framework state current where that is wanted, then turns every failure into what its caller
// understands. No exception ever leaves an entry. Methods that can neither throw nor need the
// module's resources (IUnknown, IClassFactory, InterfaceSupportsErrorInfo) go without one.
#pragma once

#include <windows.h>

#include <exception>
#include <new>
#include <optional>

#include "afx/ModuleState.h"
#include "com/ComError.h"

// Whose framework module state is current while an entry runs: the add-in module's own (its
// resources, its instance handle), or whatever the caller had current. Not the framework's
// module state itself (afx/ModuleState.h), which ModuleStateGuard switches.
enum class CurrentModule { Caller, AddIn };

// A method of one of the add-in's COM interfaces: a COM error becomes its HRESULT, a lack of
// memory E_OUTOFMEMORY, anything else E_UNEXPECTED. No error information describes it: the add-in
// object's InterfaceSupportsErrorInfo denies ISolidEdgeAddIn (its answers are the host's) and the
// sink has no ISupportErrorInfo, so a host that follows the protocol would never read any. The
// thread's error information is cleared instead, so that a host call's is not taken for ours.
struct ReportToHost {
    HRESULT ComFailure(const ComError& error) const noexcept;
    HRESULT OutOfMemory() const noexcept { return E_OUTOFMEMORY; }
    HRESULT Unexpected(const char*) const noexcept { return E_UNEXPECTED; }
};

// A DLL export: the same HRESULTs, without error information, which registration tools and the
// COM runtime do not read.
struct ReportToCaller {
    HRESULT ComFailure(const ComError& error) const noexcept { return error.Result(); }
    HRESULT OutOfMemory() const noexcept { return E_OUTOFMEMORY; }
    HRESULT Unexpected(const char*) const noexcept { return E_UNEXPECTED; }
};

// A command handler: the failure becomes one message box captioned with the product title, and
// the host's call of the command goes on.
class ReportToUser {
public:
    explicit ReportToUser(const char* command) : m_command(command) {}
    void ComFailure(const ComError& error) const noexcept;
    void OutOfMemory() const noexcept;
    void Unexpected(const char* reason) const noexcept;  // null when the failure has no text

private:
    const char* m_command;
};

// Runs `body` in the module state `state` asks for (the previous one comes back on every way out)
// and answers what `report` makes of a failure in place of the body's result.
template <class Report, class Body>
auto GuardEntry(CurrentModule state, const Report& report, Body&& body) noexcept -> decltype(body())
{
    std::optional<ModuleStateGuard> moduleState;
    if (state == CurrentModule::AddIn)
        moduleState.emplace();
    try {
        return body();
    } catch (const ComError& error) {
        return report.ComFailure(error);
    } catch (const std::bad_alloc&) {
        return report.OutOfMemory();
    } catch (const std::exception& error) {
        return report.Unexpected(error.what());
    } catch (...) {
        return report.Unexpected(nullptr);
    }
}

// The add-in module's state for one step that reads its resources or shows its windows, whoever
// calls it (an entry that keeps the caller's state, a test).
template <class Body>
auto InAddInModuleState(Body&& body) -> decltype(body())
{
    ModuleStateGuard moduleState;
    return body();
}
