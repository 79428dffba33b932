// AdapterSheet for Windows: the same run as on Linux, asking the system's own Direct3D 8
// (d3d8.dll) about every display adapter. Command-line arguments are ignored.

#include "report_driver.h"

#include <vexil/d3d/system_direct3d.h>

#include <iostream>

int main()
{
    // The console texts are plain ASCII, which every console code page shows as it is, so the
    // console keeps the code page it has; the run-time writes each "\n" as CR LF.
    return vexil::adaptersheet::runAdapterSheet(std::cout, vexil::d3d::systemDirect3D());
}
