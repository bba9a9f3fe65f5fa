// The host's interfaces pinned by hand: their identifiers, function-table slots and dispatch ids
// are written out here as the host defines them, not taken from host/framewrk.idl, which the
// add-in and the simulated host share (a slot moved there would move in both). A host built from
// raw function tables then meets Pelorin.dll through those slots alone, and answers as hostile
// hosts do: success without an object, failures other than E_NOINTERFACE, no memory for the sink.
#include <gtest/gtest.h>

#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "com/Bstr.h"
#include "host/HostDispids.h"
#include "tests/kit/import_hooked_malloc.h"
#include "tests/win/addin_fixture.h"

using win_test::AddInTest;
using Calls = std::vector<std::string>;

namespace {

// Identifiers written out by hand, then compared with the compiled ones in the first test.
constexpr GUID kIidISolidEdgeAddIn = {0xD3F30AE5, 0x2582, 0x11D2, {0xBA, 0xF9, 0x08, 0x00, 0x36, 0x23, 0x06, 0x02}};
constexpr GUID kIidISEAddInEvents = {0x0F539244, 0x4816, 0x11D2, {0xB5, 0xAC, 0x08, 0x00, 0x36, 0xE8, 0xB8, 0x02}};
constexpr GUID kIidISEAddIn = {0xA50D497B, 0x288A, 0x11D2, {0xB5, 0x86, 0x08, 0x00, 0x36, 0xE8, 0xB8, 0x02}};
constexpr GUID kIidConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

// Slots of the host's interfaces, counted from 0 (QueryInterface).
constexpr int kSlotOnConnection = 3;
// The ISolidEdgeAddIn methods follow IUnknown's three slots, and the ISEAddInEvents slots below
// reuse the numbers 3 to 5 on the sink's own table.
constexpr int kSlotOnConnectToEnvironment = 4;
constexpr int kSlotOnDisconnection = 5;
constexpr int kSlotOnCommand = 3;
constexpr int kSlotOnCommandHelp = 4;
constexpr int kSlotOnCommandUpdateUI = 5;
// ISEAddIn slots; kAddInTable places its handlers at exactly these indices.
constexpr int kSlotGetAddInEventSource = 4;
constexpr int kSlotSetConnectedFlag = 11;
constexpr int kSlotSetAddInInfo = 17;
constexpr int kSlotAddCommandBarButton = 19;

// The function-table slot of a virtual method, from its member pointer (Itanium C++ ABI: one more
// than the byte offset in the table).
template <class Method>
int SlotOf(Method method)
{
    // An Itanium member pointer is two words; for a virtual method the first word holds the
    // table's byte offset plus 1.
    static_assert(sizeof(Method) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t parts[2];
    std::memcpy(parts, &method, sizeof(parts));
    // Example on 64-bit: slot 3 sits at byte offset 24 and is stored as 25, giving (25 - 1) / 8 =
    // 3.
    return static_cast<int>((parts[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

// A function of an object's table, called by slot.
template <class Function>
Function SlotFunction(void* object, int slot)
{
    // Reads the object's first pointer as its function table and takes the entry at the slot.
    return reinterpret_cast<Function>((*static_cast<void***>(object))[slot]);
}

// Declared ahead because each RawObject points back to its host, and the handlers record calls
// there.
struct RawHost;

// One host object: a raw function table, the interface it answers besides IUnknown and how.
struct RawObject {
    RawObject(void* const* functions, const char* objectName, const GUID* answered, RawHost* owner)
        : table(functions), name(objectName), iid(answered), host(owner)
    {
    }

    // Must stay the first member: the add-in reads an object's first pointer as its function
    // table, and the handlers receive the RawObject itself as their this pointer.
    void* const* table;
    const char* name;
    const GUID* iid;
    RawHost* host;
    // These answers apply only to the answered interface; IUnknown is always given.
    HRESULT queryResult = S_OK;
    bool queryGivesNull = false;  // S_OK without an object
    // Runs on each query for the answered interface, before the result is decided.
    std::function<void()> onQuery;
    LONG references = 1;  // the test's own
};

struct RawHost {
    explicit RawHost(const sehost::AddInLibrary& library);
    // Lets go of the sink, and has the module let go of this host's objects, which it keeps
    // until the next connection: one without any host objects.
    ~RawHost()
    {
        sink.Reset();
        ComPtr<ISolidEdgeAddIn> next;
        if (SUCCEEDED(m_library.CreateAddIn(win_test::kClsidPelorinAddIn, next))) {
            next->OnConnection(nullptr, 0, nullptr);
            next->OnDisconnection(0);
        }
    }
    void Record(const std::string& call) { calls.push_back(call); }

    // A reference: the library must outlive this host, whose destructor creates an add-in from it.
    const sehost::AddInLibrary& m_library;

    RawObject application;
    RawObject addIn;
    RawObject source;
    RawObject point;
    Calls calls;
    HRESULT sourceResult = S_OK;
    // With a successful sourceResult, this makes GetAddInEventSource return that success with a
    // null object.
    bool sourceNull = false;
    HRESULT findResult = S_OK;
    bool findNull = false;
    HRESULT adviseResult = S_OK;
    // Holds the reference the events query returned, attached without an extra AddRef.
    ComPtr<IUnknown> sink;  // advised, with the point's reference
    bool environmentNull = false;
    // The text of the environment identifier from the latest SetAddInInfo call.
    std::string environment;
};

// Counts a reference only when an object is handed out, so an S_OK without an object leaves the
// count alone.
HRESULT STDMETHODCALLTYPE Query(RawObject* self, REFIID iid, void** object)
{
    *object = nullptr;
    if (iid == IID_IUnknown) {
        *object = self;
    } else if (iid == *self->iid) {
        if (self->onQuery)
            self->onQuery();
        if (FAILED(self->queryResult))
            return self->queryResult;
        if (self->queryGivesNull)
            return S_OK;
        *object = self;
    } else {
        return E_NOINTERFACE;
    }
    ++self->references;
    return S_OK;
}

ULONG STDMETHODCALLTYPE AddRef(RawObject* self)
{
    return static_cast<ULONG>(++self->references);
}

// Never drops below the test's own reference: a release at 1 is recorded as over-released, which
// keeps these member objects alive and makes surplus releases show up in calls.
ULONG STDMETHODCALLTYPE Release(RawObject* self)
{
    if (self->references == 1)
        self->host->Record(std::string(self->name) + " over-released");
    else
        --self->references;
    return static_cast<ULONG>(self->references);
}

// A slot the add-in has no business calling.
template <int Slot>
HRESULT STDMETHODCALLTYPE WrongSlot(RawObject* self, LONG)
{
    // Records the slot number, so the tests can reject any call entry that contains "slot".
    self->host->Record(std::string(self->name) + " slot " + std::to_string(Slot));
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE GetAddInEventSource(RawObject* self, IUnknown** source)
{
    RawHost& host = *self->host;
    host.Record("GetAddInEventSource");
    *source = nullptr;
    if (FAILED(host.sourceResult) || host.sourceNull)
        return host.sourceResult;
    // Counts the add-in's reference before handing out the source.
    ++host.source.references;
    *source = reinterpret_cast<IUnknown*>(&host.source);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SetConnectedFlag(RawObject* self, LONG value)
{
    self->host->Record("SetConnectedFlag " + std::to_string(value));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SetAddInInfo(RawObject* self, INT_PTR, BSTR environment, BSTR, LONG, LONG, LONG, LONG, LONG,
                                       SAFEARRAY**, SAFEARRAY**)
{
    RawHost& host = *self->host;
    host.Record("SetAddInInfo");
    // Recorded apart from the text, so a null identifier can be told from one that was given.
    host.environmentNull = environment == nullptr;
    host.environment = BstrToAnsi(environment).GetString();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE AddCommandBarButton(RawObject* self, BSTR, BSTR, LONG, IDispatch** button)
{
    self->host->Record("AddCommandBarButton");
    *button = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FindConnectionPoint(RawObject* self, REFIID iid, IConnectionPoint** point)
{
    RawHost& host = *self->host;
    // A different record for any other interface, so the expected call lists match only when the
    // events interface is asked for.
    host.Record(iid == kIidISEAddInEvents ? "FindConnectionPoint" : "FindConnectionPoint of another interface");
    *point = nullptr;
    if (FAILED(host.findResult) || host.findNull)
        return host.findResult;
    ++host.point.references;
    *point = reinterpret_cast<IConnectionPoint*>(&host.point);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Advise(RawObject* self, IUnknown* sink, DWORD* cookie)
{
    RawHost& host = *self->host;
    host.Record("Advise");
    if (FAILED(host.adviseResult))
        return host.adviseResult;
    // The host reaches the sink through the events interface it defines.
    void* events = nullptr;
    // The sink must answer ISEAddInEvents; otherwise the advise fails with
    // CONNECT_E_CANNOTCONNECT.
    if (FAILED(sink->QueryInterface(kIidISEAddInEvents, &events)))
        return CONNECT_E_CANNOTCONNECT;
    host.sink = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(events));
    *cookie = 7;
    // May be a success code other than S_OK, which the add-in has to pass on unchanged.
    return host.adviseResult;
}

HRESULT STDMETHODCALLTYPE Unadvise(RawObject* self, DWORD)
{
    // Ignores the cookie; the journal-based tests check that instead.
    self->host->Record("Unadvise");
    return S_OK;
}

// Each table index equals the slot number that the constants above name.
#define RAW(function) reinterpret_cast<void*>(&function)
// After IUnknown come IDispatch's four slots, all recorded as wrong, so connecting must call
// nothing on the application's table.
void* const kApplicationTable[] = {RAW(Query),        RAW(AddRef),       RAW(Release),     RAW(WrongSlot<3>),
                                   RAW(WrongSlot<4>), RAW(WrongSlot<5>), RAW(WrongSlot<6>)};
// 22 entries; the live handlers sit at 4, 11, 17 and 19.
void* const kAddInTable[] = {
    RAW(Query),         RAW(AddRef),           RAW(Release),       RAW(WrongSlot<3>),  RAW(GetAddInEventSource),
    RAW(WrongSlot<5>),  RAW(WrongSlot<6>),     RAW(WrongSlot<7>),  RAW(WrongSlot<8>),  RAW(WrongSlot<9>),
    RAW(WrongSlot<10>), RAW(SetConnectedFlag), RAW(WrongSlot<12>), RAW(WrongSlot<13>), RAW(WrongSlot<14>),
    RAW(WrongSlot<15>), RAW(WrongSlot<16>),    RAW(SetAddInInfo),  RAW(WrongSlot<18>), RAW(AddCommandBarButton),
    RAW(WrongSlot<20>), RAW(WrongSlot<21>)};
// FindConnectionPoint sits at slot 4, as in IConnectionPointContainer.
void* const kSourceTable[] = {RAW(Query),       RAW(AddRef), RAW(Release), RAW(WrongSlot<3>), RAW(FindConnectionPoint),
                              RAW(WrongSlot<5>)};
// Advise and Unadvise sit at slots 5 and 6, as in IConnectionPoint.
void* const kPointTable[] = {RAW(Query),  RAW(AddRef),   RAW(Release),      RAW(WrongSlot<3>), RAW(WrongSlot<4>),
                             RAW(Advise), RAW(Unadvise), RAW(WrongSlot<7>), RAW(WrongSlot<8>)};
#undef RAW

// The objects answer IDispatch, ISEAddIn, IConnectionPointContainer and IConnectionPoint
// respectively, and each starts with one reference.
RawHost::RawHost(const sehost::AddInLibrary& library)
    : m_library(library), application{kApplicationTable, "Application", &IID_IDispatch, this}, addIn{kAddInTable,
                                                                                                     "AddIn",
                                                                                                     &kIidISEAddIn,
                                                                                                     this},
      source{kSourceTable, "EventSource", &kIidConnectionPointContainer, this}, point{kPointTable, "ConnectionPoint",
                                                                                      &IID_IConnectionPoint, this}
{
}

// The add-in object's and the sink's methods, called by slot.
HRESULT OnConnection(ISolidEdgeAddIn* addIn, RawHost& host, bool withApplication = false)
{
    using Function = HRESULT(STDMETHODCALLTYPE*)(void*, void*, LONG, void*);
    // Called through the hand-written slot rather than the compiled declaration, with mode 0;
    // without withApplication the application passed is null.
    return SlotFunction<Function>(addIn, kSlotOnConnection)(addIn, withApplication ? &host.application : nullptr, 0,
                                                            &host.addIn);
}

HRESULT OnConnectToEnvironment(ISolidEdgeAddIn* addIn, BSTR environment)
{
    using Function = HRESULT(STDMETHODCALLTYPE*)(void*, BSTR, void*, VARIANT_BOOL);
    // A null environment with VARIANT_TRUE: the buttons are added, but there is no command bar
    // step.
    return SlotFunction<Function>(addIn, kSlotOnConnectToEnvironment)(addIn, environment, nullptr, VARIANT_TRUE);
}

HRESULT OnDisconnection(ISolidEdgeAddIn* addIn)
{
    using Function = HRESULT(STDMETHODCALLTYPE*)(void*, LONG);
    return SlotFunction<Function>(addIn, kSlotOnDisconnection)(addIn, 0);
}

bool HasErrorInfo()
{
    ComPtr<IErrorInfo> info;
    // Only S_OK means an error object was present; taking it also clears it from the thread.
    return GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK;
}

}  // namespace

TEST(HostInterfaces, SlotsIdentifiersAndDispatchIdsAreTheHosts)
{
    EXPECT_EQ(IID_ISolidEdgeAddIn, kIidISolidEdgeAddIn);
    EXPECT_EQ(IID_ISEAddInEvents, kIidISEAddInEvents);
    EXPECT_EQ(IID_ISEAddIn, kIidISEAddIn);
    // The interface's declared uuid must also be the host's.
    EXPECT_EQ(__uuidof(ISEAddIn), kIidISEAddIn);

    // Each compiled method's slot must equal the number written out by hand.
    EXPECT_EQ(SlotOf(&ISolidEdgeAddIn::OnConnection), kSlotOnConnection);
    EXPECT_EQ(SlotOf(&ISolidEdgeAddIn::OnConnectToEnvironment), kSlotOnConnectToEnvironment);
    EXPECT_EQ(SlotOf(&ISolidEdgeAddIn::OnDisconnection), kSlotOnDisconnection);
    EXPECT_EQ(SlotOf(&ISEAddInEvents::OnCommand), kSlotOnCommand);
    EXPECT_EQ(SlotOf(&ISEAddInEvents::OnCommandHelp), kSlotOnCommandHelp);
    EXPECT_EQ(SlotOf(&ISEAddInEvents::OnCommandUpdateUI), kSlotOnCommandUpdateUI);
    EXPECT_EQ(SlotOf(&ISEAddIn::GetAddInEventSource), kSlotGetAddInEventSource);
    EXPECT_EQ(SlotOf(&ISEAddIn::SetConnectedFlag), kSlotSetConnectedFlag);
    EXPECT_EQ(SlotOf(&ISEAddIn::SetAddInInfo), kSlotSetAddInInfo);
    EXPECT_EQ(SlotOf(&ISEAddIn::AddCommandBarButton), kSlotAddCommandBarButton);

    const struct {
        const char* what;
        DISPID compiled;
        DISPID host;
    } dispids[] = {
        {"application: active document", kDispidActiveDocument, 2},
        {"application: version", kDispidVersion, 58},
        {"application: active document type", kDispidActiveDocumentType, 76},
        {"document: save as", kDispidSaveAs, 36},
        {"environment: command bars", kDispidCommandBars, 8},
        {"command bars: item", kDispidCommandBarItem, 0},
        {"command bar: visible", kDispidCommandBarVisible, 11},
    };
    // The compiled dispatch ids must equal the host's numbers.
    for (const auto& d : dispids)
        EXPECT_EQ(d.compiled, d.host) << d.what;
}

TEST_F(AddInTest, AHostOfRawTablesIsServedThroughItsOwnSlotsAndIdentifiers)
{
    ComPtr<IUnknown> byHostIid;
    // The add-in object answers the host's identifier as written out by hand.
    ASSERT_EQ(addIn->QueryInterface(kIidISolidEdgeAddIn, reinterpret_cast<void**>(byHostIid.ReleaseAndGetAddressOf())),
              S_OK);

    RawHost raw(library);
    // Advise's own success code is the connection's result.
    const HRESULT adviseSuccess = MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x200);
    raw.adviseResult = adviseSuccess;
    EXPECT_EQ(OnConnection(addIn.Get(), raw, true), adviseSuccess);
    // The flag value is logged in decimal, so 1 is what the add-in passed.
    EXPECT_EQ(raw.calls, (Calls{"GetAddInEventSource", "FindConnectionPoint", "Advise", "SetConnectedFlag 1"}));
    ASSERT_NE(raw.sink.Get(), nullptr);

    // The sink's events by slot: an unknown command runs nothing; the UI state stays the host's.
    using OnCommand = HRESULT(STDMETHODCALLTYPE*)(void*, LONG);
    // Command 99 is none of the ids 0 to 2, so the sink answers S_FALSE.
    EXPECT_EQ(SlotFunction<OnCommand>(raw.sink.Get(), kSlotOnCommand)(raw.sink.Get(), 99), S_FALSE);
    using OnCommandUpdateUI = HRESULT(STDMETHODCALLTYPE*)(void*, LONG, LONG*, BSTR*, LONG*);
    // The sentinel values must come back unchanged, which shows that the sink writes none of the
    // outputs.
    LONG flags = 5;
    BSTR text = nullptr;
    LONG bitmap = 9;
    EXPECT_EQ(SlotFunction<OnCommandUpdateUI>(raw.sink.Get(), kSlotOnCommandUpdateUI)(raw.sink.Get(), 0, &flags, &text,
                                                                                      &bitmap),
              S_OK);
    EXPECT_EQ(flags, 5);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(bitmap, 9);

    // The environment's identifier goes back as given, a null one as null.
    raw.calls.clear();
    // The temporary BSTR lives until the end of the full expression, so it stays valid during the
    // call.
    EXPECT_EQ(OnConnectToEnvironment(addIn.Get(), Bstr(win_test::kPartEnvironment).Get()), S_OK);
    EXPECT_EQ(raw.calls, (Calls{"SetAddInInfo", "AddCommandBarButton", "AddCommandBarButton", "AddCommandBarButton"}));
    EXPECT_EQ(raw.environment, win_test::kPartEnvironment);
    EXPECT_FALSE(raw.environmentNull);
    EXPECT_EQ(OnConnectToEnvironment(addIn.Get(), nullptr), S_OK);
    EXPECT_TRUE(raw.environmentNull);

    raw.calls.clear();
    EXPECT_EQ(OnDisconnection(addIn.Get()), S_OK);
    EXPECT_EQ(raw.calls, Calls{});  // the AddIn object is no container: nothing to unadvise through
    addIn.Reset();
    // The RawObject's initial reference plus the one the module keeps; RawHost's destructor then
    // has the module let go.
    EXPECT_EQ(raw.addIn.references, 2);  // kept for the next connection
}

TEST_F(AddInTest, HostAnswersWithoutObjectsOrWithOtherFailuresAreReturnedWithoutErrorInformation)
{
    // Null objects become E_POINTER, and other failures are returned as given, except that an
    // AddIn object without ISEAddIn gives E_POINTER while a missing IDispatch on the application
    // still connects.
    const struct {
        const char* what;
        std::function<void(RawHost&)> answer;
        HRESULT expected;
    } cases[] = {
        {"no event source", [](RawHost& h) { h.sourceNull = true; }, E_POINTER},
        {"the event source is no container", [](RawHost& h) { h.source.queryResult = E_NOINTERFACE; }, E_NOINTERFACE},
        {"the container query succeeds without one", [](RawHost& h) { h.source.queryGivesNull = true; }, E_POINTER},
        {"the connection point is found without one", [](RawHost& h) { h.findNull = true; }, E_POINTER},
        {"the AddIn object fails its query", [](RawHost& h) { h.addIn.queryResult = E_UNEXPECTED; }, E_UNEXPECTED},
        {"the AddIn object has no ISEAddIn", [](RawHost& h) { h.addIn.queryResult = E_NOINTERFACE; }, E_POINTER},
        {"the application fails its query", [](RawHost& h) { h.application.queryResult = RPC_E_DISCONNECTED; },
         RPC_E_DISCONNECTED},
        {"the application has no IDispatch", [](RawHost& h) { h.application.queryResult = E_NOINTERFACE; }, S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host per case, whose destructor runs at the end of each iteration, so no counts
        // or answers carry over.
        RawHost raw(library);
        c.answer(raw);
        ComPtr<ISolidEdgeAddIn> connecting;
        ASSERT_EQ(library.CreateAddIn(win_test::kClsidPelorinAddIn, connecting), S_OK);
        EXPECT_EQ(OnConnection(connecting.Get(), raw, true), c.expected);
        // The flag and the sink are checked only for failing cases; the one successful case
        // advises a sink.
        if (FAILED(c.expected)) {
            EXPECT_EQ(std::count(raw.calls.begin(), raw.calls.end(), "SetConnectedFlag 1"), 0);
            EXPECT_EQ(raw.sink.Get(), nullptr);
            // The add-in object denies error information for its interface, so it leaves none.
            EXPECT_FALSE(HasErrorInfo());
        }
        // Disconnection must succeed after every case, failed or not.
        EXPECT_EQ(OnDisconnection(connecting.Get()), S_OK);
        connecting.Reset();
        // No call may reach an unexpected slot or release a host object more often than it was
        // referenced.
        for (const std::string& call : raw.calls)
            EXPECT_EQ(call.find("slot"), std::string::npos) << call;
        for (const std::string& call : raw.calls)
            EXPECT_EQ(call.find("over-released"), std::string::npos) << call;
    }
}

TEST_F(AddInTest, ErrorInformationIsOfferedForTheHostsAddInInterfaceAloneAndTheSinkOffersNone)
{
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(addIn.As(IID_ISupportErrorInfo, support), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(kIidISEAddIn), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(kIidISolidEdgeAddIn), S_FALSE);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(kIidISEAddInEvents), S_FALSE);

    RawHost raw(library);
    ASSERT_EQ(OnConnection(addIn.Get(), raw), S_OK);
    ASSERT_NE(raw.sink.Get(), nullptr);
    void* object = nullptr;
    // The sink offers neither ISupportErrorInfo nor IDispatch.
    EXPECT_EQ(raw.sink->QueryInterface(IID_ISupportErrorInfo, &object), E_NOINTERFACE);
    EXPECT_EQ(raw.sink->QueryInterface(IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(OnDisconnection(addIn.Get()), S_OK);
}

TEST_F(AddInTest, ASinkThatCannotBeAllocatedFailsTheConnectionWhichDisconnectsAsUsual)
{
    // Intercepts the module's allocations; Arm makes the next one fail.
    test_kit::NextAllocationFails memory(library.Module());
    ASSERT_TRUE(memory.Active());
    RawHost raw(library);
    // The sink is the first allocation after the AddIn object is queried.
    raw.addIn.onQuery = [&] { memory.Arm(); };
    EXPECT_EQ(OnConnection(addIn.Get(), raw), E_OUTOFMEMORY);
    // No longer armed means the armed failure was consumed by the add-in.
    EXPECT_FALSE(memory.Armed());
    memory.Disarm();
    // Not even GetAddInEventSource was called, so the sink is allocated before the host is asked
    // for the event source.
    EXPECT_EQ(raw.calls, Calls{});
    EXPECT_EQ(OnDisconnection(addIn.Get()), S_OK);
    addIn.Reset();
    // The failed connection leaves nothing that keeps the DLL loaded.
    EXPECT_EQ(library.CanUnloadNow(), S_OK);
}
