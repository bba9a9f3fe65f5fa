// Where each input's 3DM file goes, and which outputs a run must refuse: one that names an
// input file (by any spelling: the file's identity is compared, not its path), or a file that
// this run has already written, so that no user's model and no earlier result is replaced.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tlmio/os_files.h"

namespace stl23dm {

// `folder`/NAME.3dm for the input NAME.EXT, or beside the input when `folder` is empty.
std::string OutputPathFor(const std::string& input, const std::string& folder);

class OutputGuard {
public:
    explicit OutputGuard(const std::vector<std::string>& inputs);

    // Why input `index` must not be written to `output`; empty when it may.
    std::string Refusal(std::size_t index, const std::string& output) const;

    // Records that input `index` was written to `output`.
    void Written(std::size_t index, const std::string& output);

private:
    const std::vector<std::string>& m_inputs;
    std::map<tlmio::FileId, std::size_t> m_inputIds;  // the first input with that identity
    std::map<tlmio::FileId, std::size_t> m_outputIds;
};

}  // namespace stl23dm
