// The program-wide session record of the daily run: alive for the whole
// program run, never stored on disk; every field starts empty (false).
#pragma once

#include "platform/types.h"

namespace ck {

struct SessionState {
  Text session;  // vusession of the latest refresh answer; "" when it held none
  Text user_id;  // vuserid taken from the cookie at the start of the check-in run
  // The settings file's switch, read by refresh_session at the start of
  // every run: the run's HTTPS requests take certificates that do not check out.
  bool ignore_certificate_errors = false;
};

SessionState& session_state();

}  // namespace ck
