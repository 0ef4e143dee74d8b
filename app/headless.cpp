#include "app/headless.h"

#include <optional>
#include <utility>

#include "app/command_line.h"
#include "app/literals.h"
#include "app/run_checks.h"
#include "checkin/refresh.h"
#include "platform/files.h"

namespace ck {
namespace {

// Status-bar part 3 counts the successes of the run.
constexpr int kSuccessCountPart = 3;

}  // namespace

HeadlessRun::HeadlessRun(std::function<void(std::string_view)> out, std::function<void(std::string_view)> err)
    : out_(std::move(out)), err_(std::move(err)) {}

int HeadlessRun::run() {
  // Missing and empty alike: neither holds a cookie. (Read through the files
  // layer, which the program links already, rather than std::filesystem's
  // operations, which would add a third of a megabyte to the .exe.)
  const std::optional<Bytes> settings = platform::read_file_or_missing(settings_path());
  if (settings && settings->empty()) {
    err_(literals::missing_settings());
    return kExitCouldNotRun;
  }
  fill_time_lists();
  load_settings();
  if (auto problem = cookie_problem(*this)) {
    err_(*problem);
    return kExitCouldNotRun;
  }
  // The check-ins still count without the record of them.
  if (auto problem = folder_problem()) err_(*problem);
  refresh_session(*this);
  return part_text(kSuccessCountPart) == "2" ? kExitBothSucceeded : kExitOneFailed;
}

Text HeadlessRun::box_text(EditBox box) const { return boxes_[static_cast<std::size_t>(box)]; }

void HeadlessRun::set_box_text(EditBox box, std::string_view text) { boxes_[static_cast<std::size_t>(box)] = text; }

void HeadlessRun::append_box_text(EditBox box, std::string_view text) {
  // Only the log is appended to; it goes straight out, nothing is kept.
  if (box == EditBox::log) {
    out_(text);
    return;
  }
  boxes_[static_cast<std::size_t>(box)].append(text);
}

void HeadlessRun::add_list_item(TimeList list, std::string_view text) {
  lists_[static_cast<std::size_t>(list)].items.emplace_back(text);
}

void HeadlessRun::select_list_item(TimeList list, int index) {
  List& l = lists_[static_cast<std::size_t>(list)];
  if (index >= 0 && static_cast<std::size_t>(index) < l.items.size()) l.selected = index;
}

// As a list with nothing picked shows: empty.
Text HeadlessRun::list_text(TimeList list) const {
  const List& l = lists_[static_cast<std::size_t>(list)];
  return l.selected < 0 ? Text() : l.items[static_cast<std::size_t>(l.selected)];
}

Text HeadlessRun::part_text(int part) const { return parts_[static_cast<std::size_t>(part)]; }

void HeadlessRun::set_part_text(int part, std::string_view text) { parts_[static_cast<std::size_t>(part)] = text; }

}  // namespace ck
