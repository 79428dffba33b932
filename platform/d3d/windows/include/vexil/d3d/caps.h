#pragma once

// The Windows build's records: the system's own D3DADAPTER_IDENTIFIER8 and D3DCAPS8 with their
// flags, from mingw-w64's d3d8.h, under the name the portable code includes. This folder comes
// before platform/d3d/include on the Windows include path; record_layout_check.cpp holds both
// declarations side by side.

#include <windows.h>

#include <d3d8.h>
