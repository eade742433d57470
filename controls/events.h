#pragma once
// Event types shared by the custom controls. Each event is a plain member that the owner
// assigns; an empty one is "not assigned" and is skipped. Handlers get the control as sender,
// as the window's other handlers do, so one handler can serve several controls.
//
// A handler that throws ends there: the controls call it from Qt's event delivery, and the
// program's application object (platform::GuardedApplication) catches the exception at the
// boundary of that delivery, shows its text in an error box and goes on. A control that must
// tidy up first (the spin button stops its repeat) catches, tidies up and throws it on.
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
