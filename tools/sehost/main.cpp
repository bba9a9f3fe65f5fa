// The simulated host as a program:
//   sehost --session OUT.3dm [MODEL | --model-file PATH.stl [--refused-with TEXT]] [--fail CALL=HRESULT]...
//                                                the scripted session with the registered add-in,
//                                                the document's save writing the bundled MODEL or
//                                                copying PATH.stl (which the add-in must refuse with
//                                                a message holding TEXT), the named host calls failing
//   sehost --write-model NAME PATH.stl [--ascii] a bundled sample model as the STL a save writes
// Its arguments are wide text, any name; inside and in what it prints, texts are UTF-8.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "com/Bstr.h"
#include "com/ComError.h"
#include "tools/sehost/session.h"
#include "tools/sehost/session_arguments.h"
#include "tests/kit/wide_text.h"
#include "tools/sehost/stl_file.h"

#include <ole2.h>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: sehost --session OUT.3dm [MODEL | --model-file PATH.stl [--refused-with TEXT]]\n"
                 "              [--fail CALL=HRESULT]...\n"
                 "       sehost --write-model NAME PATH.stl [--ascii]\n"
                 "CALL: a host operation (SaveAs), Object.Operation (Document.SaveAs) or Object#dispid (Document#36),\n"
                 "      optionally @N for its N-th call only; HRESULT: hexadecimal or E_FAIL, RPC_E_DISCONNECTED,\n"
                 "      DISP_E_EXCEPTION, E_OUTOFMEMORY, ...\nmodels:");
    for (const std::string& name : sehost::SampleModelNames())
        std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

int WriteModel(const char* name, const char* path, sehost::StlFormat format)
{
    const sehost::Model* model = sehost::FindSampleModel(name);
    if (!model) {
        std::fprintf(stderr, "sehost: no sample model named \"%s\"\n", name);
        return Usage();
    }
    const std::wstring widePath = test_kit::Wide(path);
    HRESULT hr = sehost::WriteFileBytes(widePath.c_str(), sehost::StlBytes(*model, format));
    if (FAILED(hr)) {
        std::fprintf(stderr, "sehost: cannot write \"%s\": %s\n", path, DescribeHResult(hr).GetString());
        return 1;
    }
    std::printf("wrote %s: %zu bodies, %zu facets, %s STL\n", path, model->bodies.size(), model->FacetCount(),
                format == sehost::StlFormat::Binary ? "binary" : "ASCII");
    return 0;
}

int Run(int argc, char** argv)
{
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--write-model") == 0) {
        if (argc == 5 && std::strcmp(argv[4], "--ascii") != 0)
            return Usage();
        return WriteModel(argv[2], argv[3], argc == 5 ? sehost::StlFormat::Ascii : sehost::StlFormat::Binary);
    }
    if (argc >= 2 && std::strcmp(argv[1], "--session") == 0) {
        sehost::SessionOptions options;
        std::string error;
        if (!sehost::ParseSessionArguments(argc - 2, argv + 2, options, error)) {
            std::fprintf(stderr, "sehost: %s\n", error.c_str());
            return Usage();
        }
        if (!options.modelFile.empty()) {
            const DWORD attributes = GetFileAttributesW(test_kit::Wide(options.modelFile).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                std::fprintf(stderr, "sehost: no STL file at \"%s\"\n", options.modelFile.c_str());
                return 1;
            }
        }
        // A host's user-interface thread: OLE, which the common dialogs need too.
        if (FAILED(OleInitialize(nullptr)))
            return 1;
        int result = sehost::RunSession(options);
        OleUninitialize();
        return result;
    }
    return Usage();
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    test_kit::Utf8Arguments arguments(argc, argv);
    // A console shows the UTF-8 it prints; a pipe or a file gets it as it is.
    const UINT outputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    const int result = Run(argc, arguments.Argv());
    std::fflush(stdout);
    if (outputCodePage)
        SetConsoleOutputCP(outputCodePage);
    return result;
}
