/*
 * Adds a right-click menu to the status bar whose one checkable item toggles starting with the
 * system; the menu is rebuilt at each request, its check read then from autostart_checked(), and a
 * click goes to on_autostart_item(), so `behaviour` must outlive the status bar.
 */
#include "app/qt/autostart_menu.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "app/literals.h"
#include "app/window_behaviour.h"
#include "platform/qt/text.h"

namespace ck {

void attach_autostart_menu(QWidget* status_bar, WindowBehaviour& behaviour) {
  status_bar->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(
      status_bar, &QWidget::customContextMenuRequested, status_bar, [status_bar, &behaviour](const QPoint& at) {
        auto* menu = new QMenu(status_bar);
        menu->setObjectName(QStringLiteral("autostart_menu"));
        // Each right click builds a new menu, and deleting it on close keeps these menus from
        // piling up as children of the status bar.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* item = menu->addAction(platform::qt::qstring_of(literals::autostart_caption()));
        item->setObjectName(QStringLiteral("autostart_item"));
        item->setCheckable(true);
        item->setChecked(behaviour.autostart_checked());
        QObject::connect(item, &QAction::triggered, status_bar, [&behaviour] { behaviour.on_autostart_item(); });
        menu->popup(status_bar->mapToGlobal(at));
      });
}

}  // namespace ck
