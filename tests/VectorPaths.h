// Runs a test once under each vector instruction set the machine has, so that
// the plain and AVX2 paths are checked on machines that would pick AVX-512.
#pragma once

#include "core/VectorIsa.h"

#include <gtest/gtest.h>

#include <string>

class OnEveryVectorPath : public ::testing::TestWithParam<Velk::VectorIsa>
{
protected:
    void SetUp() override { ASSERT_TRUE(Velk::useVectorIsa(GetParam())); }
    void TearDown() override { Velk::useVectorIsa(before); }

private:
    Velk::VectorIsa before = Velk::vectorIsa();
};

inline std::string vectorPathName(const ::testing::TestParamInfo<Velk::VectorIsa>& info)
{
    return Velk::vectorIsaName(info.param);
}

// Instantiates the TEST_P cases of Suite (derived from OnEveryVectorPath) once per set.
#define VELK_ON_EVERY_VECTOR_PATH(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(EveryPath, Suite, ::testing::ValuesIn(Velk::availableVectorIsas()),             \
                             vectorPathName)
