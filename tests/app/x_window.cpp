/*
 * Opens an X display by name so a test can find a top-level window by its UTF-8 title and ask it
 * to close. Impl holds the Display pointer, opened in the constructor and closed in the
 * destructor. Each public call checks connected() first, then scans the root's children, reading
 * each window's _NET_WM_NAME; closing sends that window a WM_PROTOCOLS client message.
 */
#include "tests/app/x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace ck::testing {

struct XDisplayClient::Impl {
  Display* display = nullptr;

  // The window's _NET_WM_NAME, the UTF-8 title Qt sets.
  std::string title_of(::Window window) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // Asks for at most 1024 32-bit units and only the UTF8_STRING type, so an absent or
    // differently typed property leaves the title empty.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      // With format 8, count is a byte count.
      if (format == 8) title.assign(reinterpret_cast<const char*>(data), count);
      XFree(data);
    }
    return title;
  }

  // Without a window manager the top-level windows are the root's children.
  ::Window window_titled(const std::string& title) const {
    ::Window root = 0, parent = 0, found = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    // A failed query yields 0, which callers read as no such window.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i)
      if (title_of(children[i]) == title) found = children[i];
    if (children) XFree(children);
    return found;
  }
};

XDisplayClient::XDisplayClient(const std::string& display) : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(display.c_str());
}

XDisplayClient::~XDisplayClient() {
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool XDisplayClient::connected() const { return impl_->display != nullptr; }

bool XDisplayClient::has_window_titled(const std::string& title) {
  return connected() && impl_->window_titled(title) != 0;
}

bool XDisplayClient::close_window_titled(const std::string& title) {
  if (!connected()) return false;
  const ::Window window = impl_->window_titled(title);
  if (!window) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(impl_->display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(impl_->display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // A true result means the event was sent, not that the window closed; the flush pushes it out
  // now, since nothing else may follow.
  const bool sent = XSendEvent(impl_->display, window, False, NoEventMask, &event) != 0;
  XFlush(impl_->display);
  return sent;
}

}  // namespace ck::testing
