// Every caption, label and box title of the main window and its dialogs fits its rectangle in
// the window font: its advance, with the control's own frame and margins, within its width.
#include "banks/frmsbku.h"
#include "station/frmname.h"
#include "tests/widgets/app/pianofixture.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>

namespace {

// Drops each & that no other & follows, since such a mark is not drawn as itself. "capture PC
// &keyboard" becomes "capture PC keyboard"; in "A && B" the first & stays and the second goes,
// leaving "A & B".
QString Shown(QString text) {
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text;
}

// The texts of `root` and its children that do not fit, one line each.
std::vector<std::string> CutTexts(QWidget& root) {
    std::vector<std::string> cut;
    // Collects instead of stopping at the first, so one run names every text that is cut. The
    // width comes from the widget's own font, and a text exactly as wide as its room fits.
    const auto check = [&](QWidget* w, const QString& text, int room) {
        if (text.isEmpty())
            return;
        const int advance = w->fontMetrics().horizontalAdvance(Shown(text));
        if (advance > room)
            cut.push_back(w->metaObject()->className() + std::string(" ") +
                          w->objectName().toStdString() + " \"" + text.toStdString() +
                          "\": " + std::to_string(advance) + " > " + std::to_string(room));
    };
    // The search goes through all levels and includes hidden children, so tab pages that are not
    // in front are measured too. Kinds without a branch below are passed over.
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A wrapped label may use several lines, so one line's width says nothing about it; a
            // label with a picture has no text to measure.
            if (!label->wordWrap() && label->pixmap().isNull())
                check(w, label->text(), label->contentsRect().width() - 2 * label->margin());
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            // The style is asked for the part right of the indicator, because the full width would
            // count the tick's space as room for text.
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            check(w, box->text(),
                  box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width());
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            QStyleOptionButton option;
            option.initFrom(radio);
            option.text = radio->text();
            check(w, radio->text(),
                  radio->style()
                      ->subElementRect(QStyle::SE_RadioButtonContents, &option, radio)
                      .width());
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            const int margin =
                button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            check(w, button->text(), button->width() - margin);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            check(w, group->title(), group->width() - 16);
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            // The edit field leaves out the frame and the arrow. Only the current entry is
            // measured, so the caller must first select the longest one.
            QStyleOptionComboBox option;
            option.initFrom(list);
            const int room = list->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &option,
                                                  QStyle::SC_ComboBoxEditField, list)
                                 .width();
            check(w, list->currentText(), room);
        }
    }
    return cut;
}

TEST_F(PianoWindow, EveryTextOfTheWindowAndItsDialogsFitsItsRectangle) {
    Start();
    // The dialogs below are reached through the window's pointers, so the test stops here if the
    // start failed.
    ASSERT_FALSE(window->StartFailed());
    // The texts that change while it runs, at their longest.
    window->Devices->LMidiDevs->setCurrentIndex(
        window->Devices->LMidiDevs->findText("Sound Blaster AWE32 MIDI Synth", Qt::MatchContains));
    // Comparing with an empty list makes a failure print each cut text with its width and room.
    // The dialogs are measured as built, without being opened.
    EXPECT_EQ(CutTexts(*window), std::vector<std::string>{});
    EXPECT_EQ(CutTexts(*window->frmSBK), std::vector<std::string>{});
    EXPECT_EQ(CutTexts(*window->frmEfx), std::vector<std::string>{});
}

} // namespace
