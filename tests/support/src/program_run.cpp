/*
 * Runs a program through the shell and returns its exit code and output. The three standard
 * streams are files in a temporary folder that lasts until both outputs have been read.
 */
#include <vexil/testing/program_run.h>

#include <vexil/testing/temp_dir.h>

#include <cstdlib>

#include <sys/wait.h>

namespace vexil::testing {

namespace {

// Closes the quotes around each single quote and escapes it: it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

}  // namespace

ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, const std::string& input)
{
    TempDir streams;
    const std::filesystem::path in = streams.path() / "in", out = streams.path() / "out", err = streams.path() / "err";
    writeFile(in, input);
    std::string command = "cd " + quoted(folder.string()) +
                          " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + quoted(program.string());
    for (const std::string& argument : arguments)
        command += " " + quoted(argument);
    // The redirections belong to the program, not to cd: if cd fails, neither output file is made
    // and both read as empty.
    command += " <" + quoted(in.string()) + " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

}  // namespace vexil::testing
