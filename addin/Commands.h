// Commands: the add-in's command object. It connects the event sink to the host's add-in events,
// through the AddIn object of the module's host connection.
#pragma once

#include "addin/AddInEvents.h"
#include "addin/HostConnection.h"
#include "com/ComObject.h"
#include "com/ComPtr.h"
#include "com/ModuleLock.h"

class Commands final : public ComObject<module::ScopedLock, IUnknown> {
public:
    // Clears the references `host` kept from an earlier connection (the application first).
    explicit Commands(HostConnection& host);

    // Keeps the AddIn object in the host connection and advises a new sink on its event source;
    // returns Advise's own success code, raises ComError for a failed host call, std::bad_alloc
    // without memory for the sink.
    HRESULT ConnectAddInEvents(ISEAddIn* addIn);
    // Unadvises the sink through the AddIn object itself and drops it; the result is only for
    // the record, as the sink goes whatever the host answers.
    HRESULT DisconnectAddInEvents() noexcept;

private:
    ~Commands() override = default;

    HostConnection& m_host;
    ComPtr<CPELORINAddInEvents> m_sink;
};
