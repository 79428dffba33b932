// AdapterSheet: writes the identity and HAL capabilities of every display adapter into
// "DeviceCaps.html" in the current directory. Command-line arguments are ignored.

#include "report_driver.h"

#include <csignal>
#include <iostream>

int main()
{
    // Standard output may be a pipe that nobody reads any more; the report is written all the
    // same, and the exit code is the run's.
    std::signal(SIGPIPE, SIG_IGN);
    return vexil::adaptersheet::runAdapterSheet(std::cout);
}
