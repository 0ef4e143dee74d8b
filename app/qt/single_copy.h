// One running copy per program folder.
//
// The settings and result files live beside the program, so two copies in
// one folder would both check in at the chosen second and both write them.
// The first copy in a folder holds a local socket named after the folder;
// a later start of the same user there finds it, asks it to bring its
// window to the front (a connection from another user is ignored),
// and ends. The name lives in the abstract socket namespace, which the
// kernel frees when the holder dies, however it dies: nothing stale is left
// to block the next start. A plain socket watched by Qt's event loop, so
// no networking module is loaded for it. GUI thread only.
#pragma once

#include <filesystem>
#include <memory>

#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QWidget>

namespace ck {

class SingleCopy {
 public:
  // The guard of `program_folder` (platform::program_folder()); an empty
  // folder, one that could not be told, has none.
  explicit SingleCopy(const std::filesystem::path& program_folder);
  SingleCopy(const SingleCopy&) = delete;
  SingleCopy& operator=(const SingleCopy&) = delete;
  ~SingleCopy();

  // True when this is the folder's first copy (it holds the folder from now
  // on and should run); false when a copy already runs there, which has been
  // asked to show its window: this one should end without touching anything.
  // Should the guard itself be unavailable, or the folder unknown, the copy
  // runs unguarded (true).
  bool claim();

  // The window raised when a later copy starts in this folder.
  void set_window(QWidget* window) { window_ = window; }

  // The socket name of a folder: the same for every copy of one user in that
  // folder, different for another folder or user.
  static QString name_for(const std::filesystem::path& program_folder);

 private:
  bool ask_running_copy();
  // Holds the name; false with errno set when it cannot.
  bool listen();
  void answer_connections();
  void bring_window_to_front();

  QString name_;
  int listener_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  QPointer<QWidget> window_;
};

}  // namespace ck
