// What the extraction and the Export command tests share: the texts the add-in shows for a
// document it cannot export, and a fixture that points "temp" at a fresh folder for the test, so
// that the temporary STL file can be watched.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "com/ComPtr.h"
#include "tests/kit/test_folders.h"
#include "tools/sehost/sim_host.h"

namespace extraction_test {

inline ComPtr<IDispatch> Ref(IDispatch* object)
{
    return ComPtr<IDispatch>(object);
}

constexpr char kDraftText[] = "A draft document does not contain mesh data";
constexpr char kOtherKindText[] = "This kind of document does not contain mesh data";
constexpr char kSaveNotDoneText[] = "Unable to extract mesh data from document";
constexpr char kNoMeshText[] = "Unable to extract mesh data from model";

}  // namespace extraction_test

class ExtractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* previous = std::getenv("temp");
        m_previousTemp = previous ? previous : "";
        _putenv_s("temp", m_temp.path().c_str());
    }
    void TearDown() override { _putenv_s("temp", m_previousTemp.c_str()); }

    std::string TempStl() const { return m_temp.File("TLMTemp.stl"); }

    test_kit::ScratchDir m_temp;
    test_kit::ScratchDir m_out;
    sehost::SimHost m_host;

private:
    std::string m_previousTemp;
};
