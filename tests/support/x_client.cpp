/*
 * Reads and drives an X display from the test's side through xcb. A private helper fetches a
 * window property as raw bytes, and the public queries decode those bytes as atoms, window ids,
 * cardinals or size hints. Geometry, attributes and images come from their own requests. Every
 * query blocks on its reply, and a failed or missing reply gives an empty or zero result rather
 * than an error. Input goes through xdotool processes aimed at the same display.
 */
#include "support/x_client.h"

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace lumo::testing {
namespace {

// xcb replies are allocated with malloc and belong to the caller, so each one is held with
// std::free as its deleter; a null reply stays an empty pointer, which the callers test.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPtr<Reply> own(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

// DISPLAY is set so that xdotool acts on the tested server; the helper waits up to 10 s and does
// not read the exit status.
void runXdotool(const QString& display, const QStringList& arguments) {
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    xdotool.waitForFinished(10000);
}

} // namespace

XClient::XClient(const QString& display) : display_(display) {
    // xcb_connect returns a connection object even when it fails, so the error flag is checked. On
    // failure root_ stays 0, which is all connected() looks at.
    connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection_) == 0)
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XClient::~XClient() {
    xcb_disconnect(connection_);
}

bool XClient::connected() const {
    return root_ != 0;
}

std::uint32_t XClient::atom(const char* name) const {
    // only_if_exists is 0, so an unknown name is interned rather than answered with NONE; NONE
    // comes back only when the reply fails.
    auto reply = own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
}

QByteArray XClient::property(Window window, const char* name, std::uint32_t type) const {
    // long_length counts 32-bit units, so 1 << 20 asks for up to 4 MiB; a type of 0 from the
    // caller means any type.
    auto reply = own(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, atom(name),
                         type ? type : std::uint32_t(XCB_GET_PROPERTY_TYPE_ANY), 0, 1 << 20),
        nullptr));
    // An absent property is answered with type NONE, so it reads the same as a failed request:
    // empty bytes.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QList<QByteArray> XClient::atomNames(Window window, const char* name) const {
    const QByteArray value = property(window, name, XCB_ATOM_ATOM);
    QList<QByteArray> names;
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(value.constData());
    // Trailing bytes short of a full atom are ignored, and an atom whose name lookup fails is left
    // out, so the list can be shorter than the property.
    for (qsizetype k = 0; k < value.size() / qsizetype(sizeof(xcb_atom_t)); ++k) {
        auto reply =
            own(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atoms[k]), nullptr));
        if (reply)
            names.append(
                QByteArray(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get())));
    }
    return names;
}

std::vector<XClient::Window> XClient::stacking() const {
    const QByteArray value = property(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    const auto* windows = reinterpret_cast<const Window*>(value.constData());
    return std::vector<Window>(windows, windows + value.size() / qsizetype(sizeof(Window)));
}

std::vector<XClient::Window> XClient::shown() const {
    std::vector<Window> windows;
    for (Window window : stacking())
        if (viewable(window))
            windows.push_back(window);
    return windows;
}

XClient::Window XClient::waitForNewWindow(const std::vector<Window>& before, int deadlineMs) const {
    // found is reset on each poll and ends as the topmost new shown window, since shown() runs
    // bottom to top. qWaitFor's result is ignored, so the return is whatever the last poll found.
    Window found = 0;
    (void)QTest::qWaitFor(
        [&] {
            found = 0;
            for (Window window : shown())
                if (std::find(before.begin(), before.end(), window) == before.end())
                    found = window;
            return found != 0 && active() == found;
        },
        deadlineMs);
    return found;
}

XClient::Window XClient::active() const {
    const QByteArray value = property(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    // Only the first 32-bit value is read; a missing or short property gives 0.
    return value.size() >= qsizetype(sizeof(Window)) ? *reinterpret_cast<const Window*>(value.constData())
                                                     : 0;
}

QByteArray XClient::title(Window window) const {
    const QByteArray netName = property(window, "_NET_WM_NAME");
    return netName.isEmpty() ? property(window, "WM_NAME") : netName;
}

QList<QByteArray> XClient::states(Window window) const {
    return atomNames(window, "_NET_WM_STATE");
}

QList<QByteArray> XClient::types(Window window) const {
    return atomNames(window, "_NET_WM_WINDOW_TYPE");
}

QList<QByteArray> XClient::allowedActions(Window window) const {
    return atomNames(window, "_NET_WM_ALLOWED_ACTIONS");
}

QList<int> XClient::frameExtents(Window window) const {
    const QByteArray value = property(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    QList<int> extents;
    const auto* numbers = reinterpret_cast<const std::uint32_t*>(value.constData());
    for (qsizetype k = 0; k < value.size() / 4; ++k)
        extents.append(int(numbers[k]));
    return extents;
}

QList<QSize> XClient::iconSizes(Window window) const {
    const QByteArray value = property(window, "_NET_WM_ICON", XCB_ATOM_CARDINAL);
    const auto* numbers = reinterpret_cast<const std::uint32_t*>(value.constData());
    const qsizetype count = value.size() / 4;
    QList<QSize> sizes;
    // The property holds, for each image, a width, a height and width*height pixels, so k hops
    // from header to header. For a 16x16 image then a 32x32 one, k reads at 0, then at 258, and
    // stops at 1284. The test k + 1 < count keeps both header words inside the data.
    for (qsizetype k = 0; k + 1 < count;) {
        const QSize size(int(numbers[k]), int(numbers[k + 1]));
        sizes.append(size);
        k += 2 + qsizetype(size.width()) * size.height();
    }
    return sizes;
}

QRect XClient::clientGeometry(Window window) const {
    auto geometry = own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // get_geometry's x and y are relative to the parent, which is the frame once a window manager
    // reparents the window, so the origin comes from translating (0, 0) to root coordinates.
    auto origin = own(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

std::optional<QPoint> XClient::requestedPosition(Window window) const {
    // WM_SIZE_HINTS: flags, then the (obsolete, still filled) x and y.
    const QByteArray hints = property(window, "WM_NORMAL_HINTS");
    if (hints.size() < 3 * 4)
        return std::nullopt;
    const auto* fields = reinterpret_cast<const std::int32_t*>(hints.constData());
    constexpr std::int32_t userPosition = 1, programPosition = 4;
    if (!(fields[0] & (userPosition | programPosition)))
        return std::nullopt;
    return QPoint(fields[1], fields[2]);
}

bool XClient::viewable(Window window) const {
    auto attributes = own(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // Viewable means the window is mapped and every ancestor is mapped too, not only the window
    // itself.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<XClient::Window> XClient::viewableTopLevels(QSize atLeast) const {
    std::vector<Window> found;
    // query_tree lists root's children bottom to top, so the result keeps stacking order.
    auto tree = own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto geometry =
            own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr));
        if (geometry && geometry->width >= atLeast.width() && geometry->height >= atLeast.height() &&
            viewable(children[i]))
            found.push_back(children[i]);
    }
    return found;
}

QImage XClient::screenshot() const {
    auto geometry = own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
    if (!geometry)
        return {};
    auto image = own(xcb_get_image_reply(connection_,
                                         xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0,
                                                       geometry->width, geometry->height, ~0u),
                                         nullptr));
    // Only depth 24 is accepted, and it is read as RGB32. copy() is needed because view borrows
    // the reply's buffer, which is freed on return.
    if (!image || image->depth != 24)
        return {};
    const QImage view(xcb_get_image_data(image.get()), geometry->width, geometry->height,
                      QImage::Format_RGB32);
    return view.copy();
}

void XClient::click(QPoint at) const {
    // Moves the pointer, waits 50 ms inside xdotool, then clicks button 1, all in one process.
    runXdotool(display_, {"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.05",
                          "click", "1"});
    // (not --sync: it waits for ever when the pointer is there already)
}

void XClient::key(const QString& keys) const {
    runXdotool(display_, {"key", keys});
}

QString describe(const QList<QByteArray>& names) {
    // Joins the names with single spaces; an empty list gives an empty string.
    QStringList list;
    for (const QByteArray& name : names)
        list << QString::fromLatin1(name);
    return list.join(' ');
}

} // namespace lumo::testing
