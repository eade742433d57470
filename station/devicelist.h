#pragma once
// The device list at the top of the main window: "MIDI output:" and the drop-down that
// chooses the route of every MIDI message.
#include <QObject>

class QComboBox;
class QWidget;

namespace controls {
class TLabel3D;
}

namespace station {

struct AppContext;

class DeviceList : public QObject {
    Q_OBJECT
public:
    DeviceList(AppContext& ctx, QWidget* parent);

    // Lists the manager entry and every system device; finds the card's own device.
    void FillMidiDeviceList();
    // Selects the manager entry from the program, making it the route without the handler.
    void SelectManagerEntry();
    // Selects the card's own device from the program and takes it as the route, as a pick by
    // the user does; nothing when the system has none.
    void SelectCardDevice();
    // While the list is disabled the user cannot change the route.
    void SetEnabled(bool enabled);
    // The user picked an entry.
    void LMidiDevsChange();

    controls::TLabel3D* Label3D1; // "MIDI output:"
    QComboBox* LMidiDevs;

private:
    AppContext& ctx_;
};

} // namespace station
