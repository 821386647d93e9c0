/*
 * Reports whether a compositing manager is active. Wayland sessions count as composited outright.
 * On X11 it asks the server, over the application's own xcb connection, whether the
 * compositing-manager selection of the current screen has an owner. Builds without xcb, and all
 * other platforms, report false.
 */
#include "tracer/ui/DesktopCompositor.h"

#include <QByteArray>
#include <QGuiApplication>

#if PHONO_WITH_XCB && QT_CONFIG(xcb)
#define PHONO_ASK_X11 1
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace DesktopCompositor {

namespace {
#if PHONO_ASK_X11
struct FreeReply {
  // xcb reply structures come from malloc and must be released with free.
  void operator()(void* reply) const { std::free(reply); }
};

// The screen number DISPLAY names (":1.0" is screen 0); 0 when it names none.
QByteArray ScreenNumber() {
  const QByteArray display = qgetenv("DISPLAY");
  const int colon = display.lastIndexOf(':');
  // Looking for the dot only after the last colon skips dots in a host name: "host.lan:0.1" gives
  // "1", while ":1" has no dot and gives "0".
  const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
  return dot < 0 ? QByteArray("0") : display.mid(dot + 1);
}

bool X11SelectionOwned() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  xcb_connection_t* connection = x11->connection();
  const QByteArray name = "_NET_WM_CM_S" + ScreenNumber();
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
  // With only_if_exists set to 0 the server creates the atom if needed, so a null reply means the
  // request itself failed.
  if (!atom) return false;
  const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
  return owner && owner->owner != XCB_NONE;
}
#endif
}  // namespace

bool Running() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith("wayland")) return true;
#if PHONO_ASK_X11
  if (platform == "xcb") return X11SelectionOwned();
#endif
  return false;
}

}  // namespace DesktopCompositor
