// The simulated host's side of an add-in connection: its connection point, event firing and
// command bars, checked on their own, since the add-in tests read them as the truth.
#include <gtest/gtest.h>

#include <ocidl.h>
#include <olectl.h>

#include "com/Bstr.h"
#include "com/Dispatch.h"
#include "tests/kit/stack_com_object.h"
#include "tools/sehost/sim_host.h"

namespace {

// A sink that records the last command and counts its references.
class RecordingSink final : public test_kit::StackComObject<ISEAddInEvents> {
public:
    // Returning S_FALSE rather than S_OK lets the test see at 466 that FireCommand hands the
    // sink's own result back.
    HRESULT STDMETHODCALLTYPE OnCommand(LONG id) override
    {
        lastCommand = id;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE OnCommandHelp(__int3264, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnCommandUpdateUI(LONG, LONG*, BSTR*, LONG*) override { return S_OK; }

    // Starts at -100, a value no test fires, so an unchanged value means no command arrived.
    LONG lastCommand = -100;
};

// Queries the container interface, then looks up the ISEAddInEvents point. Either failure is
// recorded through EXPECT and yields a null pointer, which callers check before use.
ComPtr<IConnectionPoint> FindPoint(IUnknown* container)
{
    ComPtr<IConnectionPointContainer> points;
    EXPECT_EQ(container->QueryInterface(IID_IConnectionPointContainer,
                                        reinterpret_cast<void**>(points.ReleaseAndGetAddressOf())),
              S_OK);
    ComPtr<IConnectionPoint> point;
    if (points) {
        EXPECT_EQ(points->FindConnectionPoint(IID_ISEAddInEvents, point.ReleaseAndGetAddressOf()), S_OK);
    }
    return point;
}

// Invokes DISPID 0 as a method with the bar name as its single BSTR argument. bar is cleared
// first, so a value from an earlier lookup is not overwritten without being released.
HRESULT LookUpBar(IDispatch* bars, const char* name, Variant& bar)
{
    Variant argument;
    argument->vt = VT_BSTR;
    argument->bstrVal = Bstr(name).Detach();
    VARIANT arguments[] = {*argument.Get()};
    DISPPARAMS params{arguments, nullptr, 1, 0};
    bar.Clear();
    return bars->Invoke(0, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, bar.Get(), nullptr, nullptr);
}

}  // namespace

TEST(SimHostAddIn, ACookieFromTheEventSourceUnadvisesThroughTheAddInObject)
{
    sehost::SimHost host;
    RecordingSink sink;
    // Before any Advise, firing reports CONNECT_E_NOCONNECTION rather than succeeding silently.
    EXPECT_EQ(host.FireCommand(1), CONNECT_E_NOCONNECTION);

    ComPtr<IUnknown> source;
    ASSERT_EQ(host.AddIn()->GetAddInEventSource(source.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IConnectionPoint> sourcePoint = FindPoint(source.Get());
    ComPtr<IConnectionPoint> addInPoint = FindPoint(host.AddIn());
    ASSERT_TRUE(sourcePoint && addInPoint);
    // Both routes reach one connection point object, so a cookie from one works on the other.
    EXPECT_EQ(sourcePoint.Get(), addInPoint.Get());

    DWORD cookie = 0;
    ASSERT_EQ(sourcePoint->Advise(&sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // Two references: the stack sink's own plus the one the host took at Advise. The host's count
    // agrees.
    EXPECT_EQ(sink.references, 2u);
    EXPECT_EQ(host.SinkRefCount(), 2u);
    EXPECT_EQ(host.FireCommand(7), S_FALSE);
    EXPECT_EQ(sink.lastCommand, 7);

    // Only the issued cookie unadvises. A neighbour value and a reuse of the released cookie both
    // fail.
    EXPECT_EQ(addInPoint->Unadvise(cookie + 1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(addInPoint->Unadvise(cookie), S_OK);
    EXPECT_EQ(sink.references, 1u);
    EXPECT_EQ(addInPoint->Unadvise(cookie), CONNECT_E_NOCONNECTION);

    // Refusals: an object that is no sink, and a configured one.
    sehost::SimHost other;
    ComPtr<IDispatch> notASink(other.Application());
    // An application object from another host is not an ISEAddInEvents sink, so Advise refuses to
    // connect it.
    EXPECT_EQ(sourcePoint->Advise(notASink.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
    // A configured Advise failure returns that result without taking a reference on the sink or
    // adding it.
    host.Config().failures["Advise"] = CONNECT_E_ADVISELIMIT;
    EXPECT_EQ(sourcePoint->Advise(&sink, &cookie), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(sink.references, 1u);
    EXPECT_EQ(host.AdvisedSinkCount(), 0u);
}

TEST(SimHostAddIn, ABarExistsInTheEnvironmentWhereItGotAButton)
{
    sehost::SimHost host;
    ComPtr<sehost::Environment> part = host.CreateEnvironment("{part}");
    ComPtr<sehost::Environment> draft = host.CreateEnvironment("{draft}");
    Bstr environment("{part}");
    Bstr barName("Bar");
    ComPtr<IDispatch> button;
    // The button is created in "{part}" under the bar name "Bar", which is what makes that bar
    // exist in the part environment.
    ASSERT_EQ(host.AddIn()->AddCommandBarButton(environment.Get(), barName.Get(), 0, button.ReleaseAndGetAddressOf()),
              S_OK);
    EXPECT_TRUE(button);

    Variant bars;
    GetProperty(part.Get(), sehost::kEnvironmentCommandBars, bars, "getting the bars");
    ASSERT_EQ(bars->vt, VT_DISPATCH);
    Variant bar;
    ASSERT_EQ(LookUpBar(bars->pdispVal, "Bar", bar), S_OK);
    ASSERT_EQ(bar->vt, VT_DISPATCH);
    EXPECT_EQ(bar->pdispVal, static_cast<IDispatch*>(part->Bars().Bar("Bar")));
    // By default an unknown bar name succeeds with a null dispatch. Setting
    // unknownCommandBarResult makes the same lookup fail with that code instead.
    EXPECT_EQ(LookUpBar(bars->pdispVal, "Other", bar), S_OK);
    EXPECT_EQ(bar->vt, VT_DISPATCH);
    EXPECT_EQ(bar->pdispVal, nullptr);
    host.Config().unknownCommandBarResult = DISP_E_BADINDEX;
    EXPECT_EQ(LookUpBar(bars->pdispVal, "Other", bar), DISP_E_BADINDEX);

    Variant draftBars;
    GetProperty(draft.Get(), sehost::kEnvironmentCommandBars, draftBars, "getting the bars");
    EXPECT_EQ(LookUpBar(draftBars->pdispVal, "Bar", bar), DISP_E_BADINDEX);  // its button went to the part
}
