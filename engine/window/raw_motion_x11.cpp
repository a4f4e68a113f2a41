// Raw pointer motion on X11: the X Input extension (2.0 or later) reports every pointing device's
// unaccelerated motion as XI_RawMotion events to a client that selects them on the root window,
// whether or not the cursor can still move and whichever window it is over. They are read on a
// connection of our own, so GLFW's connection, its event queue and its callbacks stay as they
// are. The same connection follows the window's focus (core FocusIn/FocusOut selected on the
// window): the server sends both in one stream, so every motion is known to have come before or
// after a focus change. A mouse's raw values are steps; an absolute device's (a tablet, a touch
// screen) are places on its surface, which the feed turns into steps.

#include "engine/window/mouse_motion_source.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <limits>

namespace engine {

struct RawMotionSource {
    Display* display = nullptr;
    int xi_opcode = 0;
    // Whether each device seen so far reports x and y as positions (tablets, touch screens)
    // rather than steps; asked once per device, forgotten when devices come or go.
    struct DeviceMode {
        int device = 0;
        bool absolute = false;
    };
    std::vector<DeviceMode> modes;
};

void RawMotionSourceDeleter::operator()(RawMotionSource* source) const {
    XCloseDisplay(source->display);
    delete source;
}

namespace {

// Without a window manager the focus is often "wherever the pointer is" (PointerRoot, or the root
// window itself): then the window has it while the pointer is inside.
bool pointer_inside(Display* display, ::Window window) {
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    XWindowAttributes attributes{};
    if (XQueryPointer(display, window, &root, &child, &root_x, &root_y, &x, &y, &mask) == False ||
        XGetWindowAttributes(display, window, &attributes) == 0) {
        return false;
    }
    return x >= 0 && y >= 0 && x < attributes.width && y < attributes.height;
}

bool has_focus(Display* display, ::Window window) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == window) {
        return true;
    }
    const bool follows_pointer =
        focus == PointerRoot || focus == RootWindow(display, DefaultScreen(display));
    return follows_pointer && pointer_inside(display, window);
}

bool reports_positions(RawMotionSource& source, int device) {
    for (const RawMotionSource::DeviceMode& m : source.modes) {
        if (m.device == device) {
            return m.absolute;
        }
    }
    bool absolute = false;
    int count = 0;
    // The device may be gone by now; Xlib's default handler would end the process for that.
    XSync(source.display, False);
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XIDeviceInfo* info = XIQueryDevice(source.display, device, &count);
    XSetErrorHandler(previous);
    if (info != nullptr) {
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < info[i].num_classes; ++c) {
                const XIAnyClassInfo* any = info[i].classes[c];
                if (any->type == XIValuatorClass) {
                    const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(any);
                    absolute =
                        absolute || (valuator->number < 2 && valuator->mode == XIModeAbsolute);
                }
            }
        }
        XIFreeDeviceInfo(info);
    }
    source.modes.push_back({device, absolute});
    return absolute;
}

} // namespace

RawMotionOpening open_raw_motion_source(GLFWwindow* window) {
    RawMotionOpening opening;
    Display* glfw_display = glfwGetX11Display();
    const ::Window x_window = glfwGetX11Window(window);
    if (glfw_display == nullptr || x_window == 0) {
        opening.unavailable = "the window is not an X11 window";
        return opening;
    }
    Display* display = XOpenDisplay(DisplayString(glfw_display));
    if (display == nullptr) {
        opening.unavailable = "cannot open a second connection to the X server";
        return opening;
    }
    RawMotionSourcePtr source(new RawMotionSource{display, 0, {}});
    int event = 0, error = 0;
    int major = 2, minor = 0;
    if (XQueryExtension(display, "XInputExtension", &source->xi_opcode, &event, &error) == False ||
        XIQueryVersion(display, &major, &minor) != Success) {
        opening.unavailable = "the X server has no X Input extension 2";
        return opening;
    }

    unsigned char motion_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(motion_bits, XI_RawMotion);
    unsigned char hierarchy_bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchy_bits, XI_HierarchyChanged);
    XIEventMask masks[] = {
        {XIAllMasterDevices, static_cast<int>(sizeof motion_bits), motion_bits},
        {XIAllDevices, static_cast<int>(sizeof hierarchy_bits), hierarchy_bits},
    };
    XISelectEvents(display, DefaultRootWindow(display), masks, 2);
    XSelectInput(display, x_window, FocusChangeMask);
    // Selected first, then asked: a change after the answer arrives as an event.
    opening.focused = has_focus(display, x_window);
    opening.source = std::move(source);
    return opening;
}

void read_raw_motion(RawMotionSource& source, std::vector<RawPointerInput>& out) {
    while (XPending(source.display) > 0) {
        XEvent event;
        XNextEvent(source.display, &event);
        if (event.type == FocusIn || event.type == FocusOut) {
            // Another client's keyboard grab only lends the focus for a moment (as GLFW too
            // ignores it).
            if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) {
                continue;
            }
            out.push_back({event.type == FocusIn ? RawPointerInput::Kind::FocusGained
                                                 : RawPointerInput::Kind::FocusLost,
                           glm::vec2(0.0f), 0});
            continue;
        }
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != source.xi_opcode ||
            XGetEventData(source.display, &cookie) == False) {
            continue;
        }
        bool raw_motion = false;
        int device = 0;
        bool reported[2] = {false, false};
        double values[2] = {0.0, 0.0};
        if (cookie.evtype == XI_HierarchyChanged) {
            source.modes.clear(); // a device number may now name another device
        } else if (cookie.evtype == XI_RawMotion) {
            // Valuators 0 and 1 are a pointer's x and y; raw_values holds one value per set bit
            // of the mask, in bit order, before any acceleration.
            const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
            raw_motion = true;
            device = raw->sourceid;
            const double* value = raw->raw_values;
            for (int axis = 0; axis < 2; ++axis) {
                reported[axis] =
                    axis < raw->valuators.mask_len * 8 && XIMaskIsSet(raw->valuators.mask, axis);
                if (reported[axis]) {
                    values[axis] = *value++;
                }
            }
        }
        XFreeEventData(source.display, &cookie);
        if (!raw_motion) {
            continue;
        }
        // Asked after the event's data is freed: the question is a round trip to the server.
        const bool absolute = reports_positions(source, device);
        RawPointerInput input{absolute ? RawPointerInput::Kind::Position
                                       : RawPointerInput::Kind::Motion,
                              glm::vec2(0.0f), device};
        for (int axis = 0; axis < 2; ++axis) {
            // An absolute device leaves out an axis that did not change: its last value stands.
            input.value[axis] = reported[axis] ? static_cast<float>(values[axis])
                                : absolute     ? std::numeric_limits<float>::quiet_NaN()
                                               : 0.0f;
        }
        out.push_back(input);
    }
}

} // namespace engine
