/*
 * Parses the arguments after --session into SessionOptions. An option that takes a value consumes
 * the next argument and fails if none is left. Each --fail adds to a map keyed by CALL, so a
 * repeated key keeps its last HRESULT. Plain arguments fill the export path first and the model
 * second; an argument with a single leading dash counts as plain. The combination rules are
 * checked only after the whole list is read.
 */
#include "tools/sehost/session_arguments.h"

#include <cstring>

#include "tools/sehost/failure_argument.h"

namespace sehost {

bool ParseSessionArguments(int count, char** arguments, SessionOptions& options, std::string& error)
{
    int positional = 0;
    for (int i = 0; i < count; ++i) {
        const char* argument = arguments[i];
        if (std::strcmp(argument, "--fail") == 0) {
            if (++i == count) {
                error = "--fail needs CALL=HRESULT";
                return false;
            }
            std::string key;
            HostFailure failure;
            if (!ParseFailureArgument(arguments[i], key, failure, error))
                return false;
            options.failures[key] = failure;
        } else if (std::strcmp(argument, "--model-file") == 0) {
            if (++i == count) {
                error = "--model-file needs PATH.stl";
                return false;
            }
            options.modelFile = arguments[i];
        } else if (std::strcmp(argument, "--refused-with") == 0) {
            if (++i == count) {
                error = "--refused-with needs the text of the add-in's message";
                return false;
            }
            options.readRefusal = arguments[i];
        } else if (argument[0] == '-' && argument[1] == '-') {
            error = std::string("unknown option ") + argument;
            return false;
        } else if (positional == 0) {
            options.exportPath = argument;
            ++positional;
        } else if (positional == 1) {
            options.model = argument;
            ++positional;
        } else {
            error = std::string("one model only: ") + argument;
            return false;
        }
    }
    // The export path is the only required argument; the model keeps its default of "part".
    if (positional == 0) {
        error = "the 3DM path is missing";
        return false;
    }
    if (!options.readRefusal.empty() && options.modelFile.empty()) {
        error = "--refused-with goes with --model-file";
        return false;
    }
    // Example: "OUT.3dm part --model-file a.stl" reaches positional 2 with a model file set and is
    // rejected.
    if (positional == 2 && !options.modelFile.empty()) {
        error = "a bundled model or --model-file, not both";
        return false;
    }
    return true;
}

}  // namespace sehost
