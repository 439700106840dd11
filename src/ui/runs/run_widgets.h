#pragma once
// The small controls of the run manager: a bar with two thumbs that choose
// a range of time steps, a progress gauge with a caption drawn over it, and
// buttons that repeat while held.

#include <QProgressBar>
#include <QWidget>

#include "ui/runs/run_period.h"

class QToolButton;

namespace dorirav {

// The slider position nearest to a thumb centred at `x` on a bar `width`
// pixels wide whose positions 0 to `span` lie between insets of `inset`.
int SliderPositionAt(double x, int inset, int width, int span);

class TTwinSliderBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kInset = 8;
    static constexpr int kThumbWidth = 9;

    explicit TTwinSliderBar(QWidget* parent = nullptr);

    void SetTotalSpan(int span);
    int TotalSpan() const { return span_; }
    void SetPositions(int start, int finish);
    int StartPosition() const { return start_; }
    int FinishPosition() const { return finish_; }
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }

    QSize sizeHint() const override;

signals:
    // A thumb was let go at a position; the owner decides where it stays.
    void SliderMoved(SliderThumb thumb, int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double CentreOf(int position) const;

    int span_ = 0;
    int start_ = 0;
    int finish_ = 0;
    QString caption_;
    // While a thumb is dragged: which one, and where its centre is.
    bool dragging_ = false;
    SliderThumb dragged_ = SliderThumb::Start;
    double dragX_ = 0;
};

// A progress bar that shows a caption of its own over a gradient fill.
class TGradientGauge : public QProgressBar {
    Q_OBJECT

public:
    explicit TGradientGauge(QWidget* parent = nullptr);
    void SetCaption(const QString& caption) { setFormat(caption); }
    QString Caption() const { return format(); }
};

// A tool button that clicks again after 400 ms held down, then every 100 ms.
QToolButton* MakeRepeatingButton(const QIcon& icon, const QString& hint, QWidget* parent);

}  // namespace dorirav
