// Test seam of the COM object factory (platform/com.h): a test makes the
// creation of one ProgID fail for its own duration.
//
// Every factory consults creation_failure_injected() through
// creation_allowed(). Everything runs on the GUI thread.
#pragma once

#include <string>
#include <string_view>

namespace ck::platform {

// While alive, creating `prog_id` (compared ignoring ASCII case) fails.
// Scopes nest.
class ScopedCreationFailure {
 public:
  explicit ScopedCreationFailure(std::string prog_id);
  ~ScopedCreationFailure();
  ScopedCreationFailure(const ScopedCreationFailure&) = delete;
  ScopedCreationFailure& operator=(const ScopedCreationFailure&) = delete;

 private:
  std::string prog_id_;
};

// Whether a live scope makes the creation of `prog_id` fail.
bool creation_failure_injected(std::string_view prog_id);

}  // namespace ck::platform
