/*
 * Implements the document's one automation method: SaveAs checks that its argument is a BSTR,
 * returns a failing HostConfig::saveResult before touching the disk, and otherwise leaves at the
 * path what HostConfig::saveWrites asks for, from no file to configured bytes, a sample model as
 * STL or a copy of a model file, noting in the journal entry what it did.
 */
#include "tools/sehost/document.h"

#include <chrono>
#include <cstdio>

#include "com/Bstr.h"
#include "com/ComError.h"
#include "tests/kit/wide_text.h"
#include "tools/sehost/stl_file.h"

namespace sehost {

namespace {

// One positional argument, the path; Dispatch has checked the count before Call runs, so
// arguments[0] exists in SaveAs.
const Member kDocumentMembers[] = {
    {kDocumentSaveAs, "SaveAs", DISPATCH_METHOD, 1},
};

}  // namespace

Document::Document(std::shared_ptr<HostState> state)
    : DispatchObject("Document", std::move(state), kDocumentMembers, ARRAYSIZE(kDocumentMembers))
{
}

HRESULT Document::Call(const Member& member, const VARIANT* arguments, UINT, VARIANT*, UINT* argumentError,
                       JournalEntry& entry)
{
    switch (member.dispid) {
        case kDocumentSaveAs:
            return SaveAs(arguments[0], argumentError, entry);
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT Document::SaveAs(const VARIANT& path, UINT* argumentError, JournalEntry& entry)
{
    if (path.vt != VT_BSTR) {
        *argumentError = 0;
        return DISP_E_TYPEMISMATCH;
    }
    const HostConfig& config = State().config;
    // A failing save result is returned before anything is written, so no file appears at the
    // path.
    if (FAILED(config.saveResult))
        return config.saveResult;

    if (config.saveWrites == SaveWrites::File)
        return SaveModelFile(path, entry);
    std::string bytes;
    switch (config.saveWrites) {
        case SaveWrites::Nothing:
            entry.note = "wrote nothing";
            // saveResult is a success code here, since failures returned above.
            return config.saveResult;
        case SaveWrites::Bytes:
            bytes = config.saveBytes;
            entry.note = "wrote " + std::to_string(bytes.size()) + " configured bytes";
            break;
        case SaveWrites::File:
            break;
        case SaveWrites::Model: {
            const Model* model = FindSampleModel(config.model);
            // An unknown model name fails the call with E_UNEXPECTED and puts the name in the
            // note.
            if (!model) {
                entry.note = "no sample model named \"" + config.model + "\"";
                return E_UNEXPECTED;
            }
            bytes = StlBytes(*model, config.stlFormat);
            entry.note = "wrote " + std::to_string(model->FacetCount()) + " facets of \"" + config.model + "\" as " +
                         (config.stlFormat == StlFormat::Binary ? "binary" : "ASCII") + " STL";
            break;
        }
    }
    HRESULT written = WriteFileBytes(path.bstrVal, bytes);
    if (FAILED(written)) {
        entry.note = "could not write the file";
        return written;
    }
    // A success code other than S_OK, such as S_FALSE, is passed on once the file is written.
    return config.saveResult;
}

HRESULT Document::SaveModelFile(const VARIANT& path, JournalEntry& entry)
{
    const HostConfig& config = State().config;
    const auto start = std::chrono::steady_clock::now();
    // A copy, as a real save writes a new file: the user's model is only ever read.
    try {
        // With bFailIfExists FALSE, a file already at the path is overwritten.
        if (!CopyFileW(test_kit::Wide(config.modelFile).c_str(), path.bstrVal, FALSE)) {
            const DWORD error = GetLastError();
            entry.note = "could not copy \"" + config.modelFile + "\"";
            // If GetLastError gives 0, E_FAIL keeps the failed copy from returning a success code.
            return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
        }
    } catch (const ComError& error) {
        return error.Result();
    }
    // The note records how long the copy took, e.g. " in 0.042 s".
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char timing[64];
    std::snprintf(timing, sizeof timing, " in %.3f s", seconds);
    entry.note = "copied \"" + config.modelFile + "\"" + timing;
    return config.saveResult;
}

}  // namespace sehost
