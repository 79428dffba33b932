#pragma once

// The application object as a windowed program has it, for benchmarks that drive a real window:
// on Qt's offscreen platform unless the environment names another, made when the scope begins and
// shut down when it ends.

#include <vexil/app/application.h>

namespace vexil::bench {

class BenchApplication {
public:
    BenchApplication(int& argc, char** argv);
    ~BenchApplication();
    BenchApplication(const BenchApplication&) = delete;
    BenchApplication& operator=(const BenchApplication&) = delete;

    app::Application& get() { return application_; }

private:
    app::Application& application_;
};

}  // namespace vexil::bench
