// The precompiled header of every test binary (cmake/QorvatBuildSpeed.cmake): the libraries'
// standard headers and GoogleTest. Only a cache: each test file still includes what it uses.
#pragma once

#include "lib_pch.hpp"

#include <gtest/gtest.h>
