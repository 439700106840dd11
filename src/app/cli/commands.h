#pragma once
// The commands of the command-line tool. Each takes the words after its
// name and returns the exit code; it throws UsageError or CommandError.

#include <string>
#include <vector>

namespace dorirav::cli {

using Words = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;  // "new PROJECT.zud"
    const char* summary;
    int (*run)(const Words& words);
};

int CommandNew(const Words& words);
int CommandInfo(const Words& words);
int CommandSaveAs(const Words& words);
int CommandShow(const Words& words);
int CommandSet(const Words& words);
int CommandImport(const Words& words);
int CommandExport(const Words& words);
int CommandExportLibrary(const Words& words);
int CommandExportValue(const Words& words);
int CommandImportValues(const Words& words);
int CommandImportRaster(const Words& words);
int CommandExportRaster(const Words& words);
int CommandCompileFile(const Words& words);
int CommandCompile(const Words& words);
int CommandRun(const Words& words);
int CommandRunFile(const Words& words);
int CommandRuns(const Words& words);
int CommandTool(const Words& words);
int CommandEnsemble(const Words& words);
int CommandEnsembleMember(const Words& words);
// Built with the window's libraries only.
int CommandPlot(const Words& words);

}  // namespace dorirav::cli
