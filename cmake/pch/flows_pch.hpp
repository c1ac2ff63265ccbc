// The precompiled header of the application's flows
// (cmake/QorvatBuildSpeed.cmake): the libraries' standard headers and the application's state,
// which nearly every flow reads. Only a cache: each file still includes what it uses.
#pragma once

#include "lib_pch.hpp"

#include "qorvat/app/app_state.hpp"
