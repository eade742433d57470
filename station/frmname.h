#pragma once
// TfrmEfx, the small modal dialog in which the user types the name of an effect variation or
// of a mixer preset. It is created once, hidden, and reused: the caption, the label and the
// name keep the last values a caller set.
#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace station {

struct AppContext;

// Names are stored in 20 bytes of the Windows character set.
inline constexpr int kMaxNameLength = 20;

class TfrmEfx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEfx(QWidget* parent = nullptr);

    enum class ModalResult { OK, Cancel };

    // Shows the dialog modally, centred on the screen, with the focus in the name field.
    // Whatever closes it other than Cancel (or Escape) counts as OK.
    ModalResult ShowModal();

    // The focus goes into the name field whenever the dialog becomes active.
    void FormActivate();

    QFrame* Bevel1;
    QLabel* efxLabel;   // "name:" until a caller sets it
    QLineEdit* efxName; // at most 20 characters
    QPushButton* OKBtn; // default button
    QPushButton* CancelBtn;

protected:
    bool event(QEvent* event) override;
};

// The caller's whole round: sets caption, label and name, turns the keyboard capture off,
// shows the dialog and lets capture follow the check box again. Returns false only for Cancel;
// the typed name is then left in `dialog.efxName`.
bool AskName(AppContext& ctx, TfrmEfx& dialog, const QString& caption, const QString& label,
             const QString& name);

} // namespace station
