// dorirav: the command-line tool for scripted and batch work.
#include <cstring>
#include <exception>
#include <iostream>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "app/cli/manual.h"
#include "dorirav_build_info.h"
#include "model/process_memory.h"

namespace dorirav::cli {
namespace {

// Each entry holds the name matched against the first argument, the usage line, the summary, and
// the function that runs the command. PrintUsage and PrintManualPage print the entries in this
// order, and main searches them from first to last, running the first whose name matches; a later
// entry with a duplicate name would never be reached. When a command throws a UsageError, its
// entry's usage line is printed after the message. The plot entry exists only when
// DORIRAV_HAVE_PLOT is defined at build time; otherwise the command is missing from the help text,
// the manual page and the dispatcher alike, and typing it is reported as an unknown command.
constexpr Command kCommands[] = {
    {"new", "new PROJECT.zud", "create a project with the predefined items", CommandNew},
    {"info", "info PROJECT.zud", "list classes, objects, links, values to save and runs", CommandInfo},
    {"save-as", "save-as PROJECT.zud NEW.zud [--encrypt]", "save under a new name, optionally with a password",
     CommandSaveAs},
    {"show", "show PROJECT.zud OBJECT TEMPLATE", "print an object's data in the value text form", CommandShow},
    {"set", "set PROJECT.zud OBJECT TEMPLATE 'VALUE TEXT'", "store a value and save", CommandSet},
    {"import", "import PROJECT.zud FILE.dom|FILE.cls|FILE.mdl",
     "make the project from a domain file, or add the classes of a class file or model library", CommandImport},
    {"export", "export PROJECT.zud FILE.dom|FILE.cls", "write the project to a domain file or its classes to a class file",
     CommandExport},
    {"export-library", "export-library PROJECT.zud FILE.mdl CLASS... [--name N] [--author A] [--description D]",
     "write classes with their templates and models to a model library", CommandExportLibrary},
    {"export-value", "export-value PROJECT.zud OBJECT TEMPLATE FILE.csv|.prn|.txt|.val",
     "write one value in the form the extension names", CommandExportValue},
    {"import-values",
     "import-values PROJECT.zud OBJECT TEMPLATE FILE.csv [--separator comma|tab|semicolon|space] [--start-row N] "
     "[--start-col N] [--transpose] [--only-one-row] [--only-one-col] "
     "[--temporal hourly|daily|monthly|yearly --start D/M/YYYY] [--precision byte|integer|single|double]",
     "read a value from a delimited text file into an object's data and save", CommandImportValues},
    {"import-raster", "import-raster PROJECT.zud OBJECT TEMPLATE FILE [--band N] [--precision byte|integer|single|double]",
     "read a band (the first by default) of a GIS raster GDAL reads into an object's data as a matrix and save; the "
     "precision follows the band type unless given, no-data cells read as -9999, and the raster's georeference is "
     "kept with the data",
     CommandImportRaster},
    {"export-raster", "export-raster PROJECT.zud OBJECT TEMPLATE FILE [--format GTiff|AAIGrid] [--run NAME]",
     "write an object's data as a GeoTIFF or an ESRI ASCII grid (AAIGrid for a .asc file unless --format says "
     "otherwise), placed by the georeference of the raster it was imported from, -9999 as no-data; --run takes the "
     "value saved by that run (a name or #N), without it the current value",
     CommandExportRaster},
    {"compile-file", "compile-file MODEL.vd [--listing FILE] [--symbols FILE] [--no-optimise]",
     "compile a formula file on its own and print its messages", CommandCompileFile},
    {"compile", "compile PROJECT.zud [--model CLASS/MODEL] [--listing FILE]",
     "compile the project's models, link their symbols to templates and save", CommandCompile},
    {"run", "run PROJECT.zud [--start D/M/YYYY] [--finish D/M/YYYY] [--save] [--seed N] [--objects OBJECT...] "
            "[--exclude OBJECT...] [--save-values OBJECT:TEMPLATE[=WHEN]...] [--name NAME] [--description TEXT] "
            "[--executor interpret|native]",
     "run the system over the period of its temporal data (or one step), optionally saving the run; --objects "
     "runs only the objects named (and the global object), --exclude leaves some out, --save-values chooses the data to save (WHEN is "
     "before-start, after-finish, each-step (the default) or temporal), --name and --description name the run's "
     "library entry; the project keeps these settings when it is saved; --executor chooses for this run only "
     "whether the models are interpreted or run as machine code, over the project's preference (native is the "
     "default on x86-64)",
     CommandRun},
    {"run-file", "run-file MODEL.vd [--steps N] [--start D/M/YYYY] [--step hourly|daily|monthly|yearly] "
                 "[--precision byte|integer|single|double] [--executor interpret|native]",
     "run a formula file in a throwaway project and print its data's final values; --executor chooses the "
     "interpreter or machine code (native, the default on x86-64)", CommandRunFile},
    {"runs", "runs PROJECT.zud [--delete RUN | --export RUN FOLDER]",
     "list the run library with the saved values by object; delete a run, or write its saved values as one CSV "
     "file per object and template; RUN is a run's name or its number #N from the list",
     CommandRuns},
    {"tool", "tool PROJECT.zud PLUGIN.so [--save]",
     "run a tool plug-in on the project without the window (its requests that need the window are refused); "
     "--save keeps its changes",
     CommandTool},
    {"ensemble",
     "ensemble PROJECT.zud --set OBJECT/TEMPLATE=VALUES... [--members N] --out RESULTS.csv [--jobs J] [--seed S] "
     "[--emit-commands | --slurm [--partition P] [--time T]] | ensemble --gather --out RESULTS.csv",
     "run the project once per member, each member an ordinary run of its own copy with its numbers set; VALUES is a "
     "list 1,2,5 (one value per member), uniform:LO:HI or normal:MU:SD (sampled by Latin hypercube; --seed repeats "
     "a sample) or file:PATH[:COLUMN] (one row per member); members run J at a time here (J is the number of "
     "processors unless given), --emit-commands prints one shell command per member instead and --gather collects "
     "what they left, --slurm submits them as a Slurm job array with a job that gathers; RESULTS.csv holds every "
     "saved value of every member, RESULTS-summary.csv the mean, minimum, maximum and 5th, 50th and 95th "
     "percentiles across members",
     CommandEnsemble},
    {"ensemble-member", "ensemble-member PROJECT.zud FOLDER --set OBJECT/TEMPLATE=NUMBER...",
     "one member of an ensemble: copy the project into FOLDER, set the numbers, run and save it, and write what "
     "the run saved to FOLDER/values.csv (or why it failed to FOLDER/error.txt)",
     CommandEnsembleMember},
#ifdef DORIRAV_HAVE_PLOT
    {"plot",
     "plot PROJECT.zud OBJECT TEMPLATE --out FILE.png|FILE.svg|FILE.pdf [--run NAME | --band SUMMARY.csv] [--3d]",
     "draw a one-row value as the graph view shows it, without a display; a .pdf file is the graph printed on a "
     "page; --run takes the value saved by the latest run of that name (or #N), without it the current value; "
     "--band draws the 5th, 50th and 95th percentiles of the data from an ensemble's summary; --3d draws each "
     "series as a ribbon",
     CommandPlot},
#endif
};

}  // namespace
}  // namespace dorirav::cli

int main(int argc, char** argv) {
    dorirav::KeepFreedMemoryForReuse();
    using namespace dorirav::cli;
    // Without a command, the usage goes to standard error with kUsage. An explicit request for
    // help sends the same text to standard output with kSuccess, so scripts can tell a mistake
    // from a request.
    if (argc < 2) {
        PrintUsage(std::cerr, kCommands);
        return kUsage;
    }
    // Only the first argument is checked for help, --version and --manual-page; the same word
    // after a command name is passed to that command as one of its words.
    const std::string name = argv[1];
    if (name == "help" || name == "--help" || name == "-h") {
        PrintUsage(std::cout, kCommands);
        return kSuccess;
    }
    if (name == "--version") {
        std::cout << "dorirav " << dorirav::installed::kVersion << '\n';
        return kSuccess;
    }
    // The troff manual page, made from the same table at build time.
    if (name == "--manual-page") {
        // Each entry's usage and summary are escaped for troff before being written to the page.
        PrintManualPage(std::cout, kCommands);
        return kSuccess;
    }
    // A linear search over a fixed, small table; only an exact, case-sensitive name match selects
    // a command.
    for (const Command& command : kCommands) {
        if (name != command.name) continue;
        try {
            // The command gets the arguments after its name, argv[2] up to argv[argc], and its
            // return value becomes the exit status. UsageError is caught first, so it gets the
            // usage line even though a later handler catches std::exception. Any other
            // std::exception prints only its message and returns kFailed. Exceptions not derived
            // from std::exception are not caught here.
            return command.run(Words(argv + 2, argv + argc));
        } catch (const UsageError& error) {
            std::cerr << "dorirav " << name << ": " << error.what() << "\nUsage: dorirav " << command.usage << '\n';
            return kUsage;
        } catch (const std::exception& error) {
            std::cerr << "dorirav " << name << ": " << error.what() << '\n';
            return kFailed;
        }
    }
    // Reached only when no entry's name matched, since every path inside the loop's try block
    // returns.
    std::cerr << "dorirav: unknown command '" << name << "'\n\n";
    PrintUsage(std::cerr, kCommands);
    return kUsage;
}
