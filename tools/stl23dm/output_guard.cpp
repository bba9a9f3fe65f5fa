/*
 * Derives each input's output path and decides which outputs to refuse by comparing file
 * identities from tlmio::QueryFileId, not path text. A run builds one guard from its inputs, asks
 * Refusal before each write and calls Written after each success, so a later output that lands on
 * an earlier result is refused. The guard keeps a reference to the inputs vector, which must
 * outlive it.
 */
#include "tools/stl23dm/output_guard.h"

namespace stl23dm {

namespace {

bool IsSeparator(char c)
{
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

}  // namespace

std::string OutputPathFor(const std::string& input, const std::string& folder)
{
    std::size_t nameStart = input.size();
    // Scans back to just after the last separator; e.g. "dir/a.b.stl" gives nameStart 4 and dot 7,
    // so the stem is "a.b.3dm".
    while (nameStart > 0 && !IsSeparator(input[nameStart - 1]))
        --nameStart;
    // rfind searches the whole path, so a dot in a folder name ("v1.2/part") falls before
    // nameStart and is ignored.
    std::size_t dot = input.rfind('.');
    // A dot that starts the name (".stl") is no extension.
    const std::size_t stemEnd = dot != std::string::npos && dot > nameStart ? dot : input.size();
    const std::string stem = input.substr(nameStart, stemEnd - nameStart) + ".3dm";
    if (folder.empty())
        return input.substr(0, nameStart) + stem;
    return tlmio::JoinPath(folder, stem);
}

OutputGuard::OutputGuard(const std::vector<std::string>& inputs) : m_inputs(inputs)
{
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        tlmio::FileId id;
        // An input whose identity cannot be queried is left out; emplace keeps the first index
        // when two inputs are one file.
        if (tlmio::QueryFileId(inputs[i].c_str(), id))
            m_inputIds.emplace(id, i);
    }
}

std::string OutputGuard::Refusal(std::size_t index, const std::string& output) const
{
    tlmio::FileId id;
    if (!tlmio::QueryFileId(output.c_str(), id))
        return {};  // nothing there yet
    auto input = m_inputIds.find(id);
    if (input != m_inputIds.end() && input->second == index)
        return "will not write \"" + output + "\": it names the input file \"" + m_inputs[index] +
               "\", which would be lost; choose another output";
    if (input != m_inputIds.end())
        return "will not write \"" + output + "\": it names the input file \"" + m_inputs[input->second] +
               "\" of this run, which would be lost; choose another output folder";
    auto written = m_outputIds.find(id);
    if (written != m_outputIds.end())
        return "will not write \"" + output + "\": it was written from \"" + m_inputs[written->second] +
               "\" earlier in this run";
    return {};
}

void OutputGuard::Written(std::size_t index, const std::string& output)
{
    tlmio::FileId id;
    // A failed query records nothing, so that output is not guarded against later inputs.
    if (tlmio::QueryFileId(output.c_str(), id))
        m_outputIds.emplace(id, index);
}

}  // namespace stl23dm
