// The start-with-the-system item, the same in both windows: checked when
// this folder's entry starts this very program at its present path, so after
// the folder has been moved it shows unchecked until it is clicked again.
#include "app/literals.h"
#include "app/window_behaviour.h"
#include "platform/autostart.h"

namespace ck {

bool WindowBehaviour::autostart_checked() const { return platform::autostart_is_on(platform::running_program()); }

void WindowBehaviour::on_autostart_item() {
  const auto program = platform::running_program();
  if (!platform::set_autostart(program, !platform::autostart_is_on(program)))
    log_plain_line(literals::autostart_failed());
}

}  // namespace ck
