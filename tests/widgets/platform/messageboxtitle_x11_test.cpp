// A message box under a real window manager (Xvfb and openbox of the test's own): its frame is
// wide enough for the whole title beside the window manager's buttons.
#include "platform/qt/qtuserservices.h"
#include "platform/qt/windowfont.h"
#include "tests/support/testwindir.h"
#include "tests/support/titlemeasure.h"
#include "tests/support/xvfb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib's macros would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// Borrowed from the environment, which sets it in SetUp and clears it before the server is
// destroyed.
testsupport::Xvfb* server = nullptr;

// Starts openbox in a child process and returns its process id, or -1 when fork fails. A failing
// exec is not reported here; SetUp notices it when the window manager does not announce itself in
// time.
pid_t SpawnWindowManager(const std::string& display, const std::string& config) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1); // empty: the installed defaults
        const int null = open("/dev/null", O_WRONLY);
        // Sends the child's standard output and error to /dev/null, which keeps its messages out
        // of the test's output.
        dup2(null, 1);
        dup2(null, 2);
        // The argument list is variadic, so its end must be a null of pointer type.
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        // Reached when exec fails. _exit ends the child without running the exit handlers or
        // flushing the buffers it copied from the test process.
        _exit(127);
    }
    return pid;
}

void End(pid_t pid) {
    // With -1 or 0, kill would signal a whole set of processes, the test's own among them, instead
    // of one child.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Polls up to 500 times at 10 ms, about five seconds, for the child to end by itself.
    for (int i = 0; i < 500 && waitpid(pid, nullptr, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(10ms);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A property of `window` as bytes (8-bit formats) or longs (32-bit formats); empty when unset.
std::vector<unsigned char> BytesOf(Display* x, Window window, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned char> bytes;
    // The length is counted in 32-bit units, so 1024 allows 4096 bytes. A property of another type
    // or format leaves the result empty.
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 1024, False, type, &actual,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        bytes.assign(data, data + count);
    // Xlib allocates the buffer, and the caller must free it even when the contents were not used.
    if (data != nullptr)
        XFree(data);
    return bytes;
}

std::vector<long> LongsOf(Display* x, Window window, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> longs;
    if (XGetWindowProperty(x, window, XInternAtom(x, name, False), 0, 64, False, type, &actual,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands over 32-bit items as an array of long, also where long has 64 bits, so
        // reading them as 32-bit integers would go wrong there.
        const long* values = reinterpret_cast<const long*>(data);
        longs.assign(values, values + count);
    }
    if (data != nullptr)
        XFree(data);
    return longs;
}

// Stays -1 until SetUp has started the window manager, a value End ignores.
pid_t manager = -1;

// Brings up the server, then the window manager, then the application, each needing the one
// before, and takes them down in the opposite order.
class X11Environment : public ::testing::Environment {
public:
    void SetUp() override {
        xvfb_ = std::make_unique<testsupport::Xvfb>();
        ASSERT_TRUE(xvfb_->ok()) << "Xvfb did not start";
        server = xvfb_.get();
        manager = SpawnWindowManager(xvfb_->display(), windir_.file("config").string());
        // A connection of the test's own, apart from Qt's, for reading window properties directly.
        display_ = XOpenDisplay(xvfb_->display().c_str());
        ASSERT_NE(display_, nullptr);
        // The window manager is there once it names its check window on the root.
        bool managed = false;
        // Waits up to about ten seconds, and before QApplication exists, so that Qt finds the
        // window manager already running.
        for (int i = 0; i < 1000 && !managed; ++i) {
            managed = !LongsOf(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK",
                               XA_WINDOW)
                           .empty();
            if (!managed)
                std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(managed) << "openbox did not start";
        qputenv("DISPLAY", QByteArray::fromStdString(xvfb_->display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Static because QApplication keeps references to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "test_messagebox_x11";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationDisplayName("MERIDOLA");
        platform::UseWindowFont();
    }
    void TearDown() override {
        application_.reset();
        // TearDown also runs after a SetUp that gave up early, when there may be no connection to
        // close.
        if (display_ != nullptr)
            XCloseDisplay(display_);
        End(manager);
        server = nullptr;
        xvfb_.reset();
    }
    static Display* display_;

private:
    testsupport::TempWindowsDirectory windir_;
    std::unique_ptr<testsupport::Xvfb> xvfb_;
    std::unique_ptr<QApplication> application_;
};
Display* X11Environment::display_ = nullptr;

// Registered during static initialization, hence before RUN_ALL_TESTS; GoogleTest owns and deletes
// the environment. The variable exists for that side effect.
[[maybe_unused]] testing::Environment* const x11_environment =
    testing::AddGlobalTestEnvironment(new X11Environment);

// What the window manager made of the box once it framed it.
struct FramedBox {
    // Stays false when the wait runs out, which the test reports as a box that was not framed.
    bool framed = false;
    QString title; // as the window system has it, the program's name added
    int width = 0; // the client area, in pixels
    int frame_left = 0, frame_right = 0;
};

// Arranges for the next message box to be measured and then closed. Call it before opening the
// box, since the call that opens it blocks and this timer runs in the box's event loop. `seen`
// must live until the timer has stopped; the timer and clock are on the heap because they outlast
// this function.
void ReadNextBox(FramedBox& seen) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        Display* x = X11Environment::display_;
        if (box != nullptr && box->windowHandle() != nullptr) {
            const Window window = static_cast<Window>(box->winId());
            // The property lists left, right, top and bottom in that order; the first two are what
            // the width needs.
            const std::vector<long> extents = LongsOf(x, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
            // Framed and shown: the extents are set and the box is the active window.
            if (extents.size() == 4 && box->isActiveWindow() && clock->elapsed() > 300) {
                seen.framed = true;
                const auto name =
                    BytesOf(x, window, "_NET_WM_NAME", XInternAtom(x, "UTF8_STRING", False));
                seen.title =
                    QString::fromUtf8(reinterpret_cast<const char*>(name.data()), name.size());
                XWindowAttributes attributes{};
                XGetWindowAttributes(x, window, &attributes);
                seen.width = attributes.width;
                seen.frame_left = static_cast<int>(extents[0]);
                seen.frame_right = static_cast<int>(extents[1]);
                // For a look by eye: MERIDOLA_SCREENSHOT=/tmp/box takes /tmp/box1.png, ...
                if (const char* shot = std::getenv("MERIDOLA_SCREENSHOT")) {
                    static int shots = 0;
                    const std::string command = "import -display " + server->display() +
                                                " -window root " + shot + std::to_string(++shots) +
                                                ".png";
                    (void)std::system(command.c_str());
                }
            }
        }
        // Giving up after ten seconds also closes the box, so a missing frame fails the test
        // instead of hanging it.
        if (seen.framed || clock->elapsed() > 10000) {
            timer->stop();
            // The timer is emitting its signal right now, so its deletion waits for the event
            // loop; the clock can go at once because the stopped timer will not call back.
            timer->deleteLater();
            delete clock;
            if (box != nullptr)
                QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    timer->start(50);
}

platform::MessageBoxRequest Box(const char* caption, const char* text) {
    platform::MessageBoxRequest request;
    request.type = platform::MsgType::Error;
    request.caption = caption;
    request.text = text;
    request.buttons = platform::mbOK;
    return request;
}

// Compares the outer width, client area plus both side borders, with what the title needs beside
// the buttons. The long caption over a short text is the telling case: there the text alone would
// not make the box wide enough.
TEST(MessageBoxUnderAWindowManager, IsAsWideAsItsTitleBesideTheButtons) {
    const struct Case {
        const char* caption;
        const char* text;
    } cases[] = {
        {"", "No bank."},                                   // the program's title alone
        {"Sound Blaster AWE32 MIDI Synth", "Cannot open."}, // a long caption, a short text
        {"Error", "A text far wider than its title, which sets the box's width anyway."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        platform::QtUserServices services;
        FramedBox seen;
        // Must come before MessageBox, which returns once the timer has closed the box.
        ReadNextBox(seen);
        services.MessageBox(Box(c.caption, c.text));
        ASSERT_TRUE(seen.framed) << "the box was not framed";
        ASSERT_FALSE(seen.title.isEmpty());
        EXPECT_GE(seen.width + seen.frame_left + seen.frame_right,
                  testsupport::TitleBarNeeds(seen.title))
            << seen.title.toStdString();
    }
}

} // namespace

// The environment is already registered by its initializer above, so nothing is added here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
