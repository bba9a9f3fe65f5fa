/*
 * Ties the event sink to the host: the AddIn object is kept in the shared host connection, a new
 * sink is advised on its event source, and disconnection unadvises through that AddIn object
 * before dropping the sink.
 */
#include "addin/Commands.h"

#include "com/ComError.h"

Commands::Commands(HostConnection& host) : m_host(host)
{
    m_host.Clear();
}

HRESULT Commands::ConnectAddInEvents(ISEAddIn* addIn)
{
    m_host.SetAddIn(addIn);
    m_sink = ComPtr<CPELORINAddInEvents>(new CPELORINAddInEvents(m_host));

    ISEAddIn& hostAddIn = m_host.RequireAddIn();
    ComPtr<IUnknown> source;
    ThrowIfFailedWithInfo(hostAddIn.GetAddInEventSource(source.ReleaseAndGetAddressOf()),
                          "getting the host's add-in event source", &hostAddIn, IID_ISEAddIn);
    if (!source)
        throw ComError(E_POINTER, "getting the host's add-in event source");
    return ThrowIfFailed(m_sink->AdviseOn(*source.Get()), "advising the add-in's event sink");
}

HRESULT Commands::DisconnectAddInEvents() noexcept
{
    if (!m_sink)
        return S_OK;
    // Without a kept AddIn object the sink is dropped unadvised.
    HRESULT hr = m_host.AddIn() ? m_sink->UnadviseFrom(*m_host.AddIn()) : S_OK;
    m_sink.Reset();
    return hr;
}
