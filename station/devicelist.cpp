/*
 * Keeps the drop-down and the route of ctx.Midi in step through the list index: 0 is the manager,
 * -1 is no route. A pick or a selection from code passes its index on, and the MIDI output leaves
 * the old route and takes the new one. FillMidiDeviceList has to run before SelectCardDevice, as
 * it creates the entries and sets DefaultMidiDevice.
 */
#include "station/devicelist.h"

#include "controls/label3d.h"
#include "platform/qt/windowstext.h"
#include "station/context.h"

#include <QComboBox>

namespace station {

DeviceList::DeviceList(AppContext& ctx, QWidget* parent) : QObject(parent), ctx_(ctx) {
    Label3D1 = new controls::TLabel3D(QStringLiteral("MIDI output:"), parent);
    Label3D1->move(8, 9);
    Label3D1->resize(Label3D1->sizeHint());
    LMidiDevs = new QComboBox(parent);
    LMidiDevs->setGeometry(Label3D1->geometry().right() + 6, 5, 220, 24);
    LMidiDevs->setEditable(false);
    LMidiDevs->setFocusPolicy(Qt::ClickFocus);
    // Only a pick by the user runs the handler; setting the index from code runs nothing.
    QObject::connect(LMidiDevs, &QComboBox::activated, this, [this](int) { LMidiDevsChange(); });
}

void DeviceList::FillMidiDeviceList() {
    LMidiDevs->clear();
    for (const std::string& name : ctx_.Midi.FillMidiDeviceList())
        LMidiDevs->addItem(platform::FromWindowsText(name));
}

void DeviceList::SelectManagerEntry() {
    LMidiDevs->setCurrentIndex(0);
    ctx_.Midi.LMidiDevsChange(0);
}

void DeviceList::SelectCardDevice() {
    if (ctx_.Midi.DefaultMidiDevice < 0)
        return;
    // Entry 0 is the manager; device d is entry d + 1.
    LMidiDevs->setCurrentIndex(ctx_.Midi.DefaultMidiDevice + 1);
    LMidiDevsChange();
}

void DeviceList::SetEnabled(bool enabled) {
    LMidiDevs->setEnabled(enabled);
}

void DeviceList::LMidiDevsChange() {
    // True means the device could not be opened and the error box was already shown; clearing the
    // selection makes the list show that no route is active.
    if (ctx_.Midi.LMidiDevsChange(LMidiDevs->currentIndex()))
        LMidiDevs->setCurrentIndex(-1);
}

} // namespace station
