/*
 * Keeps the host's application and AddIn references for the module. Each object is queried for the
 * exact interface before it is stored, and both are released in a fixed order, or abandoned when
 * the process ends.
 */
#include "addin/HostConnection.h"

#include "com/ComError.h"

namespace {

// Replaces `slot` with `object`'s `iid` interface; E_NOINTERFACE leaves it null quietly.
template <class T>
void StoreHostReference(IUnknown* object, REFIID iid, ComPtr<T>& slot, const char* operation)
{
    // The old reference goes first, so a null object or a failed query leaves the slot empty
    // rather than stale.
    slot.Reset();
    if (!object)
        return;
    ComPtr<T> queried;
    HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(queried.ReleaseAndGetAddressOf()));
    if (hr == E_NOINTERFACE)
        return;
    ThrowIfFailed(hr, operation);
    slot = std::move(queried);
}

}  // namespace

void HostConnection::Clear() noexcept
{
    m_application.Reset();
    m_addIn.Reset();
}

void HostConnection::SetApplication(IDispatch* application)
{
    StoreHostReference(application, IID_IDispatch, m_application, "asking the host application for IDispatch");
}

void HostConnection::SetAddIn(ISEAddIn* addIn)
{
    StoreHostReference(addIn, IID_ISEAddIn, m_addIn, "asking the host's AddIn object for ISEAddIn");
}

ISEAddIn& HostConnection::RequireAddIn() const
{
    if (!m_addIn)
        throw ComError(E_POINTER, "reaching the host's AddIn object");
    return *m_addIn.Get();
}

void HostConnection::ReleaseAtUnload(bool processTerminating) noexcept
{
    if (processTerminating) {
        // Detach forgets each pointer without calling Release on it.
        m_addIn.Detach();
        m_application.Detach();
        return;
    }
    m_addIn.Reset();
    m_application.Reset();
}
