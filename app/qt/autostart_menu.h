// The status bar's context menu on Qt, holding the start-with-the-system
// item, its check read fresh each time the menu opens.
#pragma once

class QWidget;

namespace ck {

class WindowBehaviour;

// A right click on `status_bar` (or any of its parts) opens the menu.
void attach_autostart_menu(QWidget* status_bar, WindowBehaviour& behaviour);

}  // namespace ck
