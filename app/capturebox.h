#pragma once
// The check box "capture PC &keyboard", which the keyboard capture follows.
#include <QObject>

class QCheckBox;
class QWidget;

namespace station {
struct AppContext;
}

namespace app {

class CaptureBox : public QObject {
    Q_OBJECT
public:
    CaptureBox(station::AppContext& ctx, QWidget* parent);
    ~CaptureBox() override;

    void CheckBox1Click();

    QCheckBox* CheckBox1;

private:
    station::AppContext& ctx_;
};

} // namespace app
