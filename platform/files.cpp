// The program's folder and the mapping between path texts and native paths,
// the same on every platform over each platform's plain mapping; and what
// the file calls share.
#include "platform/files.h"

#include "platform/files_native.h"
#include "platform/seams/files_seam.h"

namespace ck::platform {
namespace {

struct Folder {
  std::filesystem::path native;
  Text text;  // without a trailing "\"
};

const Folder& executable_folder() {
  static const Folder folder = [] {
    const std::filesystem::path native = native::executable_folder();
    if (native.empty()) return Folder{};
    Text text = path_text(native);
    while (!text.empty() && text.back() == '\\') text.pop_back();
    return Folder{native, std::move(text)};
  }();
  return folder;
}

Folder folder_in_use() {
  if (const ScopedProgramDirectory::Folder* set = program_directory_override())
    return Folder{set->native.value_or(native::plain_path(set->text)), set->text};
  return executable_folder();
}

}  // namespace

std::filesystem::path native_path(std::string_view path_text) {
  // The text of a folder GBK cannot spell does not map back to it by itself;
  // it stands for the program's folder, and what follows is inside it.
  const Folder folder = folder_in_use();
  if (!folder.native.empty() && native::plain_path(folder.text) != folder.native &&
      path_text.substr(0, folder.text.size()) == folder.text) {
    const std::string_view rest = path_text.substr(folder.text.size());
    if (rest.empty()) return folder.native;
    if (rest.front() == '\\') return folder.native / native::plain_path(rest).relative_path();
  }
  return native::plain_path(path_text);
}

Text path_text(const std::filesystem::path& path) {
  Text text = native::plain_text(path);
  // A GBK second byte is 0x40 or above, so every 0x2F is a separator.
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

Text program_directory() { return folder_in_use().text; }

std::filesystem::path program_folder() { return folder_in_use().native; }

Bytes read_whole_file(std::string_view path_text) {
  std::optional<Bytes> bytes = read_file_or_missing(path_text);
  return bytes ? std::move(*bytes) : Bytes();
}

}  // namespace ck::platform
