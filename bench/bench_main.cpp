// Runs every registered benchmark and prints how ours compares with the peers and floors.

#include "peer_ratio_reporter.h"

int main(int argc, char** argv)
{
    if (!vexil::bench::initialize(argc, argv))
        return 1;
    return vexil::bench::runAll();
}
