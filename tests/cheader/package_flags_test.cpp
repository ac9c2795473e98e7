// Finding the pkg-config package that links a library: the -l name of a
// library path, the choice among packages, their flags and include folder.
#include "cheader/package_flags.hpp"

#include "support/files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;

// The link name lies between "lib" and ".so" in the last path component, so the ".so" of the
// folder in "/a.so/libx.so" plays no part. After ".so" the name must end or go on with a dot:
// ".so.1.2.3" passes, ".sox" and ".so_1" do not. Quotes around the whole path are ignored, and an
// empty result stands for no link name.
TEST(PackageFlags, LinkNameOfALibraryPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/lib/x86_64-linux-gnu/libz.so.1", "z"},
      {"/usr/lib/x86_64-linux-gnu/libgtk-x11-2.0.so.0", "gtk-x11-2.0"},
      {"libfoo.so", "foo"},
      {"/opt/libfoo.so.1.2.3", "foo"},
      {"\"/opt/lib/libquoted.so.2\"", "quoted"},
      {"/a.so/libx.so", "x"},
      {"/usr/lib/libfoo.sox", ""},
      {"/usr/lib/libfoo.so_1", ""},
      {"/usr/lib/libfoo.a", ""},
      {"/usr/lib/foo.so", ""},
      {"/usr/lib/lib.so", ""},
      {"", ""},
  };
  for (const auto& [path, link] : cases) EXPECT_EQ(PackageFlags::linkName(path), link) << path;
}

// A folder of .pc files that is pkg-config's whole search path while the
// test runs; the environment is put back afterwards.
class PackageFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here ends SetUp before the environment is touched. TearDown still runs then,
    // but finds saved_ empty and changes nothing.
    ASSERT_FALSE(folder_.empty());
    for (const char* name : {"PKG_CONFIG_LIBDIR", "PKG_CONFIG_PATH"}) {
      const char* old = std::getenv(name);
      // The value is copied because a later setenv or unsetenv may invalidate the pointer from
      // getenv. A variable that was not set is kept as nullopt, apart from one set to an empty
      // text.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    // PKG_CONFIG_LIBDIR replaces pkg-config's built-in folders, while PKG_CONFIG_PATH would be
    // searched in addition, so the one is set and the other removed.
    setenv("PKG_CONFIG_LIBDIR", folder_.c_str(), 1);
    unsetenv("PKG_CONFIG_PATH");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  // The body comes last, so it can use ${prefix} and ${includedir}. Each package gets the
  // includedir line, whether or not the test creates that folder.
  void package(const std::string& name, const std::string& body) {
    testfiles::writeFile(folder_ / (name + ".pc"),
                         "prefix=" + folder_.string() + "\nincludedir=${prefix}/include\n" +
                             "Name: " + name + "\nDescription: test\nVersion: 1\n" + body);
  }

  testfiles::TempFolder scratch_{"tolvane-pc"};
  // Refers into scratch_, so it must stay declared after it: members are initialised in order of
  // declaration.
  const fs::path& folder_ = scratch_.path();
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(PackageFolder, TheFlagsOfThePackageThatLinksTheLibrary) {
  // Just this one of the four include folders named below is created, which separates the flags,
  // kept regardless, from the include folder, which has to exist.
  fs::create_directories(folder_ / "include/fx-1");
  package("fxbase", "Cflags: -I${includedir}/base -DFX_BASE=1\n");
  package("fx", "Requires: fxbase\nRequires.private: fxprivate\n"
                "Libs: -L${prefix}/lib -lfx\n"
                "Cflags: -I${includedir}/missing -I${includedir}/fx-1 -DFX_LEVEL=2 -pthread\n");
  package("fxprivate", "Cflags: -I${includedir}/private\n");
  std::optional<PackageFlags::Package> found = PackageFlags::find("fx");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "fx");
  // As `pkg-config --cflags fx` gives them, Requires.private included.
  std::string inc = (folder_ / "include").string();
  // The package's own flags come first, then those of Requires, then those of Requires.private,
  // with the variables expanded.
  EXPECT_EQ(found->cflags,
            (std::vector<std::string>{"-I" + inc + "/missing", "-I" + inc + "/fx-1",
                                      "-DFX_LEVEL=2", "-pthread", "-I" + inc + "/base",
                                      "-DFX_BASE=1", "-I" + inc + "/private"}));
  // The first of its own -I folders that exists.
  EXPECT_EQ(found->includeFolder, inc + "/fx-1/");
  // A package of this name exists but has no Libs line with -lfxbase: the match is on what a
  // package links, not on what it is called.
  EXPECT_FALSE(PackageFlags::find("fxbase"));
  EXPECT_FALSE(PackageFlags::find(""));
}

TEST_F(PackageFolder, ThePackageMostNearlyJustTheLibraryIsChosen) {
  fs::create_directories(folder_ / "include");
  package("aa-many", "Libs: -lother -lfx\nCflags: -DMANY\n");
  package("ab-requires", "Requires: zz-plain\nLibs: -lfx\nCflags: -DREQUIRES\n");
  package("zz-plain", "Libs: -L/x -lfx\nLibs.private: -lm\nCflags: -DPLAIN\n");
  package("zy-plain", "Libs: -lfx\nCflags: -DPLAIN2\n");
  package("private-only", "Libs.private: -lfx\n");
  // By name alone "aa-many" would win, but it links a second library, and "ab-requires" needs
  // another package. "private-only" also sorts before the plain ones, so it would show up here if
  // Libs.private counted as linking.
  std::optional<PackageFlags::Package> found = PackageFlags::find("fx");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "zy-plain");  // of the two plain ones, the first by name
  EXPECT_EQ(found->cflags, (std::vector<std::string>{"-DPLAIN2"}));
  // No -I of its own: its includedir.
  EXPECT_EQ(found->includeFolder, (folder_ / "include").string() + "/");
  // -lm stands only in the Libs.private of "zz-plain", which does not make that package the one
  // for "m".
  EXPECT_FALSE(PackageFlags::find("m"));
}

TEST_F(PackageFolder, FlagsThatTakeAnArgumentAreSeparateArguments) {
  package("fx", "Libs: -lfx\nCflags: -isystem /x/a -include /x/b.h -idirafter /x/c -I/x/d\n");
  std::optional<PackageFlags::Package> found = PackageFlags::find("fx");
  ASSERT_TRUE(found);
  // An option and its argument written with a blank between them become two elements, while the
  // joined -I/x/d stays one.
  EXPECT_EQ(found->cflags, (std::vector<std::string>{"-isystem", "/x/a", "-include", "/x/b.h",
                                                     "-idirafter", "/x/c", "-I/x/d"}));
}

TEST(PackageFlags, PreprocessorFlagsAreKeptWithTheirArguments) {
  using Flags = std::vector<std::string>;
  // Both spellings are covered: joined as in "-I/a" and "-iquote/e", and separate as in "-I",
  // "/d". A separate argument has to follow its option into the result, since "/b" or "c.h" alone
  // does not look like a flag. Compiler options such as -pthread, -march=native and -std=c++17
  // drop out, and the order of the rest is kept.
  EXPECT_EQ(PackageFlags::preprocessorFlags(
                {"-I/a", "-pthread", "-DX=1", "-march=native", "-UY", "-isystem", "/b",
                 "-include", "c.h", "-std=c++17", "-I", "/d", "-iquote/e", "-idirafter", "/f",
                 "-mfpmath=sse"}),
            (Flags{"-I/a", "-DX=1", "-UY", "-isystem", "/b", "-include", "c.h", "-I", "/d",
                   "-iquote/e", "-idirafter", "/f"}));
  // An option at the very end has no argument to take along; it is kept alone, and nothing past
  // the end may be read.
  EXPECT_EQ(PackageFlags::preprocessorFlags({"-O2", "-isystem"}), (Flags{"-isystem"}));
  EXPECT_EQ(PackageFlags::preprocessorFlags({}), Flags{});
}

// Runs without the PackageFolder fixture, so it depends on the zlib and GTK 2 packages that the
// machine's own pkg-config finds.
TEST(PackageFlagsSystem, FindsZlibAndGtk) {
  std::optional<PackageFlags::Package> zlib = PackageFlags::find("z");
  ASSERT_TRUE(zlib);
  EXPECT_EQ(zlib->name, "zlib");
  EXPECT_EQ(zlib->includeFolder, "/usr/include/");
  // The compiler's own folder is left out, as pkg-config leaves it out.
  for (const auto& flag : zlib->cflags) EXPECT_NE(flag, "-I/usr/include");

  std::optional<PackageFlags::Package> gtk = PackageFlags::find("gtk-x11-2.0");
  ASSERT_TRUE(gtk);
  // The package name differs from the link name "gtk-x11-2.0", so a lookup by file name would miss
  // it.
  EXPECT_EQ(gtk->name, "gtk+-2.0");
  EXPECT_EQ(gtk->includeFolder, "/usr/include/gtk-2.0/");
  // Looks for one flag rather than comparing the whole list, which varies with the installed
  // packages.
  EXPECT_NE(std::find(gtk->cflags.begin(), gtk->cflags.end(), "-I/usr/include/glib-2.0"),
            gtk->cflags.end());
}

}  // namespace
