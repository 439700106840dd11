// The graph view's desktop record: the base record, then one block (int32
// length, then that many bytes) holding the chart as versioned JSON: the
// titles, the controls shown, and every series with the index of its value
// in the project's value list (-1 without one), its style, its function and
// sources, and the points of series that have no value to read them from.
#include <QCategoryAxis>
#include <QChart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineSeries>
#include <QListWidget>
#include <QToolBar>
#include <QValueAxis>

#include "model/value.h"
#include "ui/frame/main_window.h"
#include "ui/values/graph_view.h"

namespace dorirav {

namespace {

constexpr int kChartFormatVersion = 1;
// A chart block larger than this is not one of ours.
constexpr std::int32_t kMaxChartBlock = 256 * 1024 * 1024;

QJsonArray NumbersOf(const std::vector<double>& numbers) {
    QJsonArray array;
    for (double number : numbers) array.append(number);
    return array;
}

std::vector<double> NumbersIn(const QJsonValue& value) {
    std::vector<double> numbers;
    for (const QJsonValue& number : value.toArray()) numbers.push_back(number.toDouble());
    return numbers;
}

}  // namespace

void TfrmGraphView::SaveToDesktop(DesktopWriter& writer) {
    TfrmKARUMDIChild::SaveToDesktop(writer);
    QJsonObject chart{
        {QStringLiteral("version"), kChartFormatVersion},
        {QStringLiteral("title"), chart_->title()},
        {QStringLiteral("bottomTitle"), bottomAxis_->titleText()},
        {QStringLiteral("leftTitle"), leftAxis_->titleText()},
        {QStringLiteral("labelsAngle"), bottomAxis_->labelsAngle()},
        {QStringLiteral("controls"), !toolbar_->isHidden()},
        {QStringLiteral("seriesList"), !seriesList_->isHidden()},
    };
    QJsonArray lines;
    for (const GraphSeries& series : series_) {
        const QPen pen = series.line->pen();
        QJsonObject line{
            {QStringLiteral("title"), series.line->name()},
            {QStringLiteral("colour"), pen.color().name(QColor::HexArgb)},
            {QStringLiteral("width"), pen.width()},
            {QStringLiteral("style"), static_cast<int>(pen.style())},
            {QStringLiteral("value"), series.value != nullptr ? series.value->IndexOf() : -1},
        };
        if (series.function) {
            line.insert(QStringLiteral("function"), static_cast<int>(*series.function));
            line.insert(QStringLiteral("period"), series.period);
            QJsonArray sources;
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
    writer.WriteInt32(static_cast<std::int32_t>(block.size()));
    for (char byte : block) writer.WriteByte(static_cast<std::uint8_t>(byte));
}

bool TfrmGraphView::LoadFromDesktop(DesktopReader& reader) {
    if (!TfrmKARUMDIChild::LoadFromDesktop(reader)) return false;
    const std::int32_t size = reader.ReadInt32();
    if (size < 0 || size > kMaxChartBlock || static_cast<std::size_t>(size) > reader.Remaining())
        throw EDesktopFormat("the graph's chart block does not fit in its record");
    QByteArray block;
    block.reserve(size);
    for (std::int32_t i = 0; i < size; ++i) block.append(static_cast<char>(reader.ReadByte()));
    timeLabelStep_ = 2;
    if (size == 0) return true;
    const QJsonObject chart = QJsonDocument::fromJson(block).object();
    // A chart of another version is left empty; the view then closes.
    if (chart.value(QStringLiteral("version")).toInt() != kChartFormatVersion) return true;

    const TOMEValueList& values = frame_.Manager().GetFileAccess().Values;
    const QJsonArray lines = chart.value(QStringLiteral("series")).toArray();
    std::vector<QJsonArray> sourcesOf;
    for (const QJsonValue& entry : lines) {
        const QJsonObject line = entry.toObject();
        const int index = line.value(QStringLiteral("value")).toInt(-1);
        TOMEValue* value = index >= 0 && index < values.Count() ? values.ItemAt(index) : nullptr;
        GraphSeries series;
        series.line = NewLine(line.value(QStringLiteral("title")).toString());
        const int function = line.value(QStringLiteral("function")).toInt(-1);
        if (function >= 0 && function < kGraphFunctionCount) {
            series.function = static_cast<GraphFunction>(function);
            series.period = std::max(1, line.value(QStringLiteral("period")).toInt(1));
        } else if (value != nullptr && IndexOfValue(value) < 0 && value->IsMatrix() && value->Height() == 1) {
            series.value = value;
        } else {
            // The value has gone: the series keeps the points it had.
            series.points.x = NumbersIn(line.value(QStringLiteral("x")));
            series.points.y = NumbersIn(line.value(QStringLiteral("y")));
            series.points.y.resize(series.points.x.size());
        }
        QPen pen = series.line->pen();
        const QColor colour(line.value(QStringLiteral("colour")).toString());
        if (colour.isValid()) pen.setColor(colour);
        pen.setWidth(std::clamp(line.value(QStringLiteral("width")).toInt(2), 1, 20));
        pen.setStyle(static_cast<Qt::PenStyle>(
            std::clamp(line.value(QStringLiteral("style")).toInt(Qt::SolidLine), int(Qt::SolidLine), int(Qt::DashDotDotLine))));
        series.line->setPen(pen);
        sourcesOf.push_back(line.value(QStringLiteral("sources")).toArray());
        series_.push_back(std::move(series));
    }
    for (std::size_t i = 0; i < series_.size(); ++i)
        for (const QJsonValue& source : sourcesOf[i]) {
            const int at = source.toInt(-1);
            if (at >= 0 && at < SeriesCount() && static_cast<std::size_t>(at) != i)
                series_[i].sources.push_back(series_[static_cast<std::size_t>(at)].line);
        }
    CheckTimeAxis();
    for (GraphSeries& series : series_)
        if (series.value != nullptr) series.points = ValuePoints(*series.value, timeAxis_);
    RecalculateFunctions();
    chart_->setTitle(chart.value(QStringLiteral("title")).toString());
    bottomAxis_->setTitleText(chart.value(QStringLiteral("bottomTitle")).toString());
    leftAxis_->setTitleText(chart.value(QStringLiteral("leftTitle")).toString());
    bottomAxis_->setLabelsAngle(chart.value(QStringLiteral("labelsAngle")).toInt());
    ShowControls(chart.value(QStringLiteral("controls")).toBool(true));
    ShowSeriesList(chart.value(QStringLiteral("seriesList")).toBool(false));
    RescaleAxes();
    UpdateSeriesList();
    return true;
}

}  // namespace dorirav
