// Pelorin.dll as a COM server, through its exports: the class object, what keeps the DLL
// loaded, aggregation, and the add-in object's identity.
#include <gtest/gtest.h>

#include <windows.h>
#include <ocidl.h>

#include "tests/kit/import_hooked_malloc.h"
#include "tests/kit/stack_com_object.h"
#include "tests/win/addin_fixture.h"

using win_test::AddInTest;
using win_test::kClsidPelorinAddIn;

namespace {

class ClassObjectTest : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so each test constructs its own AddInLibrary and
    // stops at once if the DLL did not load.
    void SetUp() override { ASSERT_TRUE(library.Loaded()) << "LoadLibrary failed with " << library.LoadError(); }

    ComPtr<IClassFactory> Factory()
    {
        ComPtr<IClassFactory> factory;
        // A failure is recorded and an empty pointer returned, so callers check it with
        // ASSERT_TRUE before use.
        EXPECT_EQ(library.GetClassObject(kClsidPelorinAddIn, IID_IClassFactory,
                                         reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf())),
                  S_OK);
        return factory;
    }

    sehost::AddInLibrary library{win_test::PelorinDllPath()};
};

// An outer object that counts the references its inner object passes on to it.
using CountingOuter = test_kit::StackComObject<IUnknown>;

// A non-null value placed in out pointers, so a test can see a refusing call write null into them.
void* const kGarbage = reinterpret_cast<void*>(static_cast<INT_PTR>(0x5EED));

// Runs one export with its first allocation failing.
template <class Export>
HRESULT WithoutMemory(test_kit::NextAllocationFails& memory, Export&& call)
{
    // If the hook is still armed after the call, the export never allocated and the failure path
    // went untested; Disarm then keeps the pending failure from hitting a later allocation.
    memory.Arm();
    HRESULT hr = call();
    EXPECT_FALSE(memory.Armed()) << "the export allocated nothing";
    memory.Disarm();
    return hr;
}

}  // namespace

TEST_F(ClassObjectTest, IsCachedAndCountsClientReferencesAsOneLock)
{
    // {8298E24A-F153-49E7-8919-A9E94FC9DE7E}: one bit away from the add-in's class.
    const CLSID otherClass = {0x8298E24A, 0xF153, 0x49E7, {0x89, 0x19, 0xA9, 0xE9, 0x4F, 0xC9, 0xDE, 0x7E}};
    void* object = kGarbage;
    // An unknown class is refused and the out pointer is cleared.
    EXPECT_EQ(library.GetClassObject(otherClass, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(library.GetClassObject(kClsidPelorinAddIn, IID_IClassFactory, nullptr), E_POINTER);

    // The first request asks for an interface the class object lacks: it is made, cached and
    // refused, and a later request gets that same object.
    object = kGarbage;
    EXPECT_EQ(library.GetClassObject(kClsidPelorinAddIn, IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // The refused request left the cached class object holding no lock on the DLL.
    EXPECT_EQ(library.CanUnloadNow(), S_OK);

    ComPtr<IClassFactory> first = Factory();
    ComPtr<IClassFactory> second = Factory();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(library.GetClassObject(kClsidPelorinAddIn, IID_IUnknown,
                                     reinterpret_cast<void**>(unknown.ReleaseAndGetAddressOf())),
              S_OK);
    // Asking the class object for IUnknown gives the same object as the IClassFactory pointer.
    EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(first.Get()));
    unknown.Reset();
    // With unknown released, first and second still hold the DLL; only after both are released
    // does CanUnloadNow return S_OK.
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);
    first.Reset();
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);
    second.Reset();
    EXPECT_EQ(library.CanUnloadNow(), S_OK);  // the cache's own reference keeps nothing loaded
}

TEST_F(ClassObjectTest, LockServerAndLiveObjectsKeepTheDllLoaded)
{
    ComPtr<IClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    // A server lock keeps the DLL loaded with no references held; it is released through a newly
    // fetched factory, the same cached object.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.Reset();
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);
    factory = Factory();
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Reset();
    EXPECT_EQ(library.CanUnloadNow(), S_OK);

    factory = Factory();

    ComPtr<ISolidEdgeAddIn> addIn;
    EXPECT_EQ(
        factory->CreateInstance(nullptr, IID_ISolidEdgeAddIn, reinterpret_cast<void**>(addIn.ReleaseAndGetAddressOf())),
        S_OK);
    ASSERT_TRUE(addIn);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ISolidEdgeAddIn, nullptr), E_POINTER);
    void* object = kGarbage;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    factory.Reset();
    // A live add-in object alone keeps the DLL loaded after its factory is gone.
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);
    addIn.Reset();
    EXPECT_EQ(library.CanUnloadNow(), S_OK);
}

TEST_F(ClassObjectTest, AggregationOnlyThroughIUnknown)
{
    ComPtr<IClassFactory> factory = Factory();
    ASSERT_TRUE(factory);
    CountingOuter outer;
    void* object = kGarbage;
    // An aggregated object may be asked only for IUnknown; any other interface is refused and the
    // out pointer cleared.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_ISolidEdgeAddIn, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);

    ComPtr<IUnknown> inner;
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(inner.ReleaseAndGetAddressOf())),
              S_OK);
    factory.Reset();
    // The references checked below are those of the outer object.
    EXPECT_EQ(outer.references, 1u);
    EXPECT_EQ(library.CanUnloadNow(), S_FALSE);

    // The inner IUnknown answers for itself; the add-in interface it hands out counts on the outer object.
    ComPtr<IUnknown> self;
    ASSERT_EQ(inner.As(IID_IUnknown, self), S_OK);
    // Asking the inner object for IUnknown gives the inner object back, not the outer one.
    EXPECT_EQ(self.Get(), inner.Get());
    self.Reset();
    ComPtr<ISolidEdgeAddIn> addIn;
    ASSERT_EQ(inner.As(IID_ISolidEdgeAddIn, addIn), S_OK);
    // The add-in interface from the inner object passes its AddRef on to the outer object, raising
    // its count from one to two.
    EXPECT_EQ(outer.references, 2u);
    // By hand: the outer object's count is what this checks.
    addIn->AddRef();
    EXPECT_EQ(outer.references, 3u);
    addIn->Release();
    addIn.Reset();
    // The manual Release and the Reset together take the outer count back from three to one.
    EXPECT_EQ(outer.references, 1u);
    inner.Reset();
    // Releasing the inner object frees the last object that kept the DLL loaded.
    EXPECT_EQ(library.CanUnloadNow(), S_OK);
}

TEST_F(AddInTest, AddInObjectIdentityAndErrorInfoSupport)
{
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(addIn.As(IID_IUnknown, unknown), S_OK);
    // Asking the add-in for IUnknown gives back the same pointer as the add-in interface.
    EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(addIn.Get()));
    ComPtr<IDispatch> dispatch;
    EXPECT_EQ(addIn.As(IID_IDispatch, dispatch), E_NOINTERFACE);

    ComPtr<ISupportErrorInfo> errorInfo;
    ASSERT_EQ(addIn.As(IID_ISupportErrorInfo, errorInfo), S_OK);
    ComPtr<IUnknown> sameObject;
    ASSERT_EQ(errorInfo.As(IID_IUnknown, sameObject), S_OK);
    EXPECT_EQ(sameObject.Get(), unknown.Get());
    // Of the three interfaces, only ISEAddIn reports support for error info.
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_ISEAddIn), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_ISolidEdgeAddIn), S_FALSE);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_ISEAddInEvents), S_FALSE);
}

TEST_F(ClassObjectTest, EveryExportAnswersAnAllocationFailureWithOutOfMemory)
{
    // The hook is set on this DLL's allocation imports; Active is false if it could not be
    // installed.
    test_kit::NextAllocationFails memory(library.Module());
    ASSERT_TRUE(memory.Active());
    EXPECT_EQ(WithoutMemory(memory, [&] { return library.RegisterServer(); }), E_OUTOFMEMORY);
    EXPECT_EQ(WithoutMemory(memory, [&] { return library.UnregisterServer(); }), E_OUTOFMEMORY);
    void* factory = kGarbage;
    EXPECT_EQ(
        WithoutMemory(memory, [&] { return library.GetClassObject(kClsidPelorinAddIn, IID_IClassFactory, &factory); }),
        E_OUTOFMEMORY);
    EXPECT_EQ(factory, nullptr);
    // After the failed request the DLL holds no locks and can unload.
    EXPECT_EQ(library.CanUnloadNow(), S_OK);
}
