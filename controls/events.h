#pragma once
// Event types shared by the custom controls. Each event is a plain member that the owner
// assigns; an empty one is "not assigned" and is skipped. Handlers get the control as sender,
// as the window's other handlers do, so one handler can serve several controls.
//
// Handlers must not throw: the controls call them from Qt's event delivery, which cannot carry
// an exception. The main window catches at its own handlers' boundary.
#include <QObject>
#include <cstdint>
#include <functional>

class QKeyEvent;
class QMouseEvent;

namespace controls {

// OnClick, OnDblClick, OnEnter, OnExit, OnValueChange, OnDispValue, OnUpClick, ...
using TNotifyEvent = std::function<void(QObject* sender)>;
// OnMouseDown, OnMouseMove, OnMouseUp: button, modifiers and position are in the event.
using TMouseEvent = std::function<void(QObject* sender, QMouseEvent& event)>;
// OnKeyDown, OnKeyUp: the key before the control acts on it; event.ignore() does not stop it.
using TKeyEvent = std::function<void(QObject* sender, QKeyEvent& event)>;
// OnKeyPress: the character of a key (Backspace 8, Enter 13, Ctrl+letter 1..26); the handler
// may change it, and 0 drops the key.
using TKeyPressEvent = std::function<void(QObject* sender, char16_t& key)>;

} // namespace controls
