#pragma once
// The about box: the program's version and the machine's memory.

#include <QDialog>
#include <cstdint>

class QLabel;

namespace dorirav {

// Kilobytes with "," between thousands and the suffix " KB": "1,234,567 KB".
QString FormatKilobytes(std::uint64_t kilobytes);

class TfrmAboutVOZEDlg : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAboutVOZEDlg(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* memoryLabel_;
};

}  // namespace dorirav
