// AdapterSheet: writes the identity and HAL capabilities of every display adapter into
// "DeviceCaps.html" in the current directory. Command-line arguments are ignored.

#include "report_driver.h"

#include <iostream>

int main()
{
    return vexil::adaptersheet::runAdapterSheet(std::cout);
}
