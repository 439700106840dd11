// dorirav plot: the graph view's picture of one value, drawn without a
// display, for reports and batch work: a PNG or SVG picture, or the graph
// printed into a PDF file as "Print Graph" prints it.
#include <QApplication>
#include <QFileInfo>
#include <iostream>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "model/items.h"
#include "model/value.h"
#include "project/run_library.h"
#include "ui/frame/main_window.h"
#include "ui/values/graph_view.h"

namespace dorirav::cli {

namespace {

// The instance's value saved by the latest run named `runName` ("#n" for
// the n-th run of the library); when that run saved it at several steps,
// the last.
TOMEValue& SavedValue(const TOMEProjectData& project, const TOMEDataInst& instance, const std::string& runName,
                      const std::string& what) {
    const TOMEParseLib* run = nullptr;
    if (runName.size() > 1 && runName[0] == '#') {
        char* end = nullptr;
        const long number = std::strtol(runName.c_str() + 1, &end, 10);
        if (*end == '\0' && number >= 1 && number <= project.ParseLibs.Count())
            run = project.ParseLibs.ItemAt(static_cast<int>(number - 1));
    } else {
        for (int index = project.ParseLibs.Count() - 1; index >= 0 && run == nullptr; --index)
            if (project.ParseLibs.ItemAt(index)->Name == runName) run = project.ParseLibs.ItemAt(index);
    }
    if (run == nullptr) throw CommandError("no run is named " + runName);
    TOMEValue* saved = LastSavedValue(*run, instance);
    if (saved == nullptr) throw CommandError("the run " + run->MakeParseLibName() + " saved no value of " + what);
    return *saved;
}

}  // namespace

int CommandPlot(const Words& words) {
    const Arguments arguments = ParseArguments(words, {"--out", "--run"}, {"--yes", "--3d"});
    const std::string* out = arguments.Option("--out");
    if (out == nullptr) throw UsageError("--out FILE.png, --out FILE.svg or --out FILE.pdf is needed");
    const QString suffix = QFileInfo(QString::fromStdString(*out)).suffix().toLower();
    const bool printed = suffix == QLatin1String("pdf");
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg") && !printed)
        throw UsageError("the picture is a .png, an .svg or a .pdf file: " + *out);
    const std::string& projectPath = arguments.At(0, "PROJECT.zud");
    const std::string& objectPath = arguments.At(1, "OBJECT");
    const std::string& templateName = arguments.At(2, "TEMPLATE");

    // The graph is drawn without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "dorirav";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // The window only carries the view; the project is the session's.
    Session session(arguments.Flag("--yes"));
    TfrmKARUMDIParent frame(session.Host());
    session.Open(projectPath);
    TOMEDObject& object = session.Object(objectPath);
    TOMEDataInst& instance = session.Data(object, templateName);
    const std::string what = templateName + " in " + objectPath;
    const std::string* runName = arguments.Option("--run");
    TOMEValue* value = runName != nullptr ? &SavedValue(session.Manager().GetFileAccess(), instance, *runName, what)
                                          : instance.Value;
    if (value == nullptr || !value->IsMatrix() || value->Height() != 1)
        throw CommandError(what + " is not a one-row matrix, so it has no graph");

    TfrmGraphView view(frame);
    const std::string location = value->LocationText();
    view.AddValueSeries(value, QString::fromStdString(location.empty() ? what : location));
    view.SetTimeLabels();
    view.resize(960, 540);
    view.show();
    QApplication::processEvents();
    if (arguments.Flag("--3d")) {
        view.SetThreeD(true);
        QApplication::processEvents();
    }
    const QString fileName = QString::fromStdString(*out);
    if (!(printed ? view.PrintToPdf(fileName) : view.SaveImage(fileName))) throw CommandError("could not write " + *out);
    std::cout << "Plotted " << what << " (" << value->Width() << " points) to " << *out << '\n';
    return kSuccess;
}

}  // namespace dorirav::cli
