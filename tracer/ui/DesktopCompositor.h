#pragma once
// Whether the desktop blends windows (a compositing manager runs): without one a
// window's opacity is ignored and the overlay would hide what lies under it.
namespace DesktopCompositor {

// On X11, whether some client owns the compositing manager's selection of the
// default screen; Wayland always composites; other platforms (offscreen) never.
bool Running();

}  // namespace DesktopCompositor
