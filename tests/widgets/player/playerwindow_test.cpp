// The player panel in the main window: on the "Keyboard" page, clear of every other control.
#include "player/playpanel.h"
#include "tests/widgets/app/pianofixture.h"

#include <QFrame>

namespace {

TEST_F(PianoWindow, ThePlayerPanelSitsOnTheKeyboardPageOverlappingNoOtherControl) {
    Start();
    ASSERT_TRUE(window->Player);
    QFrame* panel = window->Player->Panel;
    // Both geometries below are relative to the parent, so they can be compared only between
    // direct children of the page.
    ASSERT_EQ(panel->parentWidget(), window->KeyboardPage);
    EXPECT_TRUE(window->KeyboardPage->rect().contains(panel->geometry()));
    int others = 0;
    for (QWidget* child :
         window->KeyboardPage->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isHidden tells of a widget hidden itself, so controls still count if the page is not the
        // one in front.
        if (child == panel || child->isHidden())
            continue;
        ++others;
        EXPECT_FALSE(child->geometry().intersects(panel->geometry()))
            << child->metaObject()->className() << " " << child->objectName().toStdString()
            << " at " << child->geometry().x() << "," << child->geometry().y();
    }
    // Without this, an empty page would pass the overlap check.
    EXPECT_GT(others, 10);
    EXPECT_FALSE(window->Player->UseMPlayer->isChecked());
}

} // namespace
