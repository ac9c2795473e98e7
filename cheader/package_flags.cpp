#include "cheader/package_flags.hpp"

#include "util/purebasic_names.hpp"

#include <libpkgconf/libpkgconf.h>

#include <cstddef>
#include <memory>
#include <sys/stat.h>
#include <string_view>
#include <tuple>

namespace PackageFlags {

namespace {

struct ClientDeleter {
  void operator()(pkgconf_client_t* client) const { pkgconf_client_free(client); }
};

struct PackageRef {
  pkgconf_client_t* client;
  void operator()(pkgconf_pkg_t* package) const { pkgconf_pkg_unref(client, package); }
};

struct FragmentList {
  pkgconf_list_t list = PKGCONF_LIST_INITIALIZER;
  FragmentList() = default;
  FragmentList(const FragmentList&) = delete;
  FragmentList& operator=(const FragmentList&) = delete;
  ~FragmentList() { pkgconf_fragment_free(&list); }
};

// A broken .pc file is the user's system, not this command's business.
bool quiet(const char*, const pkgconf_client_t*, const void*) { return true; }

// Scanning state: the link name looked for and the best package so far.
struct Search {
  std::string link;
  std::string best;
  std::size_t bestLibraries = 0;
  std::size_t bestRequires = 0;
};

bool consider(const pkgconf_pkg_t* package, void* data) {
  auto* search = static_cast<Search*>(data);
  bool names = false;
  std::size_t libraries = 0;
  pkgconf_node_t* node;
  PKGCONF_FOREACH_LIST_ENTRY(package->libs.head, node) {
    auto* fragment = static_cast<const pkgconf_fragment_t*>(node->data);
    if (fragment->type != 'l' || !fragment->data) continue;
    ++libraries;
    if (search->link == fragment->data) names = true;
  }
  if (!names || !package->id) return false;
  // The package that is most nearly just this library: zlib rather than a
  // cairo backend that adds -lz to its Libs.
  std::size_t requires_ = package->required.length;
  auto rank = std::tuple(libraries, requires_, std::string_view(package->id));
  auto best = std::tuple(search->bestLibraries, search->bestRequires,
                         std::string_view(search->best));
  if (search->best.empty() || rank < best) {
    search->best = package->id;
    search->bestLibraries = libraries;
    search->bestRequires = requires_;
  }
  return false;  // every package is looked at
}

// Appends the arguments of `fragment`: "-I" and the folder as one; an
// untyped fragment may hold several ("-isystem /x -include y.h", as libpkgconf
// merges them), written as a shell would split them.
void appendFlags(std::vector<std::string>& out, const pkgconf_fragment_t& fragment) {
  if (!fragment.data) return;
  if (fragment.type) {
    out.push_back(std::string("-") + fragment.type + fragment.data);
    return;
  }
  int count = 0;
  char** words = nullptr;
  if (pkgconf_argv_split(fragment.data, &count, &words) != 0) return;
  for (int i = 0; i < count; ++i) out.emplace_back(words[i]);
  pkgconf_argv_free(words);
}

bool isFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// The first -I of the package's own Cflags that exists, else its includedir.
std::string includeFolder(pkgconf_client_t* client, pkgconf_pkg_t* package) {
  pkgconf_node_t* node;
  PKGCONF_FOREACH_LIST_ENTRY(package->cflags.head, node) {
    auto* fragment = static_cast<const pkgconf_fragment_t*>(node->data);
    if (fragment->type == 'I' && fragment->data && isFolder(fragment->data))
      return withSlash(fragment->data);
  }
  const char* folder = pkgconf_tuple_find(client, &package->vars, "includedir");
  if (folder && isFolder(folder)) return withSlash(folder);
  return {};
}

}  // namespace

std::string linkName(const std::string& libraryPath) {
  std::string_view file = PureBasicNames::libraryFileName(libraryPath);
  if (!file.starts_with("lib")) return {};
  file.remove_prefix(3);
  std::size_t so = file.find(".so");
  // ".so" must end the name or be followed by a version: libfoo.sox is no library.
  while (so != std::string_view::npos && so + 3 < file.size() && file[so + 3] != '.')
    so = file.find(".so", so + 1);
  if (so == std::string_view::npos || so == 0) return {};
  return std::string(file.substr(0, so));
}

std::vector<std::string> preprocessorFlags(const std::vector<std::string>& flags) {
  static const char* const withFolder[] = {"-isystem", "-idirafter", "-iquote", "-include"};
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    const std::string& flag = flags[i];
    if (flag.starts_with("-I") || flag.starts_with("-D") || flag.starts_with("-U")) {
      kept.push_back(flag);
      // "-I" alone takes the next argument.
      if (flag.size() == 2 && i + 1 < flags.size()) kept.push_back(flags[++i]);
      continue;
    }
    for (const char* option : withFolder) {
      if (!flag.starts_with(option)) continue;
      kept.push_back(flag);
      if (flag == option && i + 1 < flags.size()) kept.push_back(flags[++i]);
      break;
    }
  }
  return kept;
}

std::optional<Package> find(const std::string& link) {
  if (link.empty()) return std::nullopt;
  pkgconf_cross_personality_t* personality = pkgconf_cross_personality_default();
  std::unique_ptr<pkgconf_client_t, ClientDeleter> client(
      pkgconf_client_new(quiet, nullptr, personality));
  if (!client) return std::nullopt;
  // Cflags as `pkg-config --cflags` gives them: Requires.private counts.
  pkgconf_client_set_flags(client.get(), PKGCONF_PKG_PKGF_SEARCH_PRIVATE);
  pkgconf_client_dir_list_build(client.get(), personality);

  Search search;
  search.link = link;
  if (pkgconf_pkg_t* stop = pkgconf_scan_all(client.get(), &search, consider))
    pkgconf_pkg_unref(client.get(), stop);
  if (search.best.empty()) return std::nullopt;

  std::unique_ptr<pkgconf_pkg_t, PackageRef> package(
      pkgconf_pkg_find(client.get(), search.best.c_str()), PackageRef{client.get()});
  if (!package) return std::nullopt;

  Package found;
  found.name = search.best;
  found.includeFolder = includeFolder(client.get(), package.get());
  FragmentList cflags;
  pkgconf_pkg_cflags(client.get(), package.get(), &cflags.list, 2000);
  pkgconf_node_t* node;
  PKGCONF_FOREACH_LIST_ENTRY(cflags.list.head, node) {
    auto* fragment = static_cast<const pkgconf_fragment_t*>(node->data);
    // pkg-config leaves out the compiler's own folders; so does clang's line.
    if (pkgconf_fragment_has_system_dir(client.get(), fragment)) continue;
    appendFlags(found.cflags, *fragment);
  }
  return found;
}

}  // namespace PackageFlags
