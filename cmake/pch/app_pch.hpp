// The precompiled header of the application library
// (cmake/QorvatBuildSpeed.cmake): the libraries' standard headers and the application's state,
// which nearly every file reads. Only a cache: each file still includes what it uses.
#pragma once

#include "lib_pch.hpp"

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
