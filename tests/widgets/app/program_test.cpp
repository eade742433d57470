// What MERIDOLA tells the desktop about itself before it shows its window.
#include "app/program.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A Wayland compositor matches the window to its desktop entry by this name alone.
TEST(ApplicationIdentity, TheDesktopFileNameIsTheShippedDesktopEntry) {
    app::SetApplicationIdentity();
    const std::string name = QGuiApplication::desktopFileName().toStdString();
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(MERIDOLA_SOURCE_DIR) /
                                                 "packaging" / (name + ".desktop")))
        << name << ".desktop is not shipped";
}

} // namespace
