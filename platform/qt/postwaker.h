#pragma once
// Delivers the messages posted to this program's windows and task (MOM_DONE and the like) from
// the Qt event loop: each post schedules one DispatchPostedMessages on the loop's thread.
namespace platform {

// Call once after the QCoreApplication exists; RemoveQtPostWaker before it goes.
void InstallQtPostWaker();
void RemoveQtPostWaker();

} // namespace platform
