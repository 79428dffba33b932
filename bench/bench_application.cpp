/*
 * Ties the shared application instance's initialize and shutdown to one object's lifetime.
 */
#include "bench_application.h"

#include <QByteArray>
#include <QtGlobal>

namespace vexil::bench {

BenchApplication::BenchApplication(int& argc, char** argv) : application_(app::Application::instance())
{
    // Qt reads this while constructing its application object, so it is set first; an empty value
    // counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    application_.initialize(argc, argv);
}

BenchApplication::~BenchApplication()
{
    application_.shutdown();
}

}  // namespace vexil::bench
