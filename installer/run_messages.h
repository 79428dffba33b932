#pragma once

// What the installer says of a prefix it cannot use, or of a run it could not finish: one
// wording for the window's boxes, the log and the command line.

#include <vexil/registry/registry.h>

#include <filesystem>
#include <string>

namespace vexil::installer {

// The installer's words for a registry it cannot use.
std::string noPrefixMessage(const std::filesystem::path& prefix);
std::string wineRunningMessage(const std::filesystem::path& prefix);
std::string storeFailureMessage(const registry::StoreFailure& failure);
std::string busyMessage(const std::filesystem::path& prefix);
// A write that Wine, started in the moment before the rename, may undo.
std::string lateWineMessage(const registry::WineStartedWhileSaving& late);
// The log's last line when the run's write was refused: that nothing (or not everything) was
// changed, and why.
std::string notWrittenLine(const registry::StoreFailure& failure, bool anyWritten);

}  // namespace vexil::installer
