// The precompiled header of the application's tests (cmake/QorvatBuildSpeed.cmake): that of
// every test binary and the application's state, which nearly every test reads. Only a cache:
// each test file still includes what it uses.
#pragma once

#include "test_pch.hpp"

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
