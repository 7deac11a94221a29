// The application's window under a window manager that draws frames around windows, on a virtual
// X server (with-window-manager, beside this file, starts both): at start-up the whole window,
// frame included, lies inside the screen's work area. A window manager on X11 adds its frame only
// after the window is shown, which the offscreen platform of the other view tests never does, so
// the frame and the work area are read from the X server itself.
//
//   with-window-manager WIDTHxHEIGHT ui_window_manager --screen WIDTHxHEIGHT [GoogleTest options]
#include "tests/ui/shell/ShellFixture.h"

#include "app/ui/canvas/CanvasViews.h"
#include "app/ui/editing/DesignViews.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/editing/FileCommands.h"
#include "app/ui/editing/PointEditingViews.h"
#include "app/ui/editing/RotationCommands.h"
#include "app/ui/editing/ShapeCommands.h"
#include "app/ui/editing/SheetsCommands.h"
#include "app/ui/lasers/LaserCheckViews.h"
#include "app/ui/machine/MachinePanels.h"
#include "app/ui/panels/PanelViews.h"
#include "app/ui/photo/PhotoViews.h"
#include "app/ui/shell/MainWindowViews.h"
#include "app/ui/startup/StartupFeatures.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

QT_BEGIN_NAMESPACE
inline std::ostream& operator<<(std::ostream& out, const QRect& rect)
{
    return out << rect.width() << " × " << rect.height() << " at " << rect.x() << ", " << rect.y();
}
QT_END_NAMESPACE

namespace kc::test {
namespace {

// The screen the server was started with (--screen).
QSize expectedScreen;

// The X server as a client of its own sees it: what the window manager says and where it put
// its frames, asked over a connection apart from the application's.
class XServer {
public:
    XServer()
        : connection_(xcb_connect(nullptr, nullptr), &xcb_disconnect)
    {
    }

    bool connected() const { return xcb_connection_has_error(connection_.get()) == 0; }

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root; }

    // A window manager that follows the desktop conventions runs: its check window is named.
    bool hasWindowManager() const { return !values(root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); }

    // The part of the screen windows may take, on the current desktop.
    std::optional<QRect> workArea() const
    {
        const std::vector<std::uint32_t> desktop = values(root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
        const std::vector<std::uint32_t> areas = values(root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
        const std::size_t first = 4 * (desktop.empty() ? 0 : desktop.front());
        if (areas.size() < first + 4)
            return std::nullopt;
        return QRect(int(areas[first]), int(areas[first + 1]), int(areas[first + 2]), int(areas[first + 3]));
    }

    // The frame the window manager drew around `client`, as left, right, top and bottom widths.
    std::vector<std::uint32_t> frameExtents(xcb_window_t client) const
    {
        return values(client, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    }

    // Where the window manager's frame around `client` lies on the screen: the client's ancestor
    // that is a child of the root, with its border. Nothing while the client is not framed (no
    // ancestor below the root) or its frame is not on screen.
    std::optional<QRect> frame(xcb_window_t client) const
    {
        xcb_connection_t* const x = connection_.get();
        xcb_window_t window = client;
        for (;;) {
            const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr), &std::free);
            if (!tree)
                return std::nullopt;
            if (tree->parent == tree->root)
                break;
            window = tree->parent;
        }
        if (window == client)
            return std::nullopt;
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr), &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return std::nullopt;
        const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr), &std::free);
        if (!geometry)
            return std::nullopt;
        const int border = geometry->border_width;
        return QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
    }

private:
    xcb_atom_t atom(const char* name) const
    {
        xcb_connection_t* const x = connection_.get();
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, std::uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // A property of 32-bit values; empty when it is not set.
    std::vector<std::uint32_t> values(xcb_window_t window, const char* property, xcb_atom_t type) const
    {
        const xcb_atom_t name = atom(property);
        if (name == XCB_ATOM_NONE)
            return {};
        xcb_connection_t* const x = connection_.get();
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(x, xcb_get_property(x, 0, window, name, type, 0, 64), nullptr), &std::free);
        if (!reply || reply->type != type || reply->format != 32)
            return {};
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }

    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
};

// The application as it starts, with every feature's menus and views, on fakes.
class FramedWindowTest : public ShellFixture {
protected:
    KestrelcutApp& makeWholeApp()
    {
        KestrelcutApp& made = makeApp();
        EditingCommands::registerWith(made);
        FileCommands::registerWith(made);
        ShapeCommands::registerWith(made);
        RotationCommands::registerWith(made);
        SheetsCommands::registerWith(made);
        CanvasViews::registerWith(made);
        MainWindowViews::registerWith(made);
        DesignViews::registerWith(made);
        PointEditingViews::registerWith(made);
        PanelViews::registerWith(made);
        LaserCheckViews::registerWith(made);
        MachinePanels::registerWith(made);
        PhotoViews::registerWith(made);
        StartupFeatures::registerWith(made);
        return made;
    }
};

// How long the window manager and the window may take to settle, under the sanitizers on a busy
// machine; the test ends as soon as the frame is on screen and inside the work area.
constexpr int settleMilliseconds = 60000;

TEST_F(FramedWindowTest, TheWholeFramedWindowLiesInsideTheWorkAreaAtStartUp)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under with-window-manager";
    XServer server;
    ASSERT_TRUE(server.connected());
    ASSERT_TRUE(server.hasWindowManager()) << "no window manager runs on this display";
    const std::optional<QRect> area = server.workArea();
    ASSERT_TRUE(area.has_value()) << "the window manager names no work area";
    ASSERT_EQ(area->size(), expectedScreen) << "the work area is the whole screen (no panels)";

    MainWindow& window = makeWholeApp().showWindow();
    const auto client = xcb_window_t(window.winId());

    // The frame comes when the window manager takes the window, and the window may move and
    // resize after that: wait for the framed window to lie inside the area, or for the bound.
    std::optional<QRect> frame;
    const bool inside = QTest::qWaitFor(
        [&] {
            frame = server.frame(client);
            return frame && area->contains(*frame);
        },
        settleMilliseconds);
    ASSERT_TRUE(frame.has_value()) << "the window manager never framed the window";
    const std::vector<std::uint32_t> extents = server.frameExtents(client);
    ASSERT_EQ(extents.size(), 4U);
    EXPECT_GT(extents[2], 0U) << "a frame with a title bar above the window";
    EXPECT_TRUE(inside) << "frame " << *frame << ", work area " << *area << "; the frame adds " << extents[0]
                        << " left, " << extents[1] << " right, " << extents[2] << " above, " << extents[3]
                        << " below";
    settle();

    // The window agrees with the server about where its frame is.
    EXPECT_EQ(window.frameGeometry(), *frame);
    EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry()));

    // Where the area holds the content's least size below the menus and the toolbar, the content
    // has that size and does not scroll; where it does not, it scrolls, and scrolled to its end
    // shows its bottom edge (the machine panel) inside the area.
    auto* scroller = window.findChild<QScrollArea*>(QStringLiteral("contentScroller"));
    ASSERT_NE(scroller, nullptr);
    const int chrome = window.geometry().height() - scroller->height();
    const int room = area->height() - int(extents[2] + extents[3]) - chrome;
    QWidget& machinePanel = window.slotPane(MainWindow::Slot::machinePanel);
    if (room >= MainWindow::minimumContentSize.height()) {
        EXPECT_GE(window.content().height(), MainWindow::minimumContentSize.height());
        EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0);
    } else {
        EXPECT_GT(scroller->verticalScrollBar()->maximum(), 0) << "the content scrolls on a small screen";
        scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
        settle();
    }
    EXPECT_GE(window.content().width(), MainWindow::minimumContentSize.width());
    const QRect panel(machinePanel.mapToGlobal(QPoint(0, 0)), machinePanel.size());
    EXPECT_TRUE(area->contains(panel)) << "machine panel " << panel;

    // Fitted once, the window leaves its size to the user: a narrower window stays narrower.
    const int narrower = window.width() - 100;
    window.resize(narrower, window.height());
    const bool resized = QTest::qWaitFor(
        [&] {
            frame = server.frame(client);
            return frame && frame->width() == narrower + int(extents[0] + extents[1]);
        },
        settleMilliseconds);
    EXPECT_TRUE(resized) << "frame " << *frame;
    settle();
    EXPECT_EQ(window.width(), narrower);
}

} // namespace
} // namespace kc::test

int main(int argc, char** argv)
{
    qputenv("FONTCONFIG_FILE", KC_TEST_FONT_CONFIG);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screen") == 0) {
            const QStringList sides = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char('x'));
            if (sides.size() == 2)
                kc::test::expectedScreen = QSize(sides[0].toInt(), sides[1].toInt());
        }
    }
    if (kc::test::expectedScreen.isEmpty()) {
        std::fprintf(stderr, "usage: ui_window_manager --screen WIDTHxHEIGHT [GoogleTest options]\n");
        return 64;
    }
    return RUN_ALL_TESTS();
}
