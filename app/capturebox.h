#pragma once
// The check box "capture PC &keyboard", which the keyboard capture follows.
#include <QObject>

class QCheckBox;
class QWidget;

namespace app {

struct AppContext;

class CaptureBox : public QObject {
    Q_OBJECT
public:
    CaptureBox(AppContext& ctx, QWidget* parent);
    ~CaptureBox() override;

    void CheckBox1Click();

    QCheckBox* CheckBox1;

private:
    AppContext& ctx_;
};

} // namespace app
