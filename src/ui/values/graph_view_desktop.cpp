// The graph view's desktop record: the base record, then one block (int32
// length, then that many bytes) holding the chart as versioned JSON: the
// styling of the configure dialog, the controls shown, and every series
// with the index of its value in the project's value list (-1 without one),
// its style, its function and sources, and the points of series that have
// no value to read them from. Version 1 held only the titles and the line
// styles; it reads with everything else at its default.
#include <QCategoryAxis>
#include <QChart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineSeries>
#include <QLegend>
#include <QListWidget>
#include <QToolBar>
#include <QValueAxis>

#include "model/value.h"
#include "ui/frame/main_window.h"
#include "ui/values/graph_view.h"

namespace dorirav {

namespace {

// Every save writes this version into the block's "version" key. LoadFromDesktop reads only blocks
// whose version lies between kOldestChartFormat and this one, inclusive.
constexpr int kChartFormatVersion = 2;
constexpr int kOldestChartFormat = 1;
// A chart block larger than this is not one of ours.
constexpr std::int32_t kMaxChartBlock = 256 * 1024 * 1024;

// Keeps the order of the coordinates, so the x and y arrays of a series still pair up by position
// after saving and reading back.
QJsonArray NumbersOf(const std::vector<double>& numbers) {
    QJsonArray array;
    for (double number : numbers) array.append(number);
    return array;
}

// Gives an empty vector for a missing or non-array value, and 0 for any entry that is not a
// number.
std::vector<double> NumbersIn(const QJsonValue& value) {
    std::vector<double> numbers;
    for (const QJsonValue& number : value.toArray()) numbers.push_back(number.toDouble());
    return numbers;
}

QJsonObject MarginsObject(const QMargins& margins) {
    return {{QStringLiteral("left"), margins.left()},
            {QStringLiteral("top"), margins.top()},
            {QStringLiteral("right"), margins.right()},
            {QStringLiteral("bottom"), margins.bottom()}};
}

// Each side is read on its own, so a block holding only "left" keeps the fallback's other three
// sides. A missing or non-object value returns the fallback unchanged.
QMargins MarginsIn(const QJsonValue& value, const QMargins& fallback) {
    const QJsonObject margins = value.toObject();
    return QMargins(margins.value(QStringLiteral("left")).toInt(fallback.left()),
                    margins.value(QStringLiteral("top")).toInt(fallback.top()),
                    margins.value(QStringLiteral("right")).toInt(fallback.right()),
                    margins.value(QStringLiteral("bottom")).toInt(fallback.bottom()));
}

// A missing key, or a string that QColor cannot parse, gives an invalid colour, so the fallback is
// kept.
QColor ColourIn(const QJsonValue& value, const QColor& fallback) {
    const QColor colour(value.toString());
    return colour.isValid() ? colour : fallback;
}

// The chart-wide styling of a block; keys a block lacks keep the defaults.
GraphSettings ChartSettingsIn(const QJsonObject& chart) {
    GraphSettings settings;
    // The four texts have no fallback, so a missing key clears them rather than keeping a default.
    settings.title = chart.value(QStringLiteral("title")).toString();
    settings.foot = chart.value(QStringLiteral("foot")).toString();
    settings.bottomTitle = chart.value(QStringLiteral("bottomTitle")).toString();
    settings.leftTitle = chart.value(QStringLiteral("leftTitle")).toString();
    settings.leftAutomatic = chart.value(QStringLiteral("leftAutomatic")).toBool(settings.leftAutomatic);
    settings.leftMin = chart.value(QStringLiteral("leftMin")).toDouble(settings.leftMin);
    settings.leftMax = chart.value(QStringLiteral("leftMax")).toDouble(settings.leftMax);
    settings.bottomGrid = chart.value(QStringLiteral("bottomGrid")).toBool(settings.bottomGrid);
    settings.leftGrid = chart.value(QStringLiteral("leftGrid")).toBool(settings.leftGrid);
    settings.legendVisible = chart.value(QStringLiteral("legend")).toBool(settings.legendVisible);
    // The flags are stored as their integer value. ApplySettings later reduces them to a single
    // side.
    settings.legendAlignment =
        Qt::Alignment(chart.value(QStringLiteral("legendAlignment")).toInt(int(settings.legendAlignment)));
    settings.backgroundColour = ColourIn(chart.value(QStringLiteral("background")), settings.backgroundColour);
    settings.gradient = chart.value(QStringLiteral("gradient")).toBool(settings.gradient);
    settings.gradientColour = ColourIn(chart.value(QStringLiteral("gradientColour")), settings.gradientColour);
    settings.wallColour = ColourIn(chart.value(QStringLiteral("wall")), settings.wallColour);
    settings.margins = MarginsIn(chart.value(QStringLiteral("margins")), settings.margins);
    settings.threeD = chart.value(QStringLiteral("threeD")).toBool(settings.threeD);
    return settings;
}

}  // namespace

void TfrmGraphView::SaveToDesktop(DesktopWriter& writer) {
    // The base record comes first and the length-prefixed block after it. LoadFromDesktop reads
    // them in that same order.
    TfrmKARUMDIChild::SaveToDesktop(writer);
    // Settings() builds one style per series in series_ order, so settings.series[index] below
    // belongs to series_[index].
    const GraphSettings settings = Settings();
    QJsonObject chart{
        {QStringLiteral("version"), kChartFormatVersion},
        {QStringLiteral("title"), settings.title},
        {QStringLiteral("foot"), settings.foot},
        {QStringLiteral("bottomTitle"), settings.bottomTitle},
        {QStringLiteral("leftTitle"), settings.leftTitle},
        {QStringLiteral("leftAutomatic"), settings.leftAutomatic},
        {QStringLiteral("leftMin"), settings.leftMin},
        {QStringLiteral("leftMax"), settings.leftMax},
        {QStringLiteral("bottomGrid"), settings.bottomGrid},
        {QStringLiteral("leftGrid"), settings.leftGrid},
        {QStringLiteral("legend"), settings.legendVisible},
        {QStringLiteral("legendAlignment"), static_cast<int>(settings.legendAlignment)},
        {QStringLiteral("background"), settings.backgroundColour.name(QColor::HexArgb)},
        {QStringLiteral("gradient"), settings.gradient},
        {QStringLiteral("gradientColour"), settings.gradientColour.name(QColor::HexArgb)},
        {QStringLiteral("wall"), settings.wallColour.name(QColor::HexArgb)},
        {QStringLiteral("margins"), MarginsObject(settings.margins)},
        {QStringLiteral("threeD"), settings.threeD},
        {QStringLiteral("labelsAngle"), bottomAxis_->labelsAngle()},
        {QStringLiteral("controls"), !toolbar_->isHidden()},
        {QStringLiteral("seriesList"), !seriesList_->isHidden()},
    };
    // The position of each object in this array is the index that other series' "sources" entries
    // refer to.
    QJsonArray lines;
    for (std::size_t index = 0; index < series_.size(); ++index) {
        const GraphSeries& series = series_[index];
        const GraphSeriesStyle& style = settings.series[index];
        QJsonObject line{
            {QStringLiteral("title"), style.title},
            {QStringLiteral("colour"), style.colour.name(QColor::HexArgb)},
            {QStringLiteral("width"), style.width},
            {QStringLiteral("style"), static_cast<int>(style.style)},
            {QStringLiteral("markers"), style.markers},
            {QStringLiteral("markerSize"), style.markerSize},
            {QStringLiteral("value"), series.value != nullptr ? series.value->IndexOf() : -1},
        };
        // A function series stores only what it computes and from which series, not its points. On
        // load, RecalculateFunctions fills the points.
        if (series.function) {
            line.insert(QStringLiteral("function"), static_cast<int>(*series.function));
            line.insert(QStringLiteral("period"), series.period);
            QJsonArray sources;
            // Each source line is turned into the index of the series that owns it. A line
            // matching no series is dropped.
            for (QLineSeries* source : series.sources)
                for (std::size_t i = 0; i < series_.size(); ++i)
                    if (series_[i].line == source) sources.append(static_cast<int>(i));
            line.insert(QStringLiteral("sources"), sources);
        } else if (series.value == nullptr) {
            line.insert(QStringLiteral("x"), NumbersOf(series.points.x));
            line.insert(QStringLiteral("y"), NumbersOf(series.points.y));
        }
        lines.append(line);
    }
    chart.insert(QStringLiteral("series"), lines);
    const QByteArray block = QJsonDocument(chart).toJson(QJsonDocument::Compact);
    // The length goes first so the reader can check it against the bytes left before reading the
    // block.
    writer.WriteInt32(static_cast<std::int32_t>(block.size()));
    for (char byte : block) writer.WriteByte(static_cast<std::uint8_t>(byte));
}

bool TfrmGraphView::LoadFromDesktop(DesktopReader& reader) {
    // If the base record fails, nothing of the chart is read and false is passed on.
    if (!TfrmKARUMDIChild::LoadFromDesktop(reader)) return false;
    const std::int32_t size = reader.ReadInt32();
    // Rejects a negative length, one above kMaxChartBlock, or one longer than the rest of the
    // record, before any memory is reserved. For example, a length of 300 MiB throws even if that
    // many bytes follow.
    if (size < 0 || size > kMaxChartBlock || static_cast<std::size_t>(size) > reader.Remaining())
        throw EDesktopFormat("the graph's chart block does not fit in its record");
    QByteArray block;
    block.reserve(size);
    // The whole block is consumed before any checks, so the reader ends up past it even when the
    // chart is then ignored.
    for (std::int32_t i = 0; i < size; ++i) block.append(static_cast<char>(reader.ReadByte()));
    // Set before the early returns, so it holds 2 after every load that gets this far.
    timeLabelStep_ = 2;
    if (size == 0) return true;
    // Text that is not a JSON object gives an empty object. Its version then reads as 0, below
    // kOldestChartFormat, so it also returns with no series.
    const QJsonObject chart = QJsonDocument::fromJson(block).object();
    // A chart of an unknown version is left empty; the view then closes.
    const int version = chart.value(QStringLiteral("version")).toInt();
    if (version < kOldestChartFormat || version > kChartFormatVersion) return true;
    GraphSettings settings = ChartSettingsIn(chart);

    const TOMEValueList& values = frame_.Manager().GetFileAccess().Values;
    const QJsonArray lines = chart.value(QStringLiteral("series")).toArray();
    // Sources are gathered per series and resolved only after the loop, because a series may name
    // a series that comes later in the array.
    std::vector<QJsonArray> sourcesOf;
    for (const QJsonValue& entry : lines) {
        const QJsonObject line = entry.toObject();
        const int index = line.value(QStringLiteral("value")).toInt(-1);
        // A missing key (-1), or an index beyond the current list, leaves the series without a
        // value.
        TOMEValue* value = index >= 0 && index < values.Count() ? values.ItemAt(index) : nullptr;
        GraphSeries series;
        series.line = NewLine(line.value(QStringLiteral("title")).toString());
        const int function = line.value(QStringLiteral("function")).toInt(-1);
        // A function takes precedence over a value. A period of 0 or below becomes 1.
        if (function >= 0 && function < kGraphFunctionCount) {
            series.function = static_cast<GraphFunction>(function);
            series.period = std::max(1, line.value(QStringLiteral("period")).toInt(1));
        } else if (value != nullptr && IndexOfValue(value) < 0 && value->IsMatrix() && value->Height() == 1) {
            series.value = value;
        } else {
            // The value has gone: the series keeps the points it had.
            series.points.x = NumbersIn(line.value(QStringLiteral("x")));
            series.points.y = NumbersIn(line.value(QStringLiteral("y")));
            // y is cut or padded with zeros to the length of x. For example, 5 x and 3 y give 5
            // pairs, with the last two y values at 0.
            series.points.y.resize(series.points.x.size());
        }
        GraphSeriesStyle style;
        // The title is taken from the line NewLine made, not straight from the JSON.
        style.title = series.line->name();
        // Without a stored colour, the series keeps the pen colour NewLine gave it.
        style.colour = ColourIn(line.value(QStringLiteral("colour")), series.line->pen().color());
        style.width = line.value(QStringLiteral("width")).toInt(style.width);
        // Stored as an int. ApplySettings clamps it into the range SolidLine to DashDotDotLine.
        style.style = static_cast<Qt::PenStyle>(line.value(QStringLiteral("style")).toInt(Qt::SolidLine));
        style.markers = line.value(QStringLiteral("markers")).toBool(style.markers);
        style.markerSize = line.value(QStringLiteral("markerSize")).toInt(style.markerSize);
        // Pushed in step with series_, so ApplySettings pairs style i with series i.
        settings.series.push_back(style);
        sourcesOf.push_back(line.value(QStringLiteral("sources")).toArray());
        series_.push_back(std::move(series));
    }
    for (std::size_t i = 0; i < series_.size(); ++i)
        for (const QJsonValue& source : sourcesOf[i]) {
            const int at = source.toInt(-1);
            // Indices outside 0 to SeriesCount() - 1, and a series naming itself, are skipped.
            if (at >= 0 && at < SeriesCount() && static_cast<std::size_t>(at) != i)
                series_[i].sources.push_back(series_[static_cast<std::size_t>(at)].line);
        }
    // Runs before the points are read, because ValuePoints depends on timeAxis_.
    CheckTimeAxis();
    for (GraphSeries& series : series_)
        if (series.value != nullptr) series.points = ValuePoints(*series.value, timeAxis_);
    // Runs after the value points are filled, so functions are computed from loaded data.
    RecalculateFunctions();
    // Applied only after series_ is filled, since ApplySettings styles just as many series as both
    // lists hold.
    ApplySettings(settings);
    // A block without this key, such as a version 1 block, gets an angle of 0.
    bottomAxis_->setLabelsAngle(chart.value(QStringLiteral("labelsAngle")).toInt());
    ShowControls(chart.value(QStringLiteral("controls")).toBool(true));
    ShowSeriesList(chart.value(QStringLiteral("seriesList")).toBool(false));
    // Rescales once all points, functions and settings are in place.
    RescaleAxes();
    UpdateSeriesList();
    return true;
}

}  // namespace dorirav
