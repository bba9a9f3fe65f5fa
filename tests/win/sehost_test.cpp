// The simulated host's objects: what they answer, how they refuse wrong calls, what a save
// writes, injected failures and the journal.
#include <gtest/gtest.h>

#include <ocidl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "com/Bstr.h"
#include "com/ComError.h"
#include "com/Dispatch.h"
#include "tests/kit/files.h"
#include "tests/kit/test_folders.h"
#include "tlmio/stl_reader.h"
#include "tools/sehost/failure_argument.h"
#include "tools/sehost/sim_host.h"
#include "tools/sehost/stl_file.h"

using sehost::SimHost;

namespace {

// A raw Invoke, so tests can make the calls the helpers in com/ never make. `arguments` are
// in call order.
HRESULT RawInvoke(IDispatch* object, DISPID dispid, WORD flags, std::vector<VARIANT> arguments, Variant& result,
                  UINT* argumentError = nullptr, REFIID iid = IID_NULL)
{
    // DISPPARAMS lists arguments last-first, so call order is reversed. For example, {3, 4} goes
    // out as {4, 3}. An empty list passes a null array with count 0.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    result.Clear();
    UINT ignored = 0;
    // A local stands in when the caller passes no argumentError pointer, so the host always has
    // somewhere to write the index of a bad argument.
    return object->Invoke(dispid, iid, LOCALE_USER_DEFAULT, flags, &params, result.Get(), nullptr,
                          argumentError ? argumentError : &ignored);
}

VARIANT BstrArgument(const Bstr& text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    // RawInvoke takes these VARIANTs by value and never clears them. Clearing one would free the
    // string the Bstr still owns.
    v.bstrVal = text.Get();  // borrowed: the Bstr outlives the call
    return v;
}

VARIANT IntArgument(LONG value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The Bstr lives until Invoke returns, which the borrowed argument requires.
HRESULT Save(SimHost& host, const std::string& path)
{
    Bstr text(path.c_str());
    Variant result;
    return RawInvoke(host.Document(), sehost::kDocumentSaveAs, DISPATCH_METHOD, {BstrArgument(text)}, result);
}

// GetProperty throws ComError on a failed HRESULT, as shown at 918. A failure therefore ends the
// test rather than returning an empty string.
std::string ReadVersion(SimHost& host)
{
    Variant result;
    GetProperty(host.Application(), sehost::kApplicationVersion, result, "reading the version");
    EXPECT_EQ(result->vt, VT_BSTR);
    return BstrToAnsi(result->bstrVal).GetString();
}

}  // namespace

TEST(SimHostApplication, AnswersItsPropertiesAsConfigured)
{
    SimHost host;
    EXPECT_EQ(ReadVersion(host), "20.00");
    // The configured string comes back verbatim, leading space included, so callers must do any
    // trimming themselves.
    host.Config().version = " 15.1";
    EXPECT_EQ(ReadVersion(host), " 15.1");
    // With no version configured, the property still succeeds: it is typed VT_BSTR but carries a
    // null string.
    host.Config().version.reset();
    {
        Variant result;
        GetProperty(host.Application(), sehost::kApplicationVersion, result, "reading the version");
        EXPECT_EQ(result->vt, VT_BSTR);
        EXPECT_EQ(result->bstrVal, nullptr);
    }

    // The type is returned exactly as configured, as a VT_I4.
    host.Config().activeDocumentType = 10;
    {
        Variant result;
        GetProperty(host.Application(), sehost::kApplicationActiveDocumentType, result, "reading the type");
        EXPECT_EQ(result->vt, VT_I4);
        EXPECT_EQ(result->lVal, 10);
    }

    // The active document: the host's document, null, or an object that is no dispatch object.
    {
        Variant result;
        GetProperty(host.Application(), sehost::kApplicationActiveDocument, result, "reading the document");
        ComPtr<IDispatch> document = DispatchFromVariant(result, "querying the document");
        // By default the active document is the host's own document object.
        EXPECT_EQ(document.Get(), host.Document());
    }
    host.Config().activeDocument = sehost::ActiveDocumentAnswer::Null;
    {
        Variant result;
        GetProperty(host.Application(), sehost::kApplicationActiveDocument, result, "reading the document");
        EXPECT_EQ(result->vt, VT_DISPATCH);
        EXPECT_EQ(result->pdispVal, nullptr);
    }
    host.Config().activeDocument = sehost::ActiveDocumentAnswer::WithoutDispatch;
    {
        Variant result;
        GetProperty(host.Application(), sehost::kApplicationActiveDocument, result, "reading the document");
        // WithoutDispatch yields a VT_UNKNOWN whose object refuses IDispatch, so a caller must
        // query rather than assume.
        ASSERT_EQ(result->vt, VT_UNKNOWN);
        ComPtr<IDispatch> dispatch;
        EXPECT_EQ(
            result->punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.ReleaseAndGetAddressOf())),
            E_NOINTERFACE);
    }

    // Everything handed out above has been released again.
    EXPECT_EQ(host.ApplicationRefCount(), 1u);
    EXPECT_EQ(host.DocumentRefCount(), 2u);
}

TEST(SimHostApplication, ReferenceCountIsTheTrueCount)
{
    SimHost host;
    ComPtr<IDispatch> held(host.Application());
    EXPECT_EQ(host.ApplicationRefCount(), 2u);
    ComPtr<IUnknown> unknown;
    // A successful As adds a reference, raising the count from 2 to 3, and returns the same
    // IUnknown identity as the application.
    ASSERT_EQ(held.As(IID_IUnknown, unknown), S_OK);
    EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(host.Application()));  // one identity
    EXPECT_EQ(host.ApplicationRefCount(), 3u);
    unknown.Reset();
    held.Reset();
    EXPECT_EQ(host.ApplicationRefCount(), 1u);

    ComPtr<IConnectionPointContainer> none;
    // A refused QueryInterface adds no reference, and the temporary ComPtr releases its own, so
    // the count is back to 1.
    EXPECT_EQ(ComPtr<IDispatch>(host.Application()).As(IID_IConnectionPointContainer, none), E_NOINTERFACE);
    EXPECT_EQ(host.ApplicationRefCount(), 1u);
}

TEST(SimHostDispatch, RefusesWrongCallsAsATypeLibraryWould)
{
    SimHost host;
    test_kit::ScratchDir folder;
    Bstr path(folder.File("t.stl").c_str());
    Bstr other("x");
    IDispatch* app = host.Application();
    IDispatch* doc = host.Document();
    struct Case {
        const char* what;
        IDispatch* object;
        DISPID dispid;
        WORD flags;
        std::vector<VARIANT> arguments;
        HRESULT expected;
    };
    const Case cases[] = {
        {"version called as a method", app, sehost::kApplicationVersion, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
        {"version put",
         app,
         sehost::kApplicationVersion,
         DISPATCH_PROPERTYPUT,
         {BstrArgument(other)},
         DISP_E_MEMBERNOTFOUND},
        {"version with an argument",
         app,
         sehost::kApplicationVersion,
         DISPATCH_PROPERTYGET,
         {IntArgument(1)},
         DISP_E_BADPARAMCOUNT},
        {"type with an argument",
         app,
         sehost::kApplicationActiveDocumentType,
         DISPATCH_PROPERTYGET,
         {IntArgument(1)},
         DISP_E_BADPARAMCOUNT},
        {"unknown application member", app, 999, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND},
        {"save as a property", doc, sehost::kDocumentSaveAs, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND},
        {"save without the path", doc, sehost::kDocumentSaveAs, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
        {"save with two arguments",
         doc,
         sehost::kDocumentSaveAs,
         DISPATCH_METHOD,
         {BstrArgument(path), BstrArgument(other)},
         DISP_E_BADPARAMCOUNT},
        {"save with a number", doc, sehost::kDocumentSaveAs, DISPATCH_METHOD, {IntArgument(5)}, DISP_E_TYPEMISMATCH},
        {"application members on the document",
         doc,
         sehost::kApplicationVersion,
         DISPATCH_PROPERTYGET,
         {},
         DISP_E_MEMBERNOTFOUND},
        // What automation clients pass for a property read by name: accepted.
        {"version as method-or-get",
         app,
         sehost::kApplicationVersion,
         DISPATCH_METHOD | DISPATCH_PROPERTYGET,
         {},
         S_OK},
    };
    // Each refused or accepted call is checked twice: against the expected HRESULT and against the
    // journal's last entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Variant result;
        // 77 is a sentinel. For a type mismatch the host must overwrite it with 0, the index of
        // the single offending argument.
        UINT argumentError = 77;
        EXPECT_EQ(RawInvoke(c.object, c.dispid, c.flags, c.arguments, result, &argumentError), c.expected);
        if (c.expected == DISP_E_TYPEMISMATCH) {
            EXPECT_EQ(argumentError, 0u);
        }
        ASSERT_FALSE(host.Journal().Entries().empty());
        const sehost::JournalEntry& entry = host.Journal().Entries().back();
        EXPECT_EQ(entry.result, c.expected);
        EXPECT_EQ(entry.dispid, c.dispid);
        EXPECT_EQ(entry.flags, c.flags);
        EXPECT_EQ(entry.argumentCount, c.arguments.size());
    }
    // The journal holds one entry per case, so refused calls are recorded just like accepted ones.
    EXPECT_EQ(host.Journal().Entries().size(), std::size(cases));
    // The fifth case used dispid 999, which has no member name and is journaled as "#" followed by
    // the number.
    EXPECT_EQ(host.Journal().Entries()[4].operation, "#999");

    // A non-null interface id is refused with DISP_E_UNKNOWNINTERFACE before any member is looked
    // up.
    Variant result;
    EXPECT_EQ(RawInvoke(app, sehost::kApplicationVersion, DISPATCH_PROPERTYGET, {}, result, nullptr, IID_IDispatch),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_FALSE(test_kit::FileExists(folder.File("t.stl")));  // no refused save wrote anything
}

TEST(SimHostDocument, SaveWritesTheModelAsStl)
{
    struct Case {
        const char* model;
        sehost::StlFormat format;
    };
    for (const Case& c : {Case{"part", sehost::StlFormat::Binary}, Case{"assembly", sehost::StlFormat::Binary},
                          Case{"assembly", sehost::StlFormat::Ascii}, Case{"empty", sehost::StlFormat::Binary}}) {
        SCOPED_TRACE(std::string(c.model) + (c.format == sehost::StlFormat::Binary ? " binary" : " ASCII"));
        SimHost host;
        host.Config().model = c.model;
        host.Config().stlFormat = c.format;
        test_kit::ScratchDir folder;
        std::string path = folder.File("TLMTemp.stl");
        ASSERT_EQ(Save(host, path), S_OK) << host.Journal().Describe();

        const sehost::Model& model = *host.ActiveModel();
        std::string bytes = test_kit::ReadFile(path);
        // The file must match StlBytes exactly. The checks below then confirm that layout
        // independently.
        EXPECT_EQ(bytes, sehost::StlBytes(model, c.format));
        if (c.format == sehost::StlFormat::Binary) {
            // Binary STL is an 80-byte header, a 4-byte facet count and 50 bytes per facet. For
            // example, 200 facets give 84 + 10000 = 10084 bytes.
            ASSERT_EQ(bytes.size(), 84 + 50 * model.FacetCount());
            std::uint32_t count = 0;
            // The count is copied out with memcpy to avoid an unaligned read at offset 80.
            std::memcpy(&count, bytes.data() + 80, 4);
            EXPECT_EQ(count, model.FacetCount());
            EXPECT_NE(bytes.compare(0, 5, "solid"), 0);  // readers that trust the header stay on the binary path
        } else {
            // Each body must appear as its own solid/endsolid block. at moves past each endsolid,
            // so the bodies are found in model order and none can match another's block.
            std::size_t at = 0;
            for (const sehost::Body& body : model.bodies) {
                std::size_t begin = bytes.find("solid " + body.name + "\n", at);
                std::size_t end = bytes.find("endsolid " + body.name + "\n", begin);
                ASSERT_NE(begin, std::string::npos);
                ASSERT_NE(end, std::string::npos);
                std::size_t facets = 0;
                // Counts "facet normal" lines strictly inside the block. f + 1 restarts the search
                // just past the previous hit.
                for (std::size_t f = bytes.find("facet normal", begin); f < end; f = bytes.find("facet normal", f + 1))
                    ++facets;
                EXPECT_EQ(facets, body.facets.size());
                at = end + 1;
            }
        }
        // The journal keeps the path argument in its decoded text form.
        EXPECT_EQ(host.Journal().Last("SaveAs")->arguments, std::vector<std::string>{path});
    }
}

TEST(SimHostDocument, SavedFileReadsBackThroughTheProjectReader)
{
    for (sehost::StlFormat format : {sehost::StlFormat::Binary, sehost::StlFormat::Ascii}) {
        SimHost host;
        host.Config().model = "assembly";
        host.Config().stlFormat = format;
        test_kit::ScratchDir folder;
        std::string path = folder.File("model.stl");
        ASSERT_EQ(Save(host, path), S_OK);

        ON_ClassArray<ON_Mesh> meshes;
        CString error;
        bool read = tlmio::ReadStlFile(path.c_str(), meshes, tlmio::StlReadOptions(), error);
        // A reader that reports "not implemented" skips the test instead of failing it. Any other
        // read error fails.
        if (!read && error.Find("not implemented") >= 0)
            GTEST_SKIP() << "the STL reader is not there yet";
        ASSERT_TRUE(read) << error.GetString();
        const sehost::Model& model = *host.ActiveModel();
        if (format == sehost::StlFormat::Binary) {
            // Binary STL has no body boundaries, so one mesh carries every facet. ASCII yields one
            // mesh per solid block.
            ASSERT_EQ(meshes.Count(), 1);  // binary STL has no bodies
            EXPECT_EQ(static_cast<std::size_t>(meshes[0].FaceCount()), model.FacetCount());
        } else {
            ASSERT_EQ(static_cast<std::size_t>(meshes.Count()), model.bodies.size());
            for (int i = 0; i < meshes.Count(); ++i)
                EXPECT_EQ(static_cast<std::size_t>(meshes[i].FaceCount()), model.bodies[i].facets.size());
        }
    }
}

// In File mode the save copies the configured model file byte for byte. It leaves the source
// untouched and names it in the journal note.
TEST(SimHostDocument, SaveCopiesAModelFileAsItIs)
{
    test_kit::ScratchDir folder;
    const sehost::Model& assembly = *sehost::FindSampleModel("assembly");
    for (sehost::StlFormat format : {sehost::StlFormat::Binary, sehost::StlFormat::Ascii}) {
        SCOPED_TRACE(format == sehost::StlFormat::Binary ? "binary" : "ASCII");
        // The space in the name checks that such paths pass through unchanged.
        const std::string model = folder.File("user model.stl");
        const std::string bytes = sehost::StlBytes(assembly, format);
        test_kit::WriteFile(model, bytes);
        SimHost host;
        host.Config().saveWrites = sehost::SaveWrites::File;
        host.Config().modelFile = model;
        const std::string path = folder.File("TLMTemp.stl");
        ASSERT_EQ(Save(host, path), S_OK) << host.Journal().Describe();
        EXPECT_EQ(test_kit::ReadFile(path), bytes);
        EXPECT_EQ(test_kit::ReadFile(model), bytes);
        EXPECT_NE(host.Journal().Last("SaveAs")->note.find("user model.stl"), std::string::npos);
    }

    SimHost host;
    host.Config().saveWrites = sehost::SaveWrites::File;
    host.Config().modelFile = folder.File("missing.stl");
    // A missing model file fails the save with the system's not-found error and creates no output
    // file.
    EXPECT_EQ(Save(host, folder.File("out.stl")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(test_kit::FileExists(folder.File("out.stl")));
}

TEST(SimHostDocument, SaveOutcomeFollowsTheConfiguration)
{
    struct Case {
        const char* what;
        HRESULT saveResult;
        sehost::SaveWrites writes;
        const char* model;
        HRESULT expected;
        bool fileWritten;
    };
    // saveResult is what SaveAs returns, and saveWrites decides what, if anything, is written. The
    // two are independent, as the S_FALSE rows show. An unknown model name overrides both with
    // E_UNEXPECTED and writes nothing.
    const Case cases[] = {
        {"success, written", S_OK, sehost::SaveWrites::Model, "part", S_OK, true},
        {"other success, nothing written", S_FALSE, sehost::SaveWrites::Nothing, "part", S_FALSE, false},
        {"other success, written anyway", S_FALSE, sehost::SaveWrites::Model, "part", S_FALSE, true},
        {"success, nothing written", S_OK, sehost::SaveWrites::Nothing, "part", S_OK, false},
        {"failure", E_ACCESSDENIED, sehost::SaveWrites::Model, "part", E_ACCESSDENIED, false},
        {"configured bytes", S_OK, sehost::SaveWrites::Bytes, "part", S_OK, true},
        {"no such model", S_OK, sehost::SaveWrites::Model, "gearbox", E_UNEXPECTED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimHost host;
        host.Config().saveResult = c.saveResult;
        host.Config().saveWrites = c.writes;
        // Only the Bytes row writes these bytes: an ASCII solid that stops mid-facet.
        host.Config().saveBytes = "solid truncated\n  facet normal 0 0 1\n";
        host.Config().model = c.model;
        test_kit::ScratchDir folder;
        std::string path = folder.File("out.stl");
        EXPECT_EQ(Save(host, path), c.expected);
        EXPECT_EQ(test_kit::FileExists(path), c.fileWritten);
        if (c.writes == sehost::SaveWrites::Bytes) {
            EXPECT_EQ(test_kit::ReadFile(path), host.Config().saveBytes);
        }
        EXPECT_EQ(host.Journal().Last("SaveAs")->result, c.expected);
    }

    // A path the host cannot write to: the system's error comes back.
    SimHost host;
    test_kit::ScratchDir folder;
    // The subfolder does not exist, so the system's path error comes back as an HRESULT.
    HRESULT hr = Save(host, folder.File("no such folder\\out.stl"));
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) << DescribeHResult(hr).GetString();
}

TEST(SimHostFailures, ConfiguredFailuresAreReturnedAndJournaled)
{
    struct Case {
        const char* key;
        bool onDocument;
        DISPID dispid;
        WORD flags;
    };
    // A failure key may be a bare member name, a name qualified by object, or an object followed
    // by "#" and a dispid. The last form works even for a dispid the host has no member for.
    const Case cases[] = {
        {"Version", false, sehost::kApplicationVersion, DISPATCH_PROPERTYGET},
        {"Application.ActiveDocumentType", false, sehost::kApplicationActiveDocumentType, DISPATCH_PROPERTYGET},
        {"Application#2", false, sehost::kApplicationActiveDocument, DISPATCH_PROPERTYGET},
        {"Document#36", true, sehost::kDocumentSaveAs, DISPATCH_METHOD},
        {"Application#4242", false, 4242, DISPATCH_PROPERTYGET},  // even an identifier the host does not know
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SimHost host;
        // The failure is configured on a fresh host for each case.
        host.Config().failures[c.key] = RPC_E_SERVERFAULT;
        test_kit::ScratchDir folder;
        Bstr path(folder.File("f.stl").c_str());
        std::vector<VARIANT> arguments;
        if (c.onDocument)
            arguments.push_back(BstrArgument(path));
        Variant result;
        EXPECT_EQ(RawInvoke(c.onDocument ? host.Document() : host.Application(), c.dispid, c.flags, arguments, result),
                  RPC_E_SERVERFAULT);
        EXPECT_EQ(host.Journal().Entries().back().result, RPC_E_SERVERFAULT);
        EXPECT_FALSE(test_kit::FileExists(folder.File("f.stl")));
        // The other members still answer.
        if (c.dispid != sehost::kApplicationVersion) {
            EXPECT_EQ(ReadVersion(host), "20.00");
        }
    }

    // The helpers the add-in uses turn the failure into a ComError carrying it.
    SimHost host;
    host.Config().failures["Version"] = E_FAIL;
    try {
        Variant result;
        GetProperty(host.Application(), sehost::kApplicationVersion, result, "reading the version");
        ADD_FAILURE() << "no ComError";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Result(), E_FAIL);
    }
}

TEST(SimHostFailures, AnOccurrenceFailsOnlyThatCallAndAnExceptionCarriesTheHostsReason)
{
    SimHost host;
    // Occurrence 2 fails only the second Version call. The first and third succeed.
    host.Config().failures["Version"] = sehost::HostFailure(DISP_E_EXCEPTION, 2);
    Variant result;
    EXPECT_EQ(RawInvoke(host.Application(), sehost::kApplicationVersion, DISPATCH_PROPERTYGET, {}, result), S_OK);

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO exception{};
    UINT argumentError = 0;
    result.Clear();
    EXPECT_EQ(host.Application()->Invoke(sehost::kApplicationVersion, IID_NULL, LOCALE_USER_DEFAULT,
                                         DISPATCH_PROPERTYGET, &none, result.Get(), &exception, &argumentError),
              DISP_E_EXCEPTION);
    // Attach takes ownership of the strings the host put into EXCEPINFO, so they are freed at
    // scope end.
    const Bstr source = Bstr::Attach(exception.bstrSource);
    const Bstr exceptionText = Bstr::Attach(exception.bstrDescription);
    EXPECT_EQ(std::string(BstrToAnsi(exception.bstrDescription)), sehost::kHostExceptionDescription);
    // The host's reason arrives in scode as E_FAIL, while Invoke itself returns DISP_E_EXCEPTION.
    EXPECT_EQ(exception.scode, E_FAIL);
    EXPECT_EQ(RawInvoke(host.Application(), sehost::kApplicationVersion, DISPATCH_PROPERTYGET, {}, result), S_OK);

    // The AddIn object's calls leave error information instead, for the interface it supports it for.
    host.Config().failures = {{"AddIn.SetConnectedFlag", DISP_E_EXCEPTION}};
    // A failure configured on the AddIn object goes through the thread's error object rather than
    // an EXCEPINFO. GetErrorInfo then retrieves it.
    EXPECT_EQ(host.AddIn()->SetConnectedFlag(1), DISP_E_EXCEPTION);
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_OK);
    Bstr description;
    info->GetDescription(description.ReleaseAndGetAddressOf());
    EXPECT_EQ(std::string(BstrToAnsi(description.Get())), sehost::kHostExceptionDescription);
    ComPtr<ISupportErrorInfo> support;
    // ISupportErrorInfo confirms that ISEAddIn is an interface for which that error object is
    // meant to be read.
    ASSERT_EQ(ComPtr<ISEAddIn>(host.AddIn()).As(IID_ISupportErrorInfo, support), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ISEAddIn), S_OK);
}

TEST(SimHostFailures, FailureArgumentsOfTheCommandLine)
{
    // The text has the form key, an optional @occurrence, then = and a result given by name or by
    // hexadecimal number, with or without 0x. An absent occurrence parses as 0.
    struct Case {
        const char* text;
        const char* key;  // null: refused
        HRESULT result;
        unsigned occurrence;
    } cases[] = {
        {"SaveAs=E_FAIL", "SaveAs", E_FAIL, 0},
        {"Document.SaveAs=RPC_E_DISCONNECTED", "Document.SaveAs", RPC_E_DISCONNECTED, 0},
        {"Document#36=0x80020009", "Document#36", DISP_E_EXCEPTION, 0},
        {"AddCommandBarButton@3=E_OUTOFMEMORY", "AddCommandBarButton", E_OUTOFMEMORY, 3},
        {"Version=8007000e", "Version", E_OUTOFMEMORY, 0},
        {"SaveAs", nullptr, S_OK, 0},
        {"=E_FAIL", nullptr, S_OK, 0},
        {"SaveAs=S_OK", nullptr, S_OK, 0},
        {"SaveAs=E_NONSENSE", nullptr, S_OK, 0},
        {"SaveAs@0=E_FAIL", nullptr, S_OK, 0},
        {"SaveAs@x=E_FAIL", nullptr, S_OK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string key, error;
        sehost::HostFailure failure;
        bool parsed = sehost::ParseFailureArgument(c.text, key, failure, error);
        // Refused forms include: no "=", an empty key, a success code, an unknown name, occurrence
        // 0 and a non-numeric occurrence. Each must leave an error message.
        ASSERT_EQ(parsed, c.key != nullptr) << error;
        if (!parsed) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(failure.result, c.result);
        EXPECT_EQ(failure.occurrence, c.occurrence);
    }
    EXPECT_EQ(sehost::HResultName(DISP_E_EXCEPTION), "DISP_E_EXCEPTION");
    // A code without a known name is printed as 0x followed by eight hexadecimal digits.
    EXPECT_EQ(sehost::HResultName(static_cast<HRESULT>(0x80041234)), "0x80041234");
}

TEST(SimHostJournal, RecordsEveryCallWithItsArgumentsInOrder)
{
    SimHost host;
    test_kit::ScratchDir folder;
    std::string path = folder.File("TLMTemp.stl");
    ReadVersion(host);
    Variant type, document;
    GetProperty(host.Application(), sehost::kApplicationActiveDocumentType, type, "type");
    GetProperty(host.Application(), sehost::kApplicationActiveDocument, document, "document");
    // Clearing releases the document reference before the save. The clear itself makes no journal
    // entry.
    document.Clear();
    ASSERT_EQ(Save(host, path), S_OK);
    Variant refused;
    // The refused two-argument save is still journaled, as the fifth entry.
    RawInvoke(host.Document(), sehost::kDocumentSaveAs, DISPATCH_METHOD, {IntArgument(3), IntArgument(4)}, refused);

    const sehost::CallJournal& journal = host.Journal();
    // Operations lists member names in call order, refused calls included, so SaveAs appears
    // twice.
    EXPECT_EQ(journal.Operations(),
              (std::vector<std::string>{"Version", "ActiveDocumentType", "ActiveDocument", "SaveAs", "SaveAs"}))
        << journal.Describe();
    EXPECT_EQ(journal.CountCalls("SaveAs"), 2u);
    EXPECT_EQ(journal.CountCalls("Close"), 0u);

    const sehost::JournalEntry& save = journal.Entries()[3];
    EXPECT_EQ(save.object, "Document");
    EXPECT_EQ(save.dispid, 36);
    EXPECT_EQ(save.flags, DISPATCH_METHOD);
    EXPECT_EQ(save.argumentCount, 1u);
    EXPECT_EQ(save.argumentTypes, std::vector<VARTYPE>{VT_BSTR});
    EXPECT_EQ(save.arguments, std::vector<std::string>{path});
    EXPECT_EQ(save.result, S_OK);
    // The save's note must contain the model's facet count followed by " facets".
    EXPECT_NE(save.note.find(std::to_string(host.ActiveModel()->FacetCount()) + " facets"), std::string::npos)
        << save.note;

    // Arguments come back in call order, not in DISPPARAMS order.
    EXPECT_EQ(journal.Entries()[4].arguments, (std::vector<std::string>{"3", "4"}));
    // The refused call records its result next to the arguments it was given.
    EXPECT_EQ(journal.Entries()[4].result, DISP_E_BADPARAMCOUNT);

    // journal is a reference to the host's journal, so it sees the cleared, empty list.
    host.Journal().Clear();
    EXPECT_TRUE(journal.Entries().empty());
}
