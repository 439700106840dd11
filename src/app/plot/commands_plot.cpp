// dorirav plot: the graph view's picture of one value, drawn without a
// display, for reports and batch work: a PNG or SVG picture, or the graph
// printed into a PDF file as "Print Graph" prints it.
#include <QApplication>
#include <QFileInfo>
#include <array>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "app/cli/options.h"
#include "model/items.h"
#include "model/temporal.h"
#include "model/value.h"
#include "project/ensemble_results.h"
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

// The 5th, 50th and 95th percentiles of one datum from an ensemble's
// summary, as one-row values over its lines in the order of the file (row 1
// only): a value saved each step gives a point per step, a temporal value a
// point per column. With dates, the values are temporal from the first date
// with the step between the first two.
struct Band {
    std::unique_ptr<TOMEValue> low;
    std::unique_ptr<TOMEValue> median;
    std::unique_ptr<TOMEValue> high;
};

Band ReadBand(const std::string& path, const std::string& objectPath, const std::string& templateName) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != ensemble::kSummaryColumns)
        throw CommandError(path + " is not the summary of an ensemble");
    std::vector<std::array<double, 3>> points;
    std::vector<std::string> dates;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = ensemble::SplitCsvLine(line);
        // object, template, step, date, row, column, members, mean, min, max, p5, p50, p95
        if (fields.size() != 13 || fields[0] != objectPath || fields[1] != templateName || fields[4] != "1") continue;
        std::array<double, 3> point{};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::optional<double> number = ensemble::ParseNumber(fields[10 + i]);
            // A step no member gave a finite number for is drawn at 0.
            point[i] = number.value_or(0);
        }
        points.push_back(point);
        dates.push_back(fields[3]);
        if (points.size() > 1000000) throw CommandError(path + " has too many points to draw");
    }
    if (points.empty()) throw CommandError(path + " has no summary of " + templateName + " in " + objectPath);
    Band band;
    const int width = static_cast<int>(points.size());
    for (auto* value : {&band.low, &band.median, &band.high}) {
        *value = std::make_unique<TOMEValue>(width, VP_DOUBLE, VF_MATRIX, 1);
        if (!(*value)->HasData()) throw CommandError("too many points to draw");
    }
    for (int x = 1; x <= width; ++x) {
        const std::array<double, 3>& point = points[static_cast<std::size_t>(x - 1)];
        band.low->SetElement(x, 1, point[0]);
        band.median->SetElement(x, 1, point[1]);
        band.high->SetElement(x, 1, point[2]);
    }
    if (width > 1 && !dates[0].empty() && !dates[1].empty()) {
        const double first = ParseDate(dates[0].substr(0, dates[0].find(' ')), "the summary's date");
        const double second = ParseDate(dates[1].substr(0, dates[1].find(' ')), "the summary's date");
        for (auto* value : {&band.low, &band.median, &band.high}) {
            (*value)->MakeTemporal();
            (*value)->Temporal()->SetStartDate(first);
            (*value)->Temporal()->SetStepLength(second > first ? second - first : 1);
        }
    }
    return band;
}

// A .pdf file is the graph printed on a page, any other a picture.
int SaveGraph(TfrmGraphView& view, const std::string& out, const std::string& what, int points, bool threeD) {
    view.SetTimeLabels();
    view.resize(960, 540);
    view.show();
    QApplication::processEvents();
    if (threeD) {
        view.SetThreeD(true);
        QApplication::processEvents();
    }
    const QString fileName = QString::fromStdString(out);
    const bool printed = QFileInfo(fileName).suffix().toLower() == QLatin1String("pdf");
    if (!(printed ? view.PrintToPdf(fileName) : view.SaveImage(fileName))) throw CommandError("could not write " + out);
    std::cout << "Plotted " << what << " (" << points << " points) to " << out << '\n';
    return kSuccess;
}

}  // namespace

int CommandPlot(const Words& words) {
    const Arguments arguments = ParseArguments(words, {"--out", "--run", "--band"}, {"--yes", "--3d"});
    const std::string* out = arguments.Option("--out");
    if (out == nullptr) throw UsageError("--out FILE.png, --out FILE.svg or --out FILE.pdf is needed");
    const QString suffix = QFileInfo(QString::fromStdString(*out)).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg") && suffix != QLatin1String("pdf"))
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
    const std::string* bandPath = arguments.Option("--band");
    if (runName != nullptr && bandPath != nullptr) throw UsageError("--run and --band go one at a time");
    if (bandPath != nullptr) {
        const Band band = ReadBand(*bandPath, objectPath, templateName);
        TfrmGraphView view(frame);
        view.AddValueSeries(band.high.get(), QStringLiteral("95th percentile"));
        view.AddValueSeries(band.median.get(), QStringLiteral("Median"));
        view.AddValueSeries(band.low.get(), QStringLiteral("5th percentile"));
        GraphSettings settings = view.Settings();
        settings.title = QString::fromStdString(what + " across the ensemble");
        for (std::size_t i = 0; i < settings.series.size(); ++i) {
            settings.series[i].colour = i == 1 ? QColor(0x1f, 0x5f, 0xa8) : QColor(0x8c, 0xa6, 0xc4);
            settings.series[i].style = i == 1 ? Qt::SolidLine : Qt::DashLine;
        }
        view.ApplySettings(settings);
        return SaveGraph(view, *out, what, band.median->Width(), arguments.Flag("--3d"));
    }
    TOMEValue* value = runName != nullptr ? &SavedValue(session.Manager().GetFileAccess(), instance, *runName, what)
                                          : instance.Value;
    if (value == nullptr || !value->IsMatrix() || value->Height() != 1)
        throw CommandError(what + " is not a one-row matrix, so it has no graph");

    TfrmGraphView view(frame);
    const std::string location = value->LocationText();
    view.AddValueSeries(value, QString::fromStdString(location.empty() ? what : location));
    return SaveGraph(view, *out, what, value->Width(), arguments.Flag("--3d"));
}

}  // namespace dorirav::cli
