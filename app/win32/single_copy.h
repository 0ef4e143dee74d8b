// One running copy per program folder, on Windows.
//
// The settings and result files live beside the program, so two copies in
// one folder would both check in at the chosen second and both write them.
// The first copy in a folder holds a named mutex derived from the folder's
// path, and publishes its window in a small named shared memory beside it.
// A later start there finds the mutex, reads the window from the shared
// memory, brings it to the front (restored if minimised) and ends. Both are
// kernel objects that die with the last handle, so a copy that is killed or
// ended in the task manager leaves nothing behind.
//
// The names are public: anyone in the session can make objects of those
// names first. So both objects grant our user alone, a window is raised only
// once it proves to be this program's (its class, and its process runs the
// very .exe this copy runs), and a name held by anything else (another
// owner, memory that cannot be read, a window not ours, no window at all) is
// reported in a message box instead of being obeyed. GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace ck {

class SingleCopy {
 public:
  // The guard of `program_folder` (platform::program_folder()); an empty
  // folder, one that could not be told, has none.
  explicit SingleCopy(const std::wstring& program_folder);
  ~SingleCopy();
  SingleCopy(const SingleCopy&) = delete;
  SingleCopy& operator=(const SingleCopy&) = delete;

  // True when this is the folder's first copy (it holds the folder from now
  // on and should run); false when a copy already runs there, whose window
  // has been brought to the front, or when the name is held by something
  // else, which the user has been told in a message box: this one should
  // end without touching anything. Should the guard itself be unavailable,
  // or the folder unknown, the copy runs unguarded (true). Without a window of its own
  // (`interactive` false: --check-in-now, maybe from a scheduled task) a
  // copy that finds the folder held in any way answers false at once,
  // raising no window and showing no message box.
  bool claim(bool interactive = true);

  // The window a later start in this folder brings to the front.
  void set_window(HWND window);

  // "Local\vipcheckin-" and a hash of the folder's full path, upper-cased,
  // so every spelling of one folder ("c:\apps\a\", "C:/Apps/b/../A") gives
  // the same name, and another folder another.
  static std::wstring name_for(const std::wstring& folder);

 private:
  enum class Holder { ours, stranger, unseen };
  // Who published a window for the folder, waiting until `deadline` (tick
  // count) for a holder that is still starting; `window` receives ours.
  Holder running_window(HWND* window, ULONGLONG deadline) const;

  std::wstring name_;
  HANDLE mutex_ = nullptr;
  HANDLE slot_ = nullptr;              // the shared memory holding the window
  volatile LONG64* window_ = nullptr;  // its view
};

}  // namespace ck
